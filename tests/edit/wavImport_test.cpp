// WAV import into a deck's tape: songs named after the files, splitting at
// silences in wave-buffer pieces, the format an empty tape takes, and
// refusals and failures that leave the tape exactly as it was.
#include "edit/wavImport.h"

#include "deckProgram.h"
#include "support/tempDir.h"
#include "support/wavFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace tavisto {
namespace {

using namespace test;

// Keeps every text the deck speaks, so a test can check the last announcement after an import.
class SpeakingView : public DeckView {
public:
    std::vector<std::string> spoken;
    void speakText(const std::string& text) override { spoken.push_back(text); }
};

// Cancels once setProgress was called `after` times; keeps what it was told
// to announce.
class CancellingProgress : public ProgressPort {
public:
    // With -1, cancelled() never turns true. With 3, it turns true from the third setProgress call
    // onward, since calls >= after.
    int after = -1;
    int calls = 0;
    std::vector<std::string> announced;
    void announceItem(const std::string& text) override { announced.push_back(text); }
    void setProgress(int) override { ++calls; }
    bool cancelled() override { return after >= 0 && calls >= after; }
};

// What a refusal must leave alone: the tables, the audio and the undo step.
struct TapeState {
    double length;
    int numMarkers;
    std::vector<std::string> names;
    std::vector<double> positions;
    WaveFormat format;
    bool undoEnabled;
    // Compares every field exactly, doubles included, because a refusal must leave lengths and
    // positions unchanged to the byte.
    bool operator==(const TapeState& o) const
    {
        return length == o.length && numMarkers == o.numMarkers && names == o.names && positions == o.positions &&
               format == o.format && undoEnabled == o.undoEnabled;
    }
};

// The fixture is both the test and the deck program. The 30 given to DeckProgram matches the 30
// markers at which the marker table fills in FailuresHalfwayRollTheWholeImportBack.
struct WavImportTest : ::testing::Test, DeckProgram {
    WavImportTest() : DeckProgram(30) {}

    // Declaration order matters: deck takes view, and import takes deck and progress, so each must
    // be built before the member that holds it.
    SpeakingView view;
    Deck deck{program, port, view};
    CancellingProgress progress;
    WavImport import{deck, progress};
    // At 2 channels of 16 bits, this rate gives 32000 bytes a second. The buffer size check in the
    // splitting test relies on that figure.
    const int stereoRate = 8000;

    // Gives the tape the built-in format and a new tape file, then sizes the wave buffers last, so
    // bufferBytes comes from the format just set.
    void SetUp() override
    {
        import.clock = [] { return 45000.5; };
        deck.tape.format = builtInFormat();
        deck.formatChanged();
        ASSERT_TRUE(deck.tape.newTapeFile(dir.file("t.tap")));
        deck.waveIo.setupBufferParams();
    }

    // Writes the bytes under name in the temp dir and returns the full path that importFiles
    // takes.
    std::string wav(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.file(name);
        writeFile(path, bytes);
        return path;
    }
    // Stereo 16-bit at 8 kHz.
    std::string music(const std::string& name, const std::vector<std::pair<bool, double>>& parts)
    {
        return wav(name, pcmWav(soundAndSilence(parts, 2, stereoRate), 2, stereoRate));
    }

