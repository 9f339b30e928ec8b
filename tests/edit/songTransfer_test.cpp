// Songs moved and copied between the tapes of two windows.
#include "edit/songClipboard.h"
#include "edit/songTransfer.h"
#include "songTape.h"
#include "support/standaloneTape.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

using test::Bytes;
using test::concat;

// Test double for the progress port: it records each item index it is given, hands each percent to
// the optional onProgress hook, and reports a cancel once a test or a hook sets the cancel flag
// part-way through a transfer.
class ScriptedProgress : public ProgressPort {
public:
    std::function<void(int)> onProgress;
    bool cancel = false;
    std::vector<int> items;

    void setItem(int i, int /*n*/) override { items.push_back(i); }
    void setProgress(int percent) override
    {
        if (onProgress) {
            onProgress(percent);
        }
    }
    bool cancelled() override { return cancel; }
};

// Each case gets two independent tapes, each with its own port, deck, view and undo, standing for
// two windows, plus one shared progress double that the transfer reports to.
class Transfers : public ::testing::Test {
protected:
    test::TempDir dir;
    test::SongTape src;
    test::SongTape dst;
    ScriptedProgress progress;

    // Selects the source songs by marker index, copies or cuts them into a fresh clipboard, and
    // pastes them into the destination before song index t. The source window is passed along so a
    // paste can act on the source too. The refusal cases check that a cut whose paste is refused
    // leaves the source as it was.
    bool transfer(const std::vector<int>& srcMarkers, int t, bool copy)
    {
        src.selectMarkers(srcMarkers);
        SongClipboard clip;
        if (copy) {
            copySongs(src.w, src.selectedSongs(), clip);
        } else {
            cutSongs(src.w, src.selectedSongs(), clip);
        }
        return pasteSongs(dst.w, &src.w, clip, t, progress);
    }
};

TEST_F(Transfers, AMovedSongArrivesWithItsMarksAndLeavesTheSourceAndUndoGivesBothBack)
{
    src.record(dir.file("src.tap"), {4000, 6000, 8000}, {{1, 1000}});
    dst.record(dir.file("dst.tap"), {3000, 5000});
    const auto srcBefore = src.state();
    const auto dstBefore = dst.state();
    // S1 is 4000 bytes long, so tape position 4000 is the first byte of S2, the song that is
    // moved.
    const double recorded = src.tape.recordingDateAt(4000);
    ASSERT_TRUE(transfer({1}, 1, false));  // S2 of the source before the second song
    EXPECT_EQ(dst.port.shown.at(0).text,
              "002   S2 を\r\n" + dst.tape.tapeFname + " 001   S1と\r\n002   S2 の間に移動します。");
    // The moved S2 goes in between the destination's two songs, in tape order.
    EXPECT_EQ(dst.audio(), concat({dst.songs[0], src.songs[1], dst.songs[1]}));
    EXPECT_EQ(dst.names(), (std::vector<std::string>{"S1", "S2", "M2", "S2"}));
    // The worked positions are S1 at 0, the arriving S2 at 3000, its mark M2 at 3000 + 1000 =
    // 4000, and the destination's own S2 at 3000 + 6000 = 9000.
    EXPECT_EQ(dst.positions(), (std::vector<double>{0, 3000, 4000, 9000}));
    EXPECT_EQ(src.audio(), concat({src.songs[0], src.songs[2]}));
    EXPECT_EQ(src.names(), (std::vector<std::string>{"S1", "S3"}));
    EXPECT_EQ(dst.faults(), std::vector<std::string>{});
    EXPECT_EQ(src.faults(), std::vector<std::string>{});
    // The blocks of the arriving song carry the source's recording time.
    EXPECT_EQ(dst.tape.recordingDateAt(3000), recorded);

    // Each window has its own undo, so a move must be undone on both tapes before both match their
    // earlier state.
    dst.undo.undo();
    src.undo.undo();
    EXPECT_TRUE(dst.state() == dstBefore);
    EXPECT_TRUE(src.state() == srcBefore);
}

