#include "base/lib.h"
#include "edit/exportDriver.h"
#include "edit/exportFormats.h"
#include "edit/songDelete.h"
#include "edit/translateFilename.h"
#include "decodedAudio.h"
#include "edit/songSource.h"
#include "engine/waveFormats.h"
#include "exportFixture.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace tavisto {
namespace {

using test::DecodedAudio;
using test::decodeAudio;
using test::imaAdpcmFormat;
using test::readFile;
using test::songBytes;

TEST(TranslateFilename, ReplacesWhatFileNamesForbidWithFullWidthLookAlikes)
{
    EXPECT_EQ(translateFilename("a/b:c"), "a／b：c");
    EXPECT_EQ(translateFilename("\\/:*?<>|\""), "￥／：＊？＜＞｜”");
    EXPECT_EQ(translateFilename("歌 - 1.5"), "歌 - 1.5");
}

TEST(ExportFormats, NameTheirExtensions)
{
    EXPECT_STREQ(exportFormatInfo(EXPORT_WAV).extension, ".wav");
    EXPECT_STREQ(exportFormatInfo(EXPORT_MP3).extension, ".mp3");
    EXPECT_STREQ(exportFormatInfo(EXPORT_WMA).extension, ".wma");
    EXPECT_NE(exportFormatInfo(EXPORT_WAV).write, nullptr);
}

struct Export : test::ExportFixture {
    ExportDriver driver{io, markers, undo, deck, view, settings};
    std::vector<std::string> written;