    // Snapshots the state in marker order, so a test can compare it before and after an import.
    TapeState state() const
    {
        TapeState s{deck.tape.getTapeLength(), deck.tape.numMarkers, {}, {}, deck.tape.format, deck.undo.undoEnabled};
        for (int i = 0; i < deck.tape.numMarkers; ++i) {
            s.names.push_back(deck.markers.getComment(i));
            s.positions.push_back(deck.tape.markers[i].pos);
        }
        return s;
    }
    std::vector<std::string> names() const { return state().names; }
    std::vector<double> positions() const { return state().positions; }
    // Reads the whole tape, starting from the block that holds tape position 0. The EXPECT fails
    // if fewer bytes come back than the tape's length.
    std::string tapeBytes()
    {
        const double length = deck.tape.getTapeLength();
        std::string out(static_cast<std::size_t>(length), '\0');
        TapeLocation c = deck.tape.tapePosToBlock(0);
        EXPECT_EQ(deck.tape.readFromFile(c, out.data(), static_cast<std::int32_t>(length)),
                  static_cast<std::int32_t>(length));
        return out;
    }
};

TEST_F(WavImportTest, AFileBecomesOneSongNamedAfterItAndOneUndoTakesItBack)
{
    // With the delimiter off, the 3 s silence does not split the file, so it stays one song.
    settings.useAutoSongDelimiter = false;
    const std::string samples = soundAndSilence({{true, 2}, {false, 3}, {true, 2}}, 2, 44100);
    ASSERT_TRUE(import.importFiles({wav("Live.WAV", pcmWav(samples))}, 0, false));
    EXPECT_TRUE(port.shown.empty());
    // The extension is dropped even in upper case.
    EXPECT_EQ(names(), std::vector<std::string>{"Live"});
    EXPECT_EQ(tapeBytes(), samples);
    // -1 shows that no recording block is left open after the import.
    EXPECT_EQ(deck.tape.recordingBlock, -1);
    EXPECT_EQ(deck.tape.blocks[deck.tape.timeList.first].startDate, 45000.5);
    // A single file is announced with no counter before its path, unlike the case with several
    // files.
    EXPECT_EQ(progress.announced.front(), " " + dir.file("Live.WAV") + " を読み込んでいます");
    EXPECT_EQ(view.spoken.back(), "全て終了しました");
    // Song numbers are marker indexes, so the one new song is marker 0.
    EXPECT_EQ(import.createdSongs(), std::vector<int>{0});

    deck.undo.undo();
    EXPECT_EQ(deck.tape.getTapeLength(), 0);
    EXPECT_EQ(deck.tape.numMarkers, 0);
}

TEST_F(WavImportTest, SilencesSplitTheFileIntoNumberedSongsWhereARecordingWould)
{
    // Some audio first, of a length that is no multiple of a buffer: the
    // pieces count from the import's start.
    settings.useAutoSongDelimiter = false;
    // intro is 1.05 s × 32000 = 33600 bytes, not a multiple of 16384. Split positions below are
    // therefore counted from start, not from 0.
    ASSERT_TRUE(import.importFiles({music("intro.wav", {{true, 1.05}})}, 0, false));
    settings.useAutoSongDelimiter = true;
    const double start = deck.tape.getTapeLength();
    const double buffer = deck.waveIo.bufferBytes;
    ASSERT_EQ(buffer, 16384);  // 0.4 s at 32000 bytes a second, to the nearest power of two
    // A pause of 4 s splits; one of 0.5 s (under five buffers) does not.
    const std::string path = music("Live.wav", {{true, 3}, {false, 4}, {true, 3}, {false, 0.5}, {true, 2}, {false, 4}, {true, 1}});
    // Passing numMarkers as the position appends after intro. The message count is printed to help
    // explain a failure.
    ASSERT_TRUE(import.importFiles({path}, deck.tape.numMarkers, false)) << port.shown.size();
    EXPECT_EQ(names(), (std::vector<std::string>{"intro", "Live001", "Live002", "Live003"}));
    // Sound resumes at 7 s (in buffer 13, where the delimiter goes) and at 16.5 s (in buffer 32).
    EXPECT_EQ(positions(), (std::vector<double>{0, start, start + 13 * buffer, start + 32 * buffer}));
    // createdSongs lists only this import's songs, so intro at index 0 is not in it.
    EXPECT_EQ(import.createdSongs(), (std::vector<int>{1, 2, 3}));
}

TEST_F(WavImportTest, FilesDroppedBetweenSongsLandThereInOrderAndOneUndoTakesThemOut)
{
    // Five songs with a mark inside song 3; each song's audio is its own
    // tone, so the test can follow the audio, not only the names.
    settings.useAutoSongDelimiter = false;
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(import.importFiles({music("s" + std::to_string(i) + ".wav", {{true, 0.25 * i}})},
                                       deck.tape.numMarkers, false));
    }
    const double song3 = deck.tape.markers[2].pos;
    // A mark 800 bytes into song 3. It is not a song, so it shows as an empty name at index 3.
    deck.markers.insertMarker(MARKER_MARK, song3 + 800, false, false, true);
    deck.markers.linkMarkers();
    const TapeState before = state();
    const std::string audioBefore = tapeBytes();
    // Song 4 is marker 4 because the mark took index 3. The drop at position 4 inserts audio at
    // this byte offset.
    const auto at = static_cast<std::size_t>(deck.tape.markers[4].pos);  // song 4