TEST_F(Transfers, ACopyIntoAnEmptyTapeTakesTheSourceFormatAndLeavesTheSource)
{
    // At 8 kHz mono 8-bit one frame is one byte, so byte lengths here equal frame counts. The
    // destination's new tape keeps its own default format until the copy.
    src.formatOfNew = {WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0, 0};
    ASSERT_TRUE(dst.tape.newTapeFile(dir.file("dst.tap")));
    src.record(dir.file("src.tap"), {700000, 3000});  // more than one transfer buffer
    const auto srcBefore = src.state();
    ASSERT_TRUE(transfer({0, 1}, 0, true));
    EXPECT_TRUE(dst.tape.format == src.tape.format);
    EXPECT_EQ(dst.audio(), concat({src.songs[0], src.songs[1]}));
    EXPECT_EQ(dst.names(), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_TRUE(src.state() == srcBefore);
    // The progress port is told each song as a 1-based item number, one call per song.
    EXPECT_EQ(progress.items, (std::vector<int>{1, 2}));
    EXPECT_EQ(dst.faults(), std::vector<std::string>{});
}

// The names of the songs a tape's file holds now, as a crash would leave them.
std::vector<std::string> namesOnDisk(const std::string& path)
{
    // Opens the file as a second, read-only tape, so the names come from what is written on disk
    // rather than from either window's memory.
    test::StandaloneTape opened;
    Tape& tape = opened.tape;
    tape.openReadOnly = true;
    std::vector<std::string> names;
    if (!tape.openTapeFile(path, false)) {
        ADD_FAILURE() << path;
        return names;
    }
    for (int i = 0; i < tape.numMarkers; ++i) {
        if (tape.markers[i].kind == MARKER_SONG) {
            names.push_back(tape.markers[i].commentText());
        }
    }
    tape.closeTapeFile();
    return names;
}

// A window writes its header back on its own clock: whichever tape goes
// first, a move must never leave the song on neither disk.
TEST_F(Transfers, AMovedSongIsOnTheDestinationDiskBeforeTheSourceLetsGoOfIt)
{
    src.record(dir.file("src.tap"), {4000, 6000, 8000});
    dst.record(dir.file("dst.tap"), {3000});
    // Both headers are written first so that each file starts in step with its window.
    ASSERT_TRUE(src.tape.writeBackHeader());
    ASSERT_TRUE(dst.tape.writeBackHeader());
    ASSERT_TRUE(transfer({1}, 1, false));
    // The test writes no header for the destination, so the paste must have put the moved song on
    // the destination's disk itself. The source disk still names S2 until its own write-back
    // below.
    EXPECT_EQ(namesOnDisk(dst.tape.tapeFname), (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(src.names(), (std::vector<std::string>{"S1", "S3"}));
    ASSERT_TRUE(src.tape.writeBackHeader());
    EXPECT_EQ(namesOnDisk(src.tape.tapeFname), (std::vector<std::string>{"S1", "S3"}));
}

TEST_F(Transfers, AMoveOutOfAReadOnlyTapeCopies)
{
    src.record(dir.file("src.tap"), {4000, 6000});
    dst.record(dir.file("dst.tap"), {3000});
    // A move out of a read-only tape leaves the source unchanged, so it acts as a copy.
    src.tape.tapeFileReadOnly = true;
    const auto srcBefore = src.state();
    ASSERT_TRUE(transfer({1}, 1, false));
    EXPECT_EQ(dst.audio(), concat({dst.songs[0], src.songs[1]}));
    EXPECT_TRUE(src.state() == srcBefore);
}

TEST_F(Transfers, RefusalsChangeNeitherTape)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string message;
    };
    const Case cases[] = {
        {"formats differ", [&] { dst.tape.format.nSamplesPerSec = 48000; }, "録音フォーマットが違うテープファイルからの移動、コピーは出来ません"},
        {"destination records", [&] { dst.deck.recording = true; }, "録音中のテープファイルへは曲の移動、コピーは出来ません"},
        {"the song is being recorded", [&] { src.deck.recording = true; src.deck.recordPos = src.tape.getTapeLength(); },
         "録音中の曲は移動、コピー出来ません。"},
        {"read-only destination", [&] { dst.tape.tapeFileReadOnly = true; }, "このテープファイルは読み取り専用です"},
        {"same file", [&] { dst.tape.tapeFname = src.tape.tapeFname; }, "バグ：同じテープファイルを複数のウインドウで開いています。。"},
        {"cancelled question", [&] { dst.port.answers = {vbCancel}; }, ""},
    };
    // Each case records to new file names, so no case reopens a file an earlier one left behind.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        src.tape.closeTapeFile();
        dst.tape.closeTapeFile();
        src.record(dir.file("src" + std::to_string(n) + ".tap"), {4000, 6000});
        dst.record(dir.file("dst" + std::to_string(n) + ".tap"), {3000});
        // Applies the one condition under test after both tapes are recorded clean.
        c.arrange();
        const std::string dstName = dst.tape.tapeFname;
        const auto srcBefore = src.state();
        const auto dstBefore = dst.state();
        EXPECT_FALSE(transfer({1}, 1, false));
        if (!c.message.empty()) {
            EXPECT_TRUE(src.shown(c.message) || dst.shown(c.message));
        }
        EXPECT_TRUE(src.state() == srcBefore);
        EXPECT_TRUE(dst.state() == dstBefore);
        // Undoes what any arrange step set, including the destination name that the same-file case
        // overwrites. The songs lists are cleared because record appends to them and the cases
        // index them from 0.
        src.deck.recording = dst.deck.recording = false;
        src.tape.tapeFileReadOnly = dst.tape.tapeFileReadOnly = false;
        dst.tape.tapeFname = dstName;
        src.songs.clear();
        dst.songs.clear();
    }
}