    void SetUp() override
    {
        ExportFixture::SetUp();
        driver.fileWritten = [this](const std::string& p) { written.push_back(p); };
    }
    std::string file(const std::string& name) const { return out + "/" + name; }
    std::vector<std::string> questions() const
    {
        std::vector<std::string> q;
        for (const auto& m : port.shown) {
            q.push_back(m.text);
        }
        return q;
    }
};

TEST_F(Export, NamesFilesAfterTheSongsAndGivesTheSongsThoseNames)
{
    struct Case {
        const char* what;
        std::string name;
        bool addSongNo;
        std::string file;    // of song 3
        std::string stored;  // its name afterwards
    };
    const Case cases[] = {
        {"forbidden characters", "a/b:c", false, "a／b：c.wav", "a／b：c"},
        {"no name: the label and the next number", "", false, "Track007.wav", "Track007"},
        {"the song number in front", "x", true, "003 x.wav", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tape.closeTapeFile();
        audio.clear();
        recordSongs({1000, 2000, 3000}, {"one", "two", c.name});
        tape.autoNameLabel = "Track";
        tape.nextAutoNameNumber = 7;
        settings.addSongNoOnExport = c.addSongNo;
        view.rows = {3};
        settings.exportType = 0;
        written.clear();
        ASSERT_TRUE(runExport(driver, undo, false));
        ASSERT_EQ(written, std::vector<std::string>{file(c.file)});
        EXPECT_EQ(wavAudio(written[0]), songAudio(3000, 3000));
        EXPECT_EQ(markers.getComment(2), c.stored);
        EXPECT_EQ(tape.nextAutoNameNumber, c.name.empty() ? 8 : 7);
        ::unlink(written[0].c_str());
    }
}

TEST_F(Export, AllSongsWithDeletionWriteEachSongOnceAndEmptyTheTape)
{
    recordSongs({4000, 8000, 2000, 6000}, {"a", "b", "c", "d"});
    mark(9000);  // a mark inside song b goes with it
    settings.autoDeleteOnExport = true;
    ASSERT_TRUE(runExport(driver, undo, false));
    EXPECT_EQ(written, (std::vector<std::string>{file("a.wav"), file("b.wav"), file("c.wav"), file("d.wav")}));
    EXPECT_EQ(wavAudio(file("b.wav")), songAudio(4000, 8000));
    EXPECT_EQ(wavAudio(file("d.wav")), songAudio(14000, 6000));
    EXPECT_EQ(tape.numMarkers, 0);
    EXPECT_EQ(tape.getTapeLength(), 0);
    EXPECT_EQ(progress.items, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(speech.spoken.front(), "4分の1 " + file("a.wav") + " に書きこみちゅう");
    EXPECT_EQ(speech.spoken.back(), "全て終了しました");
}

TEST_F(Export, SelectedAndPlayListSongsFollowTheIndexShiftsOfDeletion)
{
    struct Case {
        int type;
        std::vector<int> rows;
        std::vector<bool> checked;
        std::vector<std::string> files;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {0, {1, 4, 5}, {}, {"a.wav", "c.wav", "d.wav"}, {"b"}},
        {1, {}, {false, true, true, false}, {"b.wav", "c.wav"}, {"a", "", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        tape.closeTapeFile();
        audio.clear();
        recordSongs({4000, 8000, 2000, 6000}, {"a", "b", "c", "d"});
        mark(1000);  // song a takes two entries; rows: a 1, mark 2, b 3, c 4, d 5
        for (std::size_t k = 0; k < c.checked.size(); ++k) {
            tape.markers[k == 0 ? 0 : k + 1].inPlayList = c.checked[k];
        }
        view.rows = c.rows;
        settings.exportType = static_cast<std::int16_t>(c.type);
        settings.autoDeleteOnExport = true;
        written.clear();
        ASSERT_TRUE(runExport(driver, undo, false));
        std::vector<std::string> expected;
        for (const auto& f : c.files) {
            expected.push_back(file(f));
        }
        EXPECT_EQ(written, expected);
        EXPECT_EQ(names(), c.left);
        EXPECT_EQ(wavAudio(file("c.wav")), songAudio(12000, 2000));
        for (const auto& f : c.files) {
            ::unlink(file(f).c_str());
        }
    }
}

TEST_F(Export, NoSelectedSongIsReported)
{
    recordSongs({4000, 8000});
    settings.exportType = 0;
    EXPECT_FALSE(runExport(driver, undo, false));
    EXPECT_EQ(questions(), std::vector<std::string>{"曲が一つも選択されていません"});
    EXPECT_TRUE(folderNames(out).empty());
}

TEST_F(Export, ExistingFilesFollowTheOverwriteSettingAndTheAnswers)
{
    struct Case {
        const char* what;
        std::int16_t overwrite;
        std::deque<int> answers;
        bool result;
        std::vector<std::string> replaced;  // of a, b (both existed)
        bool cWritten;
    };
    const Case cases[] = {
        {"No skips only that song", 0, {vbNo, vbYes}, true, {"a"}, true},
        {"Cancel ends the export", 0, {vbCancel}, false, {"a", "b"}, false},
        {"always overwrite", 1, {}, true, {}, true},
        {"always skip", 2, {}, true, {"a", "b"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tape.closeTapeFile();
        audio.clear();
        recordSongs({4000, 8000, 2000}, {"a", "b", "c"});
        test::writeFile(file("a.wav"), "a");
        test::writeFile(file("b.wav"), "b");
        ::unlink(file("c.wav").c_str());
        settings.exportOverWrite = c.overwrite;
        port.shown.clear();
        port.answers = c.answers;
        EXPECT_EQ(runExport(driver, undo, false), c.result);
        for (const char* n : {"a", "b"}) {
            const bool kept = std::find(c.replaced.begin(), c.replaced.end(), n) != c.replaced.end();
            EXPECT_EQ(readFile(file(std::string(n) + ".wav")) == n, kept) << n;
        }
        EXPECT_EQ(fileExists(file("c.wav")), c.cWritten);
        if (c.overwrite == 0) {
            EXPECT_EQ(port.shown[0].text, "ファイル" + file("a.wav") + " は既に存在します。上書きしていいですか？");
            EXPECT_EQ(port.shown[0].style, vbYesNoCancel);
        }
    }
}

TEST_F(Export, AFailedExportGivesBackTheNamesAndTheDeletedSongs)
{
    recordSongs({4000, 8000, 2000}, {"", "b", "c"});
    tape.autoNameLabel = "Track";
    tape.nextAutoNameNumber = 7;
    test::writeFile(file("c.wav"), "c");
    settings.autoDeleteOnExport = true;
    port.answers = {vbCancel};
    EXPECT_FALSE(runExport(driver, undo, false));
    EXPECT_EQ(written, (std::vector<std::string>{file("Track007.wav"), file("b.wav")}));
    EXPECT_EQ(names(), (std::vector<std::string>{"", "b", "c"}));
    EXPECT_EQ(tape.getTapeLength(), 14000);
    EXPECT_EQ(positions(), (std::vector<double>{0, 4000, 12000}));
    EXPECT_EQ(readFile(file("c.wav")), "c");
}

TEST_F(Export, TheSongBeingRecordedIsLeftOut)
{
    recordSongs({4000, 8000, 2000}, {"a", "b", "c"});
    deck.recording = true;
    deck.recordPos = 14000;
    test::writeFile(file("a.wav"), "a");
    test::writeFile(file("c.wav"), "c");

    // Automatic: all songs but the last, existing files replaced without a question.
    ASSERT_TRUE(runExport(driver, undo, true));
    EXPECT_EQ(written, (std::vector<std::string>{file("a.wav"), file("b.wav")}));
    EXPECT_TRUE(port.shown.empty());
    EXPECT_EQ(wavAudio(file("a.wav")), songAudio(0, 4000));
    EXPECT_EQ(progress.items.back(), std::make_pair(2, 2));

    // Asked for by hand: the last song is refused before its name or an
    // existing file of that name is touched.
    written.clear();
    settings.exportType = 0;
    view.rows = {3};
    markers.setComment(2, "");
    ASSERT_TRUE(runExport(driver, undo, false));
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(questions(), std::vector<std::string>{"録音中の曲はWAV/MP3/WMAファイルに変換出来ません。"});
    EXPECT_EQ(markers.getComment(2), "");
    EXPECT_EQ(readFile(file("c.wav")), "c");
}

TEST_F(Export, DestinationMustBeAnExistingFolder)
{
    recordSongs({4000});
    test::writeFile(file("plain"), "x");
    struct Case {
        std::string folder;
        std::string message;
    };
    const Case cases[] = {
        {file("missing"), "指定されたフォルダ " + file("missing") + " が存在しません"},
        {file("plain"), "指定された名前 " + file("plain") + " はフォルダ名ではありません"},
        {"", "指定されたフォルダ  が存在しません"},
    };
    for (const Case& c : cases) {
        settings.exportFolder = c.folder;
        port.shown.clear();
        EXPECT_FALSE(runExport(driver, undo, false));
        EXPECT_EQ(questions(), std::vector<std::string>{c.message});
    }
    EXPECT_EQ(names(), std::vector<std::string>{markers.getComment(0)});
    EXPECT_EQ(folderNames(out), std::vector<std::string>{"plain"});
}

TEST_F(Export, AnAdpcmTapeIsRefusedForWmaWithoutAFileOrAName)
{
    tape.format = imaAdpcmFormat(22050, 1, 512, 1017);
    recordSongs({4096}, {""});
    tape.autoNameLabel = "Track";
    settings.exportFormat = EXPORT_WMA;
    EXPECT_FALSE(runExport(driver, undo, false));
    EXPECT_EQ(questions(), std::vector<std::string>{"このテープファイルフォーマットからこのWMAフォーマットへは変換出来ません"});
    EXPECT_TRUE(folderNames(out).empty());
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(names(), std::vector<std::string>{""});  // the name the export gave goes back
}

TEST_F(Export, AFailingWriterEndsTheExportAndLeavesNoPartialFile)
{
    recordSongs({4000, 8000}, {"a", "b"});
    progress.cancelAtCall = 1;  // the first song's first chunk passes, the second song is cancelled
    EXPECT_FALSE(runExport(driver, undo, false));
    EXPECT_EQ(written, std::vector<std::string>{file("a.wav")});
    EXPECT_EQ(folderNames(out), std::vector<std::string>{"a.wav"});
    EXPECT_EQ(questions(), std::vector<std::string>{"中断されました"});
}

// MP3 and WMA songs are encoded side by side; what the user hears and gets is
// what one song after the other gives: each file its own song and track, the
// progress spoken song by song, the songs deleted afterwards in tape order.
TEST_F(Export, EncodedSongsAreWrittenSideBySideThenDeletedInOrder)
{
    for (int format : {EXPORT_MP3, EXPORT_WMA}) {
        SCOPED_TRACE(format);
        tape.closeTapeFile();
        audio.clear();
        speech.spoken.clear();
        written.clear();
        const std::vector<std::size_t> sizes = {176400, 352800, 88200, 176400};
        recordSongs(sizes, {"a", "b", "c", "d"});
        mark(200000);  // a mark inside song b goes with it
        settings.exportFormat = static_cast<std::int16_t>(format);
        settings.autoDeleteOnExport = true;
        ASSERT_TRUE(runExport(driver, undo, false)) << ::testing::PrintToString(questions());
        const std::string ext = format == EXPORT_MP3 ? ".mp3" : ".wma";
        std::vector<std::string> files, spoken;
        for (const char* name : {"a", "b", "c", "d"}) {
            files.push_back(file(name + ext));
        }
        EXPECT_EQ(written, files);
        EXPECT_EQ(folderNames(out), (std::vector<std::string>{"a" + ext, "b" + ext, "c" + ext, "d" + ext}));
        for (std::size_t k = 0; k < files.size(); ++k) {
            const DecodedAudio d = decodeAudio(files[k]);
            ASSERT_TRUE(d.ok) << files[k];
            EXPECT_EQ(d.tags.at("track"), std::to_string(k + 1));
            const std::size_t frames = sizes[k] / 4;
            EXPECT_GE(d.frames() + (format == EXPORT_WMA ? 1024 : 0), frames) << files[k];
            EXPECT_LE(d.frames(), frames + 2048) << files[k];
            spoken.push_back("4分の" + std::to_string(k + 1) + " " + files[k] + " に書きこみちゅう");
        }
        std::vector<std::string> writing;
        for (const std::string& line : speech.spoken) {
            if (line.find("に書きこみちゅう") != std::string::npos) {
                writing.push_back(line);
            }
        }
        EXPECT_EQ(writing, spoken);
        EXPECT_EQ(speech.spoken.back(), "全て終了しました");
        EXPECT_EQ(tape.numMarkers, 0);
        EXPECT_EQ(tape.getTapeLength(), 0);
        for (const std::string& f : files) {
            ::unlink(f.c_str());
        }
    }
}

// Every question comes before any encoding: No skips its song, Cancel ends
// the export with nothing written and the names given back; the song being
// recorded is left out with its message.
TEST_F(Export, EncodedExportsAskFirstAndLeaveOutTheRecordingSong)
{
    struct Case {
        const char* what;
        int answer;
        bool recording;
        bool ok;
        std::vector<std::string> files;  // written
        std::vector<std::string> shown;
    };
    const std::string exists = "ファイル" + file("b.mp3") + " は既に存在します。上書きしていいですか？";
    const std::string recordingSong = "録音中の曲はWAV/MP3/WMAファイルに変換出来ません。";
    const Case cases[] = {
        {"No skips b", vbNo, false, true, {"a.mp3", "Track001.mp3"}, {exists}},
        {"Cancel ends before writing", vbCancel, false, false, {}, {exists}},
        {"Yes replaces b; c is being recorded", vbYes, true, true, {"a.mp3", "b.mp3"}, {exists, recordingSong}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tape.closeTapeFile();
        audio.clear();
        written.clear();
        port.shown.clear();
        recordSongs({17640, 17640, 17640}, {"a", "b", ""});
        tape.autoNameLabel = "Track";
        tape.nextAutoNameNumber = 1;
        {
            std::FILE* f = std::fopen(file("b.mp3").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("old", f);
            std::fclose(f);
        }
        settings.exportFormat = EXPORT_MP3;
        port.answers = {c.answer};
        deck.recording = c.recording;
        EXPECT_EQ(runExport(driver, undo, false), c.ok);
        deck.recording = false;
        std::vector<std::string> files;
        for (const std::string& f : c.files) {
            files.push_back(file(f));
        }
        EXPECT_EQ(written, files);
        EXPECT_EQ(questions(), c.shown);
        EXPECT_EQ(readFile(file("b.mp3")) == "old", c.answer != vbYes);
        // The unnamed song keeps its new name only when it was written.
        EXPECT_EQ(markers.getComment(2), c.ok && !c.recording ? "Track001" : "");
        for (const std::string& name : folderNames(out)) {
            ::unlink(file(name).c_str());
        }
    }
}

TEST_F(Export, ACancelWhileEncodingLeavesNoFileAndGivesTheNamesBack)
{
    recordSongs({176400 * 6, 176400 * 6}, {"", ""});
    tape.autoNameLabel = "Track";
    settings.exportFormat = EXPORT_MP3;
    progress.cancelAtCall = 0;
    EXPECT_FALSE(runExport(driver, undo, false));
    EXPECT_TRUE(folderNames(out).empty());
    EXPECT_EQ(questions(), std::vector<std::string>{"中断されました"});
    EXPECT_EQ(names(), (std::vector<std::string>{"", ""}));
}

// A song being exported keeps its audio while a recording goes on in the same
// tape: room freed meanwhile (a deleted song, endless recording making room on
// a full disk) is not written over until the export lets go of it.
TEST_F(Export, RecordingNeverWritesOverASongAnExportReads)
{
    struct Case {
        const char* what;
        bool held;
        bool endless;
    };
    const Case cases[] = {
        {"song a deleted while exported", true, false},
        {"song a deleted, no export: its room is reused", false, false},
        {"endless recording passes over song a to song b", true, true},
    };
    const std::size_t n = 40000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tape.closeTapeFile();
        audio.clear();
        settings.endlessEnabled = false;
        settings.freeSpaceMarginInBeki = 20;
        deck.dropOldest = nullptr;
        recordSongs({n, n, n}, {"a", "b", "c"});
        SongSource a;
        ASSERT_TRUE(snapshotSong(tape, 0, static_cast<double>(n), a));
        ASSERT_EQ(a.pieces.size(), 1u);
        const double aAt = a.pieces[0].fileOffset;
        const double bAt = aAt + static_cast<double>(n);
        if (!c.held) {
            a = SongSource{};
        }
        if (c.endless) {
            settings.endlessEnabled = true;
            settings.freeSpaceMarginInBeki = 62;  // the disk counts as full
            // The oldest song no export reads goes.
            deck.dropOldest = [this] {
                for (int i = 0; i < tape.numMarkers; ++i) {
                    if (tape.markers[i].kind == MARKER_SONG &&
                        !tape.stretchHeld(tape.markers[i].pos, markers.getNextSongPos(i))) {
                        deck.recording = false;
                        EditDeck w(tape, markers, undo, deck, view, port);
                        const bool ok = deleteSong(w, i, false, false);
                        deck.recording = true;
                        return ok;
                    }
                }
                return false;
            };
        } else {
            EditDeck w(tape, markers, undo, deck, view, port);
            ASSERT_TRUE(deleteSong(w, 0, false, false));
        }
        deck.recording = true;
        const std::vector<unsigned char> fresh = songBytes(n, 9);
        ASSERT_TRUE(tape.beginAppend(17640, APPEND_RECORDING));
        ASSERT_TRUE(tape.appendBytes(fresh.data(), static_cast<std::int32_t>(n)));
        tape.finishRecordBlock();
        deck.recording = false;
        ASSERT_TRUE(tape.flushAllCash());
        const TapeLocation at = tape.tapePosToBlock(tape.getTapeLength() - static_cast<double>(n));
        const double freshAt = tape.blocks[at.block].fileOffset + at.offset;
        EXPECT_EQ(freshAt < aAt + static_cast<double>(n) && aAt < freshAt + static_cast<double>(n), !c.held);
        if (c.held) {
            SongReader reader;
            ASSERT_TRUE(reader.open(a));
            std::vector<unsigned char> back(n);
            ASSERT_EQ(reader.read(back.data(), n), n);
            EXPECT_EQ(back, songAudio(0, n));
        }
        if (c.endless) {
            EXPECT_EQ(freshAt, bAt);  // b's room, the file does not grow
            EXPECT_EQ(names(), (std::vector<std::string>{"a", "c"}));
        }
    }
}

// Every tape's default label is the same, so songs of one name are common:
// within one export none may replace the file of another, or a deleted song
// would survive nowhere.
TEST_F(Export, SongsOfOneNameGetFilesOfTheirOwnBeforeTheyLeaveTheTape)
{
    for (int format : {EXPORT_WAV, EXPORT_MP3}) {
        SCOPED_TRACE(format);
        tape.closeTapeFile();
        audio.clear();
        written.clear();
        const std::vector<std::size_t> sizes = {17640, 52920, 35280, 17640};
        recordSongs(sizes, {"same", "same", "same (2)", "same"});
        const std::string ext = format == EXPORT_MP3 ? ".mp3" : ".wav";
        test::writeFile(file("same" + ext), "old");  // from an earlier export: replaced
        settings.exportFormat = static_cast<std::int16_t>(format);
        settings.exportOverWrite = 1;
        settings.autoDeleteOnExport = true;
        ASSERT_TRUE(runExport(driver, undo, false)) << ::testing::PrintToString(questions());
        const std::vector<std::string> files = {file("same" + ext), file("same (2)" + ext), file("same (2) (2)" + ext),
                                                file("same (3)" + ext)};
        EXPECT_EQ(written, files);
        std::size_t from = 0;
        for (std::size_t k = 0; k < files.size(); ++k) {
            if (format == EXPORT_WAV) {
                EXPECT_EQ(wavAudio(files[k]), songAudio(from, sizes[k])) << files[k];
            } else {
                const DecodedAudio d = decodeAudio(files[k]);
                ASSERT_TRUE(d.ok) << files[k];
                EXPECT_GE(d.frames(), sizes[k] / 4) << files[k];
                EXPECT_LE(d.frames(), sizes[k] / 4 + 2048) << files[k];
            }
            from += sizes[k];
        }
        EXPECT_EQ(tape.numMarkers, 0);
        EXPECT_EQ(names(), std::vector<std::string>{});
        for (const std::string& name : folderNames(out)) {
            ::unlink(file(name).c_str());
        }
    }
}

// The timer's automatic stop exports and deletes while the next recording
// may already run: every song but the one being recorded goes, unasked.
TEST_F(Export, AnAutomaticExportWithDeletionWhileRecordingKeepsOnlyTheRecordingSong)
{
    for (int format : {EXPORT_WAV, EXPORT_MP3}) {
        SCOPED_TRACE(format);
        tape.closeTapeFile();
        audio.clear();
        written.clear();
        port.shown.clear();
        recordSongs({17640, 35280, 17640}, {"a", "b", "c"});
        deck.recording = true;
        deck.recordPos = tape.getTapeLength();
        settings.exportFormat = static_cast<std::int16_t>(format);
        settings.autoDeleteOnExport = true;
        ASSERT_TRUE(runExport(driver, undo, true)) << ::testing::PrintToString(questions());
        deck.recording = false;
        const std::string ext = format == EXPORT_MP3 ? ".mp3" : ".wav";
        EXPECT_EQ(written, (std::vector<std::string>{file("a" + ext), file("b" + ext)}));
        EXPECT_TRUE(port.shown.empty()) << port.shown.front().text;
        EXPECT_EQ(names(), std::vector<std::string>{"c"});
        EXPECT_EQ(positions(), std::vector<double>{0});
        EXPECT_EQ(tape.getTapeLength(), 17640);
        if (format == EXPORT_WAV) {
            EXPECT_EQ(wavAudio(file("b.wav")), songAudio(17640, 35280));
        }
        for (const std::string& name : folderNames(out)) {
            ::unlink(file(name).c_str());
        }
    }
}

// A killed export leaves its hidden partial files behind; the next export
// into the folder removes those of processes that are gone, and only those.
TEST_F(Export, LeftoversOfAKilledExportGoAtTheNextExport)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    const std::string alive = std::to_string(::getppid());
    const std::vector<std::string> kept = {".a.wav." + alive + ".0.part", ".a.wav.x.0.part", ".part." + dead + ".1",
                                           "a.wav." + dead + ".0.part", "b.wav"};
    for (const std::string& name : kept) {
        test::writeFile(file(name), "x");
    }
    test::writeFile(file(".a.wav." + dead + ".0.part"), "x");
    test::writeFile(file(".My Song.mp3." + dead + ".12.part"), "x");
    recordSongs({4000}, {"a"});
    ASSERT_TRUE(runExport(driver, undo, false));
    std::vector<std::string> expected = kept;
    expected.push_back("a.wav");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderNames(out), expected);
}

}  // namespace
}  // namespace tavisto