    // a splits in two; all of a comes before b.
    settings.useAutoSongDelimiter = true;
    const std::string aSamples = soundAndSilence({{true, 2}, {false, 3}, {true, 2}}, 2, stereoRate);
    const std::string bSamples = soundAndSilence({{true, 1}}, 2, stereoRate);
    const std::string a = wav("a.wav", pcmWav(aSamples, 2, stereoRate));
    const std::string b = wav("b.wav", pcmWav(bSamples, 2, stereoRate));
    // A drop asks where the files go, and this answer lets the import go ahead.
    port.answers = {vbOK};
    ASSERT_TRUE(import.importFiles({a, b}, 4, true));
    EXPECT_EQ(names(), (std::vector<std::string>{"s1", "s2", "s3", "", "a001", "a002", "b001", "s4", "s5"}));
    EXPECT_EQ(import.createdSongs(), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(tapeBytes(), audioBefore.substr(0, at) + aSamples + bSamples + audioBefore.substr(at));
    EXPECT_EQ(deck.tape.markers[3].pos, song3 + 800);
    EXPECT_EQ(deck.tape.markers[4].pos, at);
    // s4 moves by exactly the bytes of a and b, and everything before the insert point keeps its
    // place.
    EXPECT_EQ(deck.tape.markers[7].pos, at + aSamples.size() + bSamples.size());

    deck.undo.undo();
    EXPECT_EQ(names(), before.names);
    EXPECT_EQ(positions(), before.positions);
    EXPECT_EQ(tapeBytes(), audioBefore);
}

TEST_F(WavImportTest, AnEmptyTapeTakesTheFilesFormatAndLaterFilesMustMatchIt)
{
    const std::string samples = soundAndSilence({{true, 1}}, 1, 48000);
    // The tape is still empty, so it takes the file's mono 48 kHz format rather than refusing the
    // file.
    ASSERT_TRUE(import.importFiles({wav("a.wav", pcmWav(samples, 1, 48000))}, 0, false));
    EXPECT_EQ(deck.tape.format.nSamplesPerSec, 48000);
    EXPECT_EQ(deck.tape.format.nChannels, 1);
    EXPECT_EQ(deck.waveIo.format().nSamplesPerSec, 48000);
    EXPECT_EQ(tapeBytes(), samples);

    const TapeState before = state();
    // A 44100 Hz file no longer matches the tape's 48000 Hz format, so it is refused.
    EXPECT_FALSE(import.importFiles({wav("b.wav", pcmWav(soundAndSilence({{true, 1}}, 1, 44100), 1, 44100))}, 1, false));
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, "テープファイルの録音フォーマットと違うので読みこめません");
    EXPECT_TRUE(state() == before);
}

TEST_F(WavImportTest, SeveralFilesComeInTheirOrderWithAllSongsOfEachTogether)
{
    const std::string a = music("a.wav", {{true, 2}, {false, 3}, {true, 2}});
    const std::string b = music("b.wav", {{true, 2}});
    // Splitting is on here, as the names a001 and a002 show. Each file's songs are numbered from
    // 001 and stay together.
    ASSERT_TRUE(import.importFiles({a, b}, 0, false));
    EXPECT_EQ(names(), (std::vector<std::string>{"a001", "a002", "b001"}));
    EXPECT_EQ(import.createdSongs(), (std::vector<int>{0, 1, 2}));
    // With several files, the announcement starts with the file's place among them.
    EXPECT_EQ(progress.announced[0], "2分の1 " + a + " を読み込んでいます");
    // One undo step for the whole import.
    deck.undo.undo();
    EXPECT_EQ(deck.tape.numMarkers, 0);
}