TEST_F(Transfers, AFailedReadOrACancelHalfWayRollsBothTapesBack)
{
    // The rollback is run twice: once where the source read comes back short, and once where the
    // user cancels.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancel" : "read fails");
        src.tape.closeTapeFile();
        dst.tape.closeTapeFile();
        src.songs.clear();
        dst.songs.clear();
        const std::string tag = cancel ? "c" : "r";
        // The 700000-byte middle song needs more than one transfer chunk, so the second progress
        // report lands while it is still being read.
        src.record(dir.file("src" + tag + ".tap"), {4000, 700000, 6000});
        dst.record(dir.file("dst" + tag + ".tap"), {3000});
        const auto srcBefore = src.state();
        const auto dstBefore = dst.state();
        // The first song arrives whole; the second fails after its first chunk.
        int calls = 0;
        progress.onProgress = [&](int) {
            if (++calls == 2) {
                if (cancel) {
                    progress.cancel = true;
                } else {
                    // The source comes back short: the song's block ends
                    // early and is the last of the tape order.
                    Tape& tape = src.tape;
                    tape.timeList.deleteFromList(tape.timeList.last, src.port);
                    tape.blocks[tape.timeList.last].used = 600000;
                }
            }
        };
        // Moves all three source songs at once, so a failure on the second song must also take
        // back the first, which has already arrived.
        EXPECT_FALSE(transfer({0, 1, 2}, 1, false));
        if (!cancel) {
            EXPECT_TRUE(dst.shown("バグ：テープファイルの読み出しに失敗しました"));
        }
        // Both tapes must match their earlier state byte for byte, marker for marker, and still
        // pass the tape invariant checks.
        EXPECT_TRUE(src.state() == srcBefore);
        EXPECT_TRUE(dst.state() == dstBefore);
        EXPECT_EQ(src.faults(), std::vector<std::string>{});
        EXPECT_EQ(dst.faults(), std::vector<std::string>{});
        // Resets the shared progress double for the next run.
        progress.cancel = false;
        progress.onProgress = nullptr;
    }
}

}  // namespace
}  // namespace tavisto
