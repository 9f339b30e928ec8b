// Deleting, joining and moving songs inside one tape: the audio in tape order
// after each command and after its undo, byte for byte, and the markers.
#include "edit/songClipboard.h"
#include "edit/songDelete.h"
#include "edit/songJoin.h"
#include "edit/songMove.h"
#include "songTape.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

using test::Bytes;
using test::concat;

// The message shown when an edit would need more block-table entries than are free.
const std::string kFragmented = "テープファイルが分断されすぎています。これ以上作業できません。";

// The fixture for the song-edit tests. Each case records a fresh tape through SongTape, and the
// edits are run on its edit deck t.w.
class SongEdits : public ::testing::Test {
protected:
    test::TempDir dir;
    test::SongTape t;

    // A counter that gives each recorded tape its own file name: t1.tap, t2.tap and so on.
    int tapes = 0;

    // A new tape of its own for each case of a table.
    void record(const std::vector<std::size_t>& lengths, const std::vector<std::pair<int, double>>& marks = {})
    {
        // The previous tape is closed and its undo history and expected song bytes are dropped, so
        // that no state carries over between table cases.
        t.tape.closeTapeFile();
        t.undo.clearUndo();
        t.songs.clear();
        // The lengths are song sizes in bytes. Each mark pair is a song number and a byte offset
        // within that song.
        t.record(dir.file("t" + std::to_string(++tapes) + ".tap"), lengths, marks);
    }
    // Songs S1 4000, S2 6000 (a mark 1000 bytes in), S3 8000.
    void threeSongs() { record({4000, 6000, 8000}, {{1, 1000}}); }

    // The bytes recorded for song k, counted from 0. These make up the expected audio.
    const Bytes& song(int k) const { return t.songs[k]; }

    // Runs the command, checks the tape against expected, then undoes and
    // checks it is back where it started.
    void expectEditAndUndo(const std::function<bool()>& command, const Bytes& expected)
    {
        // The whole state is taken before the command so it can be compared after the undo.
        const test::SongTape::State before = t.state();
        ASSERT_TRUE(command());
        EXPECT_EQ(t.audio(), expected);
        // faults() lists any inconsistencies in the tape's structures; an empty list means none.
        // It is checked after both the edit and the undo.
        EXPECT_EQ(t.faults(), std::vector<std::string>{});
        t.undo.undo();
        EXPECT_TRUE(t.state() == before);
        EXPECT_EQ(t.faults(), std::vector<std::string>{});
    }
};