TEST_F(WavImportTest, ACutOffFileImportsItsWholeFramesAndSaysSo)
{
    const std::string samples = soundAndSilence({{true, 1}}, 2, 44100);
    const std::string whole = pcmWav(samples);
    // Removing the last 1001 bytes cuts the data in the middle of a frame.
    const std::string path = wav("cut.wav", whole.substr(0, whole.size() - 1001));
    ASSERT_TRUE(import.importFiles({path}, 0, false));
    // Only whole 4-byte frames are kept: 176400 − 1001 = 175399, and 175399 / 4 × 4 = 175396, so 3
    // more bytes are dropped.
    EXPECT_EQ(tapeBytes(), samples.substr(0, (samples.size() - 1001) / 4 * 4));
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text, path + " は音声の途中で終わっているため、ファイルにある音声だけを読み込みました");
}

TEST_F(WavImportTest, RefusedFilesLeaveTheTapeAndItsUndoStepAlone)
{
    settings.useAutoSongDelimiter = false;
    // A first song gives position 1 something to follow, and leaves a state that every refusal
    // must preserve.
    ASSERT_TRUE(import.importFiles({music("first.wav", {{true, 1}})}, 0, false));
    const std::string good = music("good.wav", {{true, 1}});
    const std::string folder = dir.file("folder.wav");
    ::mkdir(folder.c_str(), 0700);
    const std::string fifo = dir.file("fifo.wav");
    // Opening a FIFO for reading blocks until a writer appears, so this case finishes only if the
    // file's kind is checked without waiting for one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string locked = music("locked.wav", {{true, 1}});
    ::chmod(locked.c_str(), 0);
    struct Case {
        std::vector<std::string> paths;
        std::string message;
    };
    std::vector<Case> cases = {
        {{dir.file("missing.wav")}, "ファイル " + dir.file("missing.wav") + " が存在しません"},
        {{folder}, "ファイルが開けません。" + folder + " 21 Is a directory"},
        {{fifo}, "ファイルが開けません。" + fifo + " 通常のファイルではありません"},
        {{wav("empty.wav", "")}, "WAVファイルではありません。（エラー1）"},
        {{wav("head.wav", pcmWav("").substr(0, 30))}, "正しいWAVファイルではありません。（エラー6）t2=36"},
        {{wav("silent.wav", pcmWav(""))}, "このWAVファイルには音声が入っていません。"},
        // A bad file after a good one: nothing of the good one is kept.
        {{good, wav("junk.wav", "RIFF")}, "WAVファイルではありません。（エラー2）"},
        {{good, wav("cd.wav", pcmWav(std::string(64, 'x')))}, "テープファイルの録音フォーマットと違うので読みこめません"},
    };
    // Root ignores the permission bits, so the locked case is added only for other users.
    if (::geteuid() != 0) {
        cases.push_back({{locked}, "ファイルが開けません。" + locked + " 13 Permission denied"});
    }
    // Each case takes a new snapshot and clears the messages, so exactly one message is expected
    // for each refusal.
    for (const Case& c : cases) {
        const TapeState before = state();
        port.shown.clear();
        EXPECT_FALSE(import.importFiles(c.paths, 1, false)) << c.message;
        ASSERT_EQ(port.shown.size(), 1u) << c.message;
        EXPECT_EQ(port.shown[0].text, c.message);
        EXPECT_TRUE(state() == before) << c.message;
    }
}

TEST_F(WavImportTest, FailuresHalfwayRollTheWholeImportBack)
{
    const std::string a = music("a.wav", {{true, 20}});
    const std::string b = music("b.wav", {{true, 20}});
    // Cancelled in the second file: the first goes too, and the empty tape
    // has its own format back.
    const TapeState empty = state();
    progress.after = 3;
    EXPECT_FALSE(import.importFiles({a, b}, 0, false));
    EXPECT_TRUE(state().length == 0 && state().numMarkers == 0);
    // The tape took a's format during the import, and the rollback restores the format it had
    // before.
    EXPECT_TRUE(state().format == empty.format);
    EXPECT_TRUE(import.createdSongs().empty());

    // The marker table fills while splitting (30 markers).
    progress.after = -1;
    // 40 pairs of 1 s of sound and 4 s of silence give far more split points than 30 markers can
    // hold.
    std::vector<std::pair<bool, double>> parts;
    for (int i = 0; i < 40; ++i) {
        parts.push_back({true, 1});
        parts.push_back({false, 4});
    }
    // Importing a again leaves the tape in a's format, so many.wav matches it and fails only when
    // the marker table fills.
    ASSERT_TRUE(import.importFiles({a}, 0, false));
    const TapeState before = state();
    port.shown.clear();
    EXPECT_FALSE(import.importFiles({music("many.wav", parts)}, 1, false));
    ASSERT_FALSE(port.shown.empty());
    EXPECT_EQ(port.shown[0].text, "これ以上、曲間やマークは追加できません");
    const TapeState after = state();
    // The format and the undo flag are left out of this comparison.
    EXPECT_TRUE(after.length == before.length && after.names == before.names && after.positions == before.positions);
}

TEST_F(WavImportTest, TheTapeMustBeFreeAndWritable)
{
    const std::string a = music("a.wav", {{true, 1}});
    deck.tape.tapeFileReadOnly = true;
    EXPECT_FALSE(import.importFiles({a}, 0, false));
    EXPECT_EQ(port.shown.back().text, "このテープファイルは読み取り専用です");
    deck.tape.tapeFileReadOnly = false;
    // A recording needs the deck set as the recordable window and its wave buffers allocated.
    program.recordableWindow = &deck;
    ASSERT_TRUE(deck.waveIo.allocWaveBuffers());
    EXPECT_EQ(deck.tape.numMarkers, 0);
    ASSERT_TRUE(deck.recorder.startRecording(false, 0, false));
    // Starting a recording may add markers, so the count is taken once it has started.
    const int markersOfTheRecording = deck.tape.numMarkers;
    EXPECT_FALSE(import.importFiles({a}, 0, false));
    EXPECT_EQ(port.shown.back().text, "録音中は実行できません");
    EXPECT_EQ(deck.tape.numMarkers, markersOfTheRecording);
    deck.recorder.abortRecording();
}

TEST_F(WavImportTest, ADropAsksWhereTheFilesGo)
{
    const std::string a = music("a.wav", {{true, 1}});
    const std::string tapeName = deck.tape.tapeFname;
    // A single file dropped on an empty tape: the question names only the file and the tape.
    EXPECT_EQ(importQuestion(deck.markers, {a}, 0), a + " を\r\n" + tapeName + " に読みこみます");
    settings.useAutoSongDelimiter = false;
    for (const char* name : {"one.wav", "two.wav", "three.wav"}) {
        ASSERT_TRUE(import.importFiles({music(name, {{true, 1}})}, deck.tape.numMarkers, false));
    }
    // The markers become one, the mark, two, three. Position indexes 0 to 3 refer to them, and 4
    // means after the last.
    deck.markers.insertMarker(MARKER_MARK, 100, false, false, true);  // a mark inside song 1
    deck.markers.linkMarkers();
    struct Case {
        int position;
        std::string place;
    };
    // Position 2 follows the mark inside one, so it still reads as between one and two.
    const std::vector<Case> cases = {
        {0, "001   oneの前に"},
        {2, "001   oneと\r\n002   two の間に"},
        {3, "002   twoと\r\n003   three の間に"},
        {4, "003   threeの後に"},
    };
    for (const Case& c : cases) {
        // With two files, the question names the first file and adds a suffix for the rest.
        EXPECT_EQ(importQuestion(deck.markers, {a, a}, c.position), a + "その他 を\r\n" + tapeName + " " + c.place + "読みこみます");
    }
    // Cancelling the drop question refuses the import. The dialog's default is its second button.
    port.answers = {vbCancel};
    EXPECT_FALSE(import.importFiles({a}, 4, true));
    EXPECT_EQ(port.shown.back().style, vbOKCancel | vbExclamation | vbDefaultButton2);
    // The three songs and the mark are all still there.
    EXPECT_EQ(deck.tape.numMarkers, 4);
}

TEST(ImportSongName, ComesFromTheFileName)
{
    // Only a final .wav is stripped, in any case. Other extensions stay, and splitting appends
    // 001.
    const struct {
        const char* path;
        bool splitting;
        const char* name;
    } cases[] = {
        {"/music/Live.WAV", false, "Live"}, {"/music/Live.WAV", true, "Live001"}, {"rec.wav.wav", false, "rec.wav"},
        {"/a.b/notes.mp3", false, "notes.mp3"}, {".wav", false, ""},           {"/music/ライブ.Wav", false, "ライブ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(importSongName(c.path, c.splitting), c.name) << c.path;
    }
}

}  // namespace
}  // namespace tavisto