TEST_F(SongEdits, DeletingASongCutsItsAudioAndMarksOutAndUndoBringsThemBack)
{
    // The markers are S1 (0), S2 (1), M2 (2) and S3 (3), so a marker index is not the same as a
    // song number.
    struct Case {
        const char* what;
        int marker;  // song delimiter to delete
        std::vector<int> kept;
        std::vector<std::string> names;
        std::vector<double> positions;
    };
    const Case cases[] = {
        {"first", 0, {1, 2}, {"S2", "M2", "S3"}, {0, 1000, 6000}},
        {"middle with its mark", 1, {0, 2}, {"S1", "S3"}, {0, 4000}},
        {"last", 3, {0, 1}, {"S1", "S2", "M2"}, {0, 4000, 5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        threeSongs();
        Bytes expected;
        for (const int k : c.kept) {
            expected = concat({expected, song(k)});
        }
        expectEditAndUndo(
            [&] {
                // The two false flags are passed to deleteSong as they stand. This table covers
                // only single deletes.
                const bool ok = deleteSong(t.w, c.marker, false, false);
                EXPECT_EQ(t.names(), c.names);
                EXPECT_EQ(t.positions(), c.positions);
                return ok;
            },
            expected);
    }
}

TEST_F(SongEdits, AZeroLengthSongLosesOnlyItsDelimiter)
{
    threeSongs();
    // A second delimiter at S2's start leaves S2 empty.
    ASSERT_EQ(t.markers.insertMarker(MARKER_SONG, 4000, false, false, true), 2);
    // No audio is cut, so the expected bytes are the whole tape as it is.
    const Bytes all = t.audio();
    expectEditAndUndo([&] { return deleteSong(t.w, 1, false, false); }, all);
}

TEST_F(SongEdits, ThreeSelectedSongsGoFromTheBackAfterOneQuestion)
{
    // The songs differ by 4 bytes each, so a wrongly chosen song would change the length.
    record({4000, 4004, 4008, 4012, 4016});
    // Markers 0, 2 and 3 are S1, S3 and S4, because this tape has no marks. S2 and S5 remain.
    t.selectMarkers({0, 2, 3});
    expectEditAndUndo(
        [&] {
            const bool ok = deleteSelectedSongs(t.w, t.selectedSongs());
            EXPECT_EQ(t.names(), (std::vector<std::string>{"S2", "S5"}));
            EXPECT_EQ(t.port.shown.size(), 1u);
            // There is a single OK/Cancel question for all three songs, and its text names S4.
            EXPECT_EQ(t.port.shown[0].text, "以下の曲を削除していいですか？\r\n\r\n曲番: 004   S4 その他");
            EXPECT_EQ(t.port.shown[0].style, vbOKCancel | vbExclamation | vbDefaultButton2);
            return ok;
        },
        concat({song(1), song(4)}));
}

TEST_F(SongEdits, ACancelledQuestionDeletesNothing)
{
    threeSongs();
    const auto before = t.state();
    // The next question is answered with Cancel, so the delete must stop before it changes
    // anything.
    t.port.answers = {vbCancel};
    t.selectMarkers({0, 3});
    EXPECT_FALSE(deleteSelectedSongs(t.w, t.selectedSongs()));
    EXPECT_TRUE(t.state() == before);
}

TEST_F(SongEdits, ABlockTableFullingUpHalfWayRollsTheWholeDeleteBack)
{
    record({4000, 4004, 4008, 4012, 4016});
    const auto before = t.state();
    // S2 to S5 are selected. They are deleted one at a time with processEvents called in between.
    t.selectMarkers({1, 2, 3, 4});
    int deletions = 0;
    t.w.processEvents = [&] {
        // Between the second and the third deletion something else takes
        // every free entry of the block table (splits inside song 1).
        if (++deletions == 2) {
            // The tape is split every 4 bytes until fewer than two table entries are free.
            for (double at = 4; t.tape.posList.count + 2 <= t.tape.maxBlocks; at += 4) {
                std::int16_t x = -1, y = -1;
                ASSERT_TRUE(t.tape.splitTape(at, x, y));
            }
        }
    };
    // The third deletion cannot get table entries, so the command fails.
    EXPECT_FALSE(deleteSelectedSongs(t.w, t.selectedSongs()));
    // processEvents ran exactly twice, which shows that the third deletion was never reached.
    EXPECT_EQ(deletions, 2);
    EXPECT_TRUE(t.shown(kFragmented));
    // After the fragmentation message, the tape is back as it was before the first of the three
    // deletions.
    EXPECT_TRUE(t.state() == before);
    EXPECT_EQ(t.faults(), std::vector<std::string>{});
}

TEST_F(SongEdits, DeletingByPlayListTakesTheCheckedOrTheOtherSongs)
{
    for (const bool inPlayList : {true, false}) {
        SCOPED_TRACE(inPlayList);
        record({4000, 4004, 4008, 4012});
        // Markers 1 and 2 are S2 and S3. When inPlayList is true these checked songs go; when it
        // is false the unchecked S1 and S4 go.
        t.tape.markers[1].inPlayList = t.tape.markers[2].inPlayList = true;
        const Bytes expected = inPlayList ? concat({song(0), song(3)}) : concat({song(1), song(2)});
        expectEditAndUndo([&] { return deleteSongsByPlayList(t.w, inPlayList); }, expected);
        // A play-list delete asks with a critical icon and Cancel as the default button.
        EXPECT_EQ(t.port.shown.back().style, vbOKCancel | vbCritical | vbDefaultButton2);
    }
}

TEST_F(SongEdits, WhileRecordingSongsBeforeTheRecordingOneGoAndTheRecordingUsesTheirRoom)
{
    // S1 is much the largest song, so freeing it leaves room at the file's start that the
    // recording can use.
    record({20000, 6000, 8000});
    // A live recording runs at the end of the file, its block full.
    const Bytes live = test::randomBytes(4096, 1);
    const Bytes more = test::randomBytes(4096, 2);
    // While recording, the appended bytes belong to the last song, S3, because no new delimiter is
    // added.
    t.deck.recording = true;
    ASSERT_TRUE(t.tape.beginAppend(4096, APPEND_RECORDING));
    ASSERT_TRUE(t.tape.appendBytes(live.data(), 4096));
    t.deck.recordPos = t.tape.getTapeLength();
    const double songEnd = t.deck.recordPos;

    // Marker 2 is S3, the song being recorded, so the delete is refused.
    EXPECT_FALSE(deleteSong(t.w, 2, false, false));
    EXPECT_TRUE(t.shown("録音中の曲は削除出来ません。"));
    // The selection includes the recording song, so the whole selected delete is refused, and S1
    // stays as well.
    t.selectMarkers({0, 2});  // the highest first: refused, so nothing goes
    EXPECT_FALSE(deleteSelectedSongs(t.w, t.selectedSongs()));
    EXPECT_EQ(t.audio(), concat({song(0), song(1), song(2), live}));

    ASSERT_TRUE(deleteSong(t.w, 0, false, false));
    // The record position moves back by S1's 20000 bytes along with the audio after it.
    EXPECT_EQ(t.deck.recordPos, songEnd - 20000);
    EXPECT_FALSE(t.undo.undoEnabled);  // no undo while recording
    // The recording goes on in the room the song left at the file's start.
    EXPECT_EQ(t.tape.blocks[t.tape.recordingBlock].fileOffset, t.tape.dataOffset);
    // The bytes appended after the delete must land after the live bytes in tape order, even
    // though they sit at the file's start.
    ASSERT_TRUE(t.tape.appendBytes(more.data(), 4096));
    t.tape.finishRecordBlock();
    EXPECT_EQ(t.audio(), concat({song(1), song(2), live, more}));
    EXPECT_EQ(t.faults(), std::vector<std::string>{});
}

TEST_F(SongEdits, DeletingAllSongsAbortsTheRecordingAndLeavesAnEmptyTapeOfTheSameName)
{
    // Deleting all songs is allowed during a recording, and the recording is aborted exactly once.
    threeSongs();
    t.deck.recording = true;
    t.deck.recordPos = t.tape.getTapeLength();
    const std::string name = t.tape.tapeFname;
    ASSERT_TRUE(deleteAllSongs(t.w));
    EXPECT_EQ(t.deck.aborts, 1);
    EXPECT_EQ(t.port.shown.at(0).text, "注意！\r\n\r\nこの操作は元に戻せません。本当に全ての曲を削除していいですか？");
    // The tape file stays open under its old name, now empty and with no markers, and this edit
    // cannot be undone.
    EXPECT_TRUE(t.tape.fileOpened);
    EXPECT_EQ(t.tape.tapeFname, name);
    EXPECT_EQ(t.tape.getTapeLength(), 0);
    EXPECT_EQ(t.tape.numMarkers, 0);
    EXPECT_FALSE(t.undo.undoEnabled);
}

TEST_F(SongEdits, AReadOnlyTapeRefusesEveryDelete)
{
    threeSongs();
    const auto before = t.state();
    // With the file read-only, each kind of delete must fail, leave the state unchanged and show
    // the read-only message.
    t.tape.tapeFileReadOnly = true;
    t.selectMarkers({0});
    EXPECT_FALSE(deleteSelectedSongs(t.w, t.selectedSongs()));
    EXPECT_FALSE(deleteSong(t.w, 0, false, false));
    EXPECT_FALSE(deleteSongsByPlayList(t.w, true));
    EXPECT_TRUE(t.state() == before);
    EXPECT_TRUE(t.shown("このテープファイルは読み取り専用です"));
}

TEST_F(SongEdits, JoinsRemoveDelimitersOnlyAndKeepTheFirstName)
{
    struct Case {
        const char* what;
        std::vector<int> selected;     // marker indexes
        std::vector<bool> checked;     // per song
        std::function<bool(EditDeck&)> join;
        std::vector<std::string> names;  // after
        std::string message;           // when refused
    };
    // All three join entry points take the edit deck. The selection join also takes the message to
    // show when nothing adjacent is selected.
    const auto joinSelected = [](EditDeck& e) { return joinSelectedSongs(e, e.markers.selection().songs(e.tape), "select a run first"); };
    const auto joinPrev = [](EditDeck& e) { return joinWithPrevSong(e, e.markers.selection().current()); };
    const auto joinNext = [](EditDeck& e) { return joinWithNextSong(e, e.markers.selection().current()); };
    // Cases with empty names must be refused. Cases with a non-empty message must also show that
    // message.
    const Case cases[] = {
        {"selection with a gap joins the first run", {0, 1, 3}, {}, joinSelected, {"S1", "S3", "S4", "S5"}, ""},
        {"two checked runs", {}, {true, true, false, true, true}, joinCheckedSongs, {"S1", "S3", "S4"}, ""},
        {"nothing adjacent selected", {0, 2}, {}, joinSelected, {}, "select a run first"},
        {"no adjacent checks", {}, {true, false, true}, joinCheckedSongs, {}, "プレイリストに複数の連続した曲が入っていませんでした。"},
        {"with previous", {2}, {}, joinPrev, {"S1", "S2", "S4", "S5"}, ""},
        {"with next", {2}, {}, joinNext, {"S1", "S2", "S3", "S5"}, ""},
        {"previous of the first", {0}, {}, joinPrev, {}, ""},
        {"next of the last", {4}, {}, joinNext, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record({4000, 4004, 4008, 4012, 4016});
        t.selectMarkers(c.selected);
        if (!c.selected.empty()) {
            // The first selected marker becomes the current one that the previous-song and
            // next-song joins act on.
            t.markers.selection().setCurrent(c.selected[0]);
        }
        for (std::size_t k = 0; k < c.checked.size(); ++k) {
            t.tape.markers[k].inPlayList = c.checked[k];
        }
        // A join removes only delimiters, so the audio afterwards is the whole tape as it was.
        const Bytes all = t.audio();
        if (c.names.empty()) {
            const auto before = t.state();
            EXPECT_FALSE(c.join(t.w));
            EXPECT_TRUE(t.state() == before);
            if (!c.message.empty()) {
                EXPECT_TRUE(t.shown(c.message));
            }
            continue;
        }
        expectEditAndUndo(
            [&] {
                const bool ok = c.join(t.w);
                EXPECT_EQ(t.names(), c.names);
                return ok;
            },
            all);
    }
}

TEST_F(SongEdits, MovedSongsKeepTheirOrderMarksAndAudio)
{
    struct Case {
        const char* what;
        // Song numbers are cut, and then pasted before the song given by before.
        std::vector<int> songs;  // song numbers (from 0) cut
        int before;              // song number they go before; 5 the end
        std::vector<int> order;  // songs in tape order afterwards
        std::string question;
    };
    const Case cases[] = {
        {"the first behind the last", {0}, 5, {1, 2, 3, 4, 0}, "001   S1 を\r\n005   S5 の後に移動します。"},
        {"two apart towards the end", {0, 2}, 4, {1, 3, 0, 2, 4},
         "001   S1\r\n003   S3 を\r\n004   S4 と\r\n005   S5 の間に移動します。"},
        {"two apart towards the start", {2, 4}, 0, {2, 4, 0, 1, 3},
         "003   S3\r\n005   S5 を\r\n001   S1 の前に移動します。"},
        {"one onto its own place", {1}, 1, {0, 1, 2, 3, 4}, "002   S2 を\r\n001   S1 と\r\n002   S2 の間に移動します。"},
        {"one right behind itself", {1}, 2, {0, 1, 2, 3, 4}, "002   S2 を\r\n002   S2 と\r\n003   S3 の間に移動します。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.tape.closeTapeFile();
        t.songs.clear();
        // Songs 0 and 2 carry a mark, so marker indexes differ from song numbers.
        record({4000, 4004, 4008, 4012, 4016}, {{0, 400}, {2, 800}});
        // Maps a song number to its marker index. For example, song 2 is marker 3 after S1, M1 and
        // S2. Song 5 maps to numMarkers, the end of the tape.
        auto markerOf = [&](int song) {
            if (song >= 5) {
                return static_cast<int>(t.tape.numMarkers);
            }
            for (int i = 0; i < t.tape.numMarkers; ++i) {
                if (t.tape.markers[i].kind == MARKER_SONG && t.tape.markers[i].songNo == song) {
                    return i;
                }
            }
            return -1;
        };
        std::vector<int> rows;
        for (const int s : c.songs) {
            rows.push_back(markerOf(s));
        }
        t.selectMarkers(rows);
        SongClipboard clip;
        cutSongs(t.w, t.selectedSongs(), clip);
        Bytes expected;
        std::vector<std::string> names;
        std::vector<double> positions;
        for (const int k : c.order) {
            names.push_back("S" + std::to_string(k + 1));
            // Each song starts at the running size of the expected bytes. Its mark follows 400 or
            // 800 bytes in, as recorded.
            positions.push_back(double(expected.size()));
            if (k == 0 || k == 2) {
                names.push_back("M" + std::to_string(k + 1));
                positions.push_back(double(expected.size()) + (k == 0 ? 400 : 800));
            }
            expected = concat({expected, song(k)});
        }
        expectEditAndUndo(
            [&] {
                // Pasting into the same deck that the cut came from turns the cut and paste into a
                // move.
                const bool ok = pasteSongs(t.w, &t.w, clip, markerOf(c.before), quietProgress());
                EXPECT_EQ(t.port.shown.at(0).text, c.question);
                EXPECT_EQ(t.port.shown.at(0).style, vbOKCancel | vbExclamation | vbDefaultButton2);
                EXPECT_EQ(t.names(), names);
                EXPECT_EQ(t.positions(), positions);
                return ok;
            },
            expected);
    }
}

TEST_F(SongEdits, AMoveIsRefusedInsideItselfWhenTheTableIsFullAndWhileItRecords)
{
    threeSongs();
    const auto before = t.state();
    // Moving S2 to marker 2, its own mark M2, would put the song inside itself. One message is
    // shown and nothing changes.
    EXPECT_FALSE(moveSong(t.w, 1, 2));  // before S2's own mark
    EXPECT_EQ(t.port.shown.size(), 1u);
    EXPECT_TRUE(t.state() == before);

    t.deck.recording = true;
    t.deck.recordPos = t.tape.getTapeLength();
    // S3 is the last song, the one being recorded, so it cannot be moved.
    EXPECT_FALSE(moveSong(t.w, 3, 0));
    EXPECT_TRUE(t.shown("録音中の曲は移動できません。"));
    // Moving S1 to the end would put it after the recording song, which is refused as well.
    EXPECT_FALSE(moveSong(t.w, 0, 4));
    EXPECT_TRUE(t.shown("録音中の曲の後には移動できません"));
    t.deck.recording = false;

    // Splits leave fewer than three free table entries, too few for the move.
    for (double at = 4; t.tape.posList.count + 3 <= t.tape.maxBlocks; at += 4) {
        std::int16_t x = -1, y = -1;
        ASSERT_TRUE(t.tape.splitTape(at, x, y));
    }
    const auto split = t.state();
    EXPECT_FALSE(moveSong(t.w, 0, 4));
    EXPECT_TRUE(t.shown(kFragmented));
    // The refused move leaves the tape as it was after the splits.
    EXPECT_TRUE(t.state() == split);
    EXPECT_EQ(t.faults(), std::vector<std::string>{});
}

TEST_F(SongEdits, AMoveTakesThePlayPositionAlongAndUndoBringsItBack)
{
    threeSongs();
    // 500 bytes into S1, which goes behind S3: 500 bytes into its new place.
    t.tape.playPosition = 500;
    ASSERT_TRUE(moveSong(t.w, 0, 4));
    // The play position moves with S1. S2 and S3 now come first with 6000 + 8000 = 14000 bytes, so
    // 500 bytes into S1 becomes 14500.
    EXPECT_EQ(t.tape.playPosition, 14500);
    t.undo.undo();
    EXPECT_EQ(t.tape.playPosition, 500);
}

}  // namespace
}  // namespace tavisto
