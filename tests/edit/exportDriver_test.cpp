/*
 * Tests the export driver, which turns songs of a tape into files in a folder. It covers the names
 * files and songs get, the order songs are written and then deleted, the questions about existing
 * files, the refusals, and how a cancel or a failure is undone. Most tests use the Export fixture:
 * it records songs on its tape, runs runExport with the fixture's request and selected delimiters,
 * and collects each written path through the driver's fileWritten callback. Shown messages and
 * scripted answers pass through port.shown and port.answers, so a test sets the replies beforehand
 * and reads the texts back afterwards.
 */
#include "base/iniFileLib.h"
#include "base/lib.h"
#include "base/settings.h"
#include "edit/exportDriver.h"
#include "edit/exportFormats.h"
#include "edit/exportRequest.h"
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

// Each character that file names forbid becomes its full-width form, with backslash mapped to the
// full-width yen sign and the double quote to a closing quotation mark. Other text, spaces and
// dots included, passes through unchanged.
TEST(TranslateFilename, ReplacesWhatFileNamesForbidWithFullWidthLookAlikes)
{
    EXPECT_EQ(translateFilename("a/b:c"), "a／b：c");
    EXPECT_EQ(translateFilename("\\/:*?<>|\""), "￥／：＊？＜＞｜”");
    EXPECT_EQ(translateFilename("歌 - 1.5"), "歌 - 1.5");
}

// Each format's info entry carries the extension that file names end in; the WAV entry must also
// have a writer function.
TEST(ExportFormats, NameTheirExtensions)
{
    EXPECT_STREQ(exportFormatInfo(EXPORT_WAV).extension, ".wav");
    EXPECT_STREQ(exportFormatInfo(EXPORT_MP3).extension, ".mp3");
    EXPECT_STREQ(exportFormatInfo(EXPORT_WMA).extension, ".wma");
    EXPECT_NE(exportFormatInfo(EXPORT_WAV).write, nullptr);
}

// The dialog's choices reach the settings file as the same keys and values
// they were shown from, every one of them.
TEST(ExportRequest, ChoicesGoBackIntoTheSettingsAsTheyCame)
{
    // Every export-related field is given a chosen value, so a field the round trip loses or
    // remaps changes the saved file.
    test::TempDir dir;
    Settings chosen;
    chosen.exportFolder = "/music";
    chosen.exportFormat = EXPORT_OPUS;
    chosen.exportType = 1;
    chosen.exportOverWrite = 2;
    chosen.addSongNoOnExport = true;
    chosen.autoDeleteOnExport = true;
    chosen.wmaBitRate = 32;
    chosen.flacCompressionLevel = 8;
    chosen.opusBitRate = 160;
    chosen.mp3BitRate = 192;
    chosen.mp3BitRateVBRMin = 64;
    chosen.mp3BitRateVBRMax = 256;
    chosen.mp3OutputMode = 1;
    chosen.mp3PreEmphasis = 1;
    chosen.mp3UsePsy = true;
    chosen.mp3UseVBR = true;
    chosen.mp3VBR = 3;
    // Per the checks below, exportType 1 reads back as ExportSongs::PlayList and exportOverWrite 2
    // as OverwriteRule::Skip.
    const ExportRequest r = storedExportRequest(chosen);
    EXPECT_EQ(r.songs, ExportSongs::PlayList);
    EXPECT_EQ(r.overwrite, OverwriteRule::Skip);
    EXPECT_EQ(r.format, EXPORT_OPUS);
    Settings stored;
    // The request is written into a fresh Settings. Both settings are then saved through
    // saveGeneralSettings and the two files are compared whole, so any key whose value differs
    // shows.
    storeExportRequest(r, stored);
    IniFile a(dir.file("a.ini"));
    IniFile b(dir.file("b.ini"));
    ASSERT_TRUE(saveGeneralSettings(a, chosen));
    ASSERT_TRUE(saveGeneralSettings(b, stored));
    EXPECT_EQ(readFile(a.path()), readFile(b.path()));
}

// The driver works on the fixture's own tape objects, so the tests can inspect markers, tape
// length and names directly after a run.
struct Export : test::ExportFixture {
    ExportDriver driver{io, markers, undo, deck, view};
    std::vector<std::string> written;
    std::vector<int> selected;  // song delimiters, for ExportSongs::Selected

    void SetUp() override
    {
        ExportFixture::SetUp();
        // Paths are kept in the order the driver reports them, which the tests compare as the
        // write order.
        driver.fileWritten = [this](const std::string& p) { written.push_back(p); };
    }
    // With automatic set, the run behaves as a timer-started export: every song but the one being
    // recorded, and existing files replaced without a question.
    bool run(bool automatic = false) { return runExport(driver, undo, request, selected, automatic); }
    std::string file(const std::string& name) const { return out + "/" + name; }
    // Every shown message is listed, notices as well as questions, in the order shown.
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
    // Song 3 has delimiter index 2. Its file starts at byte 1000+2000 = 3000 and is 3000 bytes
    // long. An empty name takes the label and the next number, formatted as Track007. The song
    // number prefix appears only in the file name, never in the stored name.
    const Case cases[] = {
        {"forbidden characters", "a/b:c", false, "a／b：c.wav", "a／b：c"},
        {"no name: the label and the next number", "", false, "Track007.wav", "Track007"},
        {"the song number in front", "x", true, "003 x.wav", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh tape, so marker indices and audio offsets are the same in
        // every case.
        tape.closeTapeFile();
        audio.clear();
        recordSongs({1000, 2000, 3000}, {"one", "two", c.name});
        tape.autoNameLabel = "Track";
        tape.nextAutoNameNumber = 7;
        request.addSongNo = c.addSongNo;
        selected = {2};
        request.songs = ExportSongs::Selected;
        written.clear();
        ASSERT_TRUE(run());
        ASSERT_EQ(written, std::vector<std::string>{file(c.file)});
        EXPECT_EQ(wavAudio(written[0]), songAudio(3000, 3000));
        EXPECT_EQ(markers.getComment(2), c.stored);
        // The auto-name number moves on only when a name was generated for the song, here from 7
        // to 8.
        EXPECT_EQ(tape.nextAutoNameNumber, c.name.empty() ? 8 : 7);
        ::unlink(written[0].c_str());
    }
}

TEST_F(Export, AllSongsWithDeletionWriteEachSongOnceAndEmptyTheTape)
{
    // The songs start at bytes 0, 4000, 12000 and 14000.
    recordSongs({4000, 8000, 2000, 6000}, {"a", "b", "c", "d"});
    mark(9000);  // a mark inside song b goes with it
    request.deleteExported = true;
    ASSERT_TRUE(run());
    EXPECT_EQ(written, (std::vector<std::string>{file("a.wav"), file("b.wav"), file("c.wav"), file("d.wav")}));
    EXPECT_EQ(wavAudio(file("b.wav")), songAudio(4000, 8000));
    EXPECT_EQ(wavAudio(file("d.wav")), songAudio(14000, 6000));
    // The extra mark goes along with song b, so no marker at all remains.
    EXPECT_EQ(tape.numMarkers, 0);
    EXPECT_EQ(tape.getTapeLength(), 0);
    // Progress counts songs, not markers, so the mark inside b adds no item.
    EXPECT_EQ(progress.items, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    // The first spoken line gives the song as one of four and names its file; the last line
    // announces the end of the export.
    EXPECT_EQ(speech.spoken.front(), "4分の1 " + file("a.wav") + " に書きこみちゅう");
    EXPECT_EQ(speech.spoken.back(), "全て終了しました");
}

TEST_F(Export, SelectedAndPlayListSongsFollowTheIndexShiftsOfDeletion)
{
    struct Case {
        ExportSongs songs;
        std::vector<int> selected;
        std::vector<bool> checked;
        std::vector<std::string> files;
        std::vector<std::string> left;
    };
    // Selected {0, 3, 4} picks a, c and d by delimiter index and skips b at index 2. The driver
    // must still find c and d after a's two entries have gone. In the playlist case a stays with
    // its unnamed mark, hence the empty name in the list of what is left.
    const Case cases[] = {
        {ExportSongs::Selected, {0, 3, 4}, {}, {"a.wav", "c.wav", "d.wav"}, {"b"}},
        {ExportSongs::PlayList, {}, {false, true, true, false}, {"b.wav", "c.wav"}, {"a", "", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.songs));
        tape.closeTapeFile();
        audio.clear();
        recordSongs({4000, 8000, 2000, 6000}, {"a", "b", "c", "d"});
        mark(1000);  // song a takes two entries: a 0, its mark 1, b 2, c 3, d 4
        for (std::size_t k = 0; k < c.checked.size(); ++k) {
            // The checked list is by song: song 0 is entry 0, and song k is entry k+1 because a's
            // mark takes entry 1.
            tape.markers[k == 0 ? 0 : k + 1].inPlayList = c.checked[k];
        }
        selected = c.selected;
        request.songs = c.songs;
        request.deleteExported = true;
        written.clear();
        ASSERT_TRUE(run());
        std::vector<std::string> expected;
        for (const auto& f : c.files) {
            expected.push_back(file(f));
        }
        EXPECT_EQ(written, expected);
        EXPECT_EQ(names(), c.left);
        // Song c is at bytes 12000 to 14000 in both cases, so its file is checked in each one.
        EXPECT_EQ(wavAudio(file("c.wav")), songAudio(12000, 2000));
        for (const auto& f : c.files) {
            ::unlink(file(f).c_str());
        }
    }
}

TEST_F(Export, NoSelectedSongIsReported)
{
    // Selected mode with an empty selection is refused before anything is written.
    recordSongs({4000, 8000});
    request.songs = ExportSongs::Selected;
    EXPECT_FALSE(run());
    EXPECT_EQ(questions(), std::vector<std::string>{"曲が一つも選択されていません"});
    EXPECT_TRUE(folderNames(out).empty());
}

TEST_F(Export, ExistingFilesFollowTheOverwriteSettingAndTheAnswers)
{
    struct Case {
        const char* what;
        OverwriteRule overwrite;
        std::deque<int> answers;
        bool result;
        std::vector<std::string> replaced;  // of a, b (both existed)
        bool cWritten;
    };
    // Both a.wav and b.wav exist before each run. With Ask, the answers are used in order, No for
    // a and then Yes for b. A Cancel at the first question ends the run with nothing written, c
    // included. Skip leaves both files as they were and still writes c.
    const Case cases[] = {
        {"No skips only that song", OverwriteRule::Ask, {vbNo, vbYes}, true, {"a"}, true},
        {"Cancel ends the export", OverwriteRule::Ask, {vbCancel}, false, {"a", "b"}, false},
        {"always overwrite", OverwriteRule::Always, {}, true, {}, true},
        {"always skip", OverwriteRule::Skip, {}, true, {"a", "b"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tape.closeTapeFile();
        audio.clear();
        recordSongs({4000, 8000, 2000}, {"a", "b", "c"});
        test::writeFile(file("a.wav"), "a");
        test::writeFile(file("b.wav"), "b");
        ::unlink(file("c.wav").c_str());
        request.overwrite = c.overwrite;
        port.shown.clear();
        port.answers = c.answers;
        EXPECT_EQ(run(), c.result);
        for (const char* n : {"a", "b"}) {
            // A name listed in c.replaced counts as kept: its file must still hold the one-letter
            // text it had before the run.
            const bool kept = std::find(c.replaced.begin(), c.replaced.end(), n) != c.replaced.end();
            EXPECT_EQ(readFile(file(std::string(n) + ".wav")) == n, kept) << n;
        }
        EXPECT_EQ(fileExists(file("c.wav")), c.cWritten);
        // The first question names a.wav and offers Yes, No and Cancel.
        if (c.overwrite == OverwriteRule::Ask) {
            EXPECT_EQ(port.shown[0].text, "ファイル" + file("a.wav") + " は既に存在します。上書きしていいですか？");
            EXPECT_EQ(port.shown[0].style, vbYesNoCancel);
        }
    }
}

TEST_F(Export, AFailedExportGivesBackTheNamesAndTheDeletedSongs)
{
    // a is unnamed and becomes Track007. a and b are written before the question about the
    // existing c.wav is cancelled.
    recordSongs({4000, 8000, 2000}, {"", "b", "c"});
    tape.autoNameLabel = "Track";
    tape.nextAutoNameNumber = 7;
    test::writeFile(file("c.wav"), "c");
    request.deleteExported = true;
    port.answers = {vbCancel};
    EXPECT_FALSE(run());
    EXPECT_EQ(written, (std::vector<std::string>{file("Track007.wav"), file("b.wav")}));
    // The cancel restores the whole tape: a's empty name, all 4000+8000+2000 = 14000 bytes and the
    // song starts 0, 4000 and 12000, even though deletion was requested.
    EXPECT_EQ(names(), (std::vector<std::string>{"", "b", "c"}));
    EXPECT_EQ(tape.getTapeLength(), 14000);
    EXPECT_EQ(positions(), (std::vector<double>{0, 4000, 12000}));
    EXPECT_EQ(readFile(file("c.wav")), "c");
}

TEST_F(Export, TheSongBeingRecordedIsLeftOut)
{
    recordSongs({4000, 8000, 2000}, {"a", "b", "c"});
    deck.recording = true;
    // recordPos 14000 is the tape's end, inside song c (12000 to 14000), so c is the song being
    // recorded.
    deck.recordPos = 14000;
    test::writeFile(file("a.wav"), "a");
    test::writeFile(file("c.wav"), "c");

    // Automatic: all songs but the last, existing files replaced without a question.
    ASSERT_TRUE(run(true));
    EXPECT_EQ(written, (std::vector<std::string>{file("a.wav"), file("b.wav")}));
    EXPECT_TRUE(port.shown.empty());
    EXPECT_EQ(wavAudio(file("a.wav")), songAudio(0, 4000));
    // Progress counts only the two songs taken, 2 of 2, not the three on the tape.
    EXPECT_EQ(progress.items.back(), std::make_pair(2, 2));

    // Asked for by hand: the last song is refused before its name or an
    // existing file of that name is touched.
    written.clear();
    request.songs = ExportSongs::Selected;
    selected = {2};
    // The name is cleared so the check below shows that the refused song was not given an
    // automatic name.
    markers.setComment(2, "");
    // Refusing the recording song is reported as a message, while the run itself still returns
    // true.
    ASSERT_TRUE(run());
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
    // An empty folder is reported like a missing one, with an empty name between the spaces of the
    // message.
    const Case cases[] = {
        {file("missing"), "指定されたフォルダ " + file("missing") + " が存在しません"},
        {file("plain"), "指定された名前 " + file("plain") + " はフォルダ名ではありません"},
        {"", "指定されたフォルダ  が存在しません"},
    };
    for (const Case& c : cases) {
        request.folder = c.folder;
        port.shown.clear();
        EXPECT_FALSE(run());
        EXPECT_EQ(questions(), std::vector<std::string>{c.message});
    }
    // The tape still holds its one song, with its name unchanged.
    EXPECT_EQ(names(), std::vector<std::string>{markers.getComment(0)});
    // The folder holds only the plain file put there by the test, so none of the three runs
    // created anything.
    EXPECT_EQ(folderNames(out), std::vector<std::string>{"plain"});
}

TEST_F(Export, AnAdpcmTapeIsRefusedForWmaWithoutAFileOrAName)
{
    // The tape format is changed before recording, so the one 4096-byte song is stored in that
    // format.
    tape.format = imaAdpcmFormat(22050, 1, 512, 1017);
    recordSongs({4096}, {""});
    tape.autoNameLabel = "Track";
    request.format = EXPORT_WMA;
    EXPECT_FALSE(run());
    // The refusal comes before any file is opened, and it still undoes the automatic name.
    EXPECT_EQ(questions(), std::vector<std::string>{"このテープファイルフォーマットからこのWMAフォーマットへは変換出来ません"});
    EXPECT_TRUE(folderNames(out).empty());
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(names(), std::vector<std::string>{""});  // the name the export gave goes back
}

TEST_F(Export, AFailingWriterEndsTheExportAndLeavesNoPartialFile)
{
    recordSongs({4000, 8000}, {"a", "b"});
    progress.cancelAtCall = 1;  // the first song's first chunk passes, the second song is cancelled
    EXPECT_FALSE(run());
    EXPECT_EQ(written, std::vector<std::string>{file("a.wav")});
    // folderNames lists hidden files as well, so b's partial file is gone under any name.
    EXPECT_EQ(folderNames(out), std::vector<std::string>{"a.wav"});
    EXPECT_EQ(questions(), std::vector<std::string>{"中断されました"});
}

// MP3 and WMA songs are encoded side by side; what the user hears and gets is
// what one song after the other gives: each file its own song and track, the
// progress spoken song by song, the songs deleted afterwards, each once.
TEST_F(Export, EncodedSongsAreWrittenSideBySideThenDeletedInOrder)
{
    // Both encoded formats run the same case on a fresh tape each.
    for (int format : {EXPORT_MP3, EXPORT_WMA}) {
        SCOPED_TRACE(format);
        tape.closeTapeFile();
        audio.clear();
        speech.spoken.clear();
        written.clear();
        // At four bytes a frame, 176400 bytes are 44100 frames. Song b spans bytes 176400 to
        // 529200, so the mark at 200000 lies inside it.
        const std::vector<std::size_t> sizes = {176400, 352800, 88200, 176400};
        recordSongs(sizes, {"a", "b", "c", "d"});
        mark(200000);  // a mark inside song b goes with it
        request.format = format;
        request.deleteExported = true;
        ASSERT_TRUE(run()) << ::testing::PrintToString(questions());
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
            // The track tag is the song's place in the export, 1 to 4.
            EXPECT_EQ(d.tags.at("track"), std::to_string(k + 1));
            const std::size_t frames = sizes[k] / 4;
            // The decoded length may exceed the song's frames by up to 2048. For WMA it may also
            // fall short by up to 1024.
            EXPECT_GE(d.frames() + (format == EXPORT_WMA ? 1024 : 0), frames) << files[k];
            EXPECT_LE(d.frames(), frames + 2048) << files[k];
            spoken.push_back("4分の" + std::to_string(k + 1) + " " + files[k] + " に書きこみちゅう");
        }
        // Only the writing lines are compared, so other spoken lines may come between them. These
        // lines must still follow song order, even though the encoding runs side by side.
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
    // Only b.mp3 exists beforehand, so this is the only question any case can raise.
    const std::string exists = "ファイル" + file("b.mp3") + " は既に存在します。上書きしていいですか？";
    const std::string recordingSong = "録音中の曲はWAV/MP3/WMAファイルに変換出来ません。";
    // Because every question comes before encoding, Cancel leaves even a unwritten. No skips only
    // b, and the unnamed c is written as Track001.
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
        request.format = EXPORT_MP3;
        port.answers = {c.answer};
        // The recording flag is set only for the run, so the checks and the next case see a
        // stopped deck.
        deck.recording = c.recording;
        EXPECT_EQ(run(), c.ok);
        deck.recording = false;
        std::vector<std::string> files;
        for (const std::string& f : c.files) {
            files.push_back(file(f));
        }
        EXPECT_EQ(written, files);
        EXPECT_EQ(questions(), c.shown);
        // The old content survives unless the answer was Yes.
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
    // Both songs are unnamed, so both are given names during the run and must get their empty
    // names back after the cancel.
    recordSongs({176400 * 6, 176400 * 6}, {"", ""});
    tape.autoNameLabel = "Track";
    request.format = EXPORT_MP3;
    progress.cancelAtCall = 0;
    EXPECT_FALSE(run());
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
    // All three songs are n = 40000 bytes long, so a, b and c lie at 0, 40000 and 80000 on the
    // tape.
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
        // The snapshot holds song a's audio as one piece at file offset aAt. The test expects b to
        // lie directly after it in the file.
        ASSERT_TRUE(snapshotSong(tape, 0, static_cast<double>(n), a));
        ASSERT_EQ(a.pieces.size(), 1u);
        const double aAt = a.pieces[0].fileOffset;
        const double bAt = aAt + static_cast<double>(n);
        // Dropping the snapshot leaves nothing holding a's stretch, so the recording may reuse it.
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
            // Outside endless mode, a is deleted before the recording, leaving its room free.
            EditDeck w(tape, markers, undo, deck, view, port);
            ASSERT_TRUE(deleteSong(w, 0, false, false));
        }
        deck.recording = true;
        const std::vector<unsigned char> fresh = songBytes(n, 9);
        ASSERT_TRUE(tape.beginAppend(17640, APPEND_RECORDING));
        ASSERT_TRUE(tape.appendBytes(fresh.data(), static_cast<std::int32_t>(n)));
        tape.finishRecordBlock();
        deck.recording = false;
        // After the flush the block offsets are final, so the fresh audio's file position can be
        // read from the blocks.
        ASSERT_TRUE(tape.flushAllCash());
        // The fresh n bytes are the last n of the tape; their block and offset give freshAt in the
        // file.
        const TapeLocation at = tape.tapePosToBlock(tape.getTapeLength() - static_cast<double>(n));
        const double freshAt = tape.blocks[at.block].fileOffset + at.offset;
        // The two byte ranges [aAt, aAt+n) and [freshAt, freshAt+n) overlap exactly when nothing
        // holds a.
        EXPECT_EQ(freshAt < aAt + static_cast<double>(n) && aAt < freshAt + static_cast<double>(n), !c.held);
        if (c.held) {
            SongReader reader;
            ASSERT_TRUE(reader.open(a));
            std::vector<unsigned char> back(n);
            // The held snapshot still reads a's original bytes after the recording.
            ASSERT_EQ(reader.read(back.data(), n), n);
            EXPECT_EQ(back, songAudio(0, n));
        }
        if (c.endless) {
            // Endless mode drops b instead of the held a, and the fresh audio lands in b's old
            // room.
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
        // The third song is literally named "same (2)", so the suffix given to the second song
        // collides with it.
        recordSongs(sizes, {"same", "same", "same (2)", "same"});
        const std::string ext = format == EXPORT_MP3 ? ".mp3" : ".wav";
        test::writeFile(file("same" + ext), "old");  // from an earlier export: replaced
        request.format = format;
        request.overwrite = OverwriteRule::Always;
        request.deleteExported = true;
        ASSERT_TRUE(run()) << ::testing::PrintToString(questions());
        // The first "same" replaces the old file, as overwrite is Always. The second "same" takes
        // "same (2)". The song named "same (2)" then finds that name used within this export and
        // becomes "same (2) (2)". The last "same" takes "same (3)".
        const std::vector<std::string> files = {file("same" + ext), file("same (2)" + ext), file("same (2) (2)" + ext),
                                                file("same (3)" + ext)};
        EXPECT_EQ(written, files);
        // from adds up the sizes, giving each song's start on the tape: 0, 17640, 70560 and
        // 105840.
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
        // The record position at the tape's end puts song c under recording.
        deck.recordPos = tape.getTapeLength();
        request.format = format;
        request.deleteExported = true;
        ASSERT_TRUE(run(true)) << ::testing::PrintToString(questions());
        deck.recording = false;
        const std::string ext = format == EXPORT_MP3 ? ".mp3" : ".wav";
        EXPECT_EQ(written, (std::vector<std::string>{file("a" + ext), file("b" + ext)}));
        EXPECT_TRUE(port.shown.empty()) << port.shown.front().text;
        EXPECT_EQ(names(), std::vector<std::string>{"c"});
        // After a and b are deleted, c moves to position 0 and remains the only marker, with
        // length 17640.
        EXPECT_EQ(positions(), std::vector<double>{0});
        EXPECT_EQ(tape.getTapeLength(), 17640);
        if (format == EXPORT_WAV) {
            // b's audio is read from its original place, bytes 17640 to 52920.
            EXPECT_EQ(wavAudio(file("b.wav")), songAudio(17640, 35280));
        }
        for (const std::string& name : folderNames(out)) {
            ::unlink(file(name).c_str());
        }
    }
}

// While a song is written the recording goes on and endless recording may
// drop the oldest song: the written song has moved up a row, and the row it
// was on now holds a song no file has. That song stays.
TEST_F(Export, ASongThatMovedWhileWrittenIsNotTakenForAnother)
{
    recordSongs({17640, 35280, 17640, 17640}, {"a", "b", "c", "d"});
    // d is the song being recorded, so it is never exported. b and c are selected by delimiter
    // indices 1 and 2.
    deck.recording = true;  // d; no undo gives anything back meanwhile
    deck.recordPos = tape.getTapeLength();
    request.songs = ExportSongs::Selected;
    request.deleteExported = true;
    selected = {1, 2};
    bool dropped = false;
    progress.onProgress = [&] {
        // The first call comes before b is chosen, the next while it is written.
        if (!dropped && progress.percents.size() == 2) {
            dropped = true;
            deck.recording = false;
            EditDeck w(tape, markers, undo, deck, view, port);
            ASSERT_TRUE(deleteSong(w, 0, false, false));
            deck.recording = true;
        }
    };
    // The run fails after b. Only b's file exists, and the message says the written song cannot be
    // deleted because the tape changed.
    EXPECT_FALSE(run());
    deck.recording = false;
    EXPECT_TRUE(dropped);
    EXPECT_EQ(written, std::vector<std::string>{file("b.wav")});
    EXPECT_EQ(questions(), std::vector<std::string>{"テープファイルが変更されたため、書きこんだ曲を削除出来ません。"});
    // No song is deleted: b, c and d all remain, b because its row changed and c because it was
    // never written.
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "d"}));
}

// A killed export leaves its hidden partial files behind; the next export
// into the folder removes those of processes that are gone, and only those.
TEST_F(Export, LeftoversOfAKilledExportGoAtTheNextExport)
{
    // The child exits at once and waitpid reaps it, so its pid names a process that is gone. The
    // parent pid names one that is running.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    const std::string alive = std::to_string(::getppid());
    // Each kept name differs from a removable leftover in one way: a live pid, a pid that is not a
    // number, a different name layout, no leading dot, or an ordinary file.
    const std::vector<std::string> kept = {".a.wav." + alive + ".0.part", ".a.wav.x.0.part", ".part." + dead + ".1",
                                           "a.wav." + dead + ".0.part", "b.wav"};
    for (const std::string& name : kept) {
        test::writeFile(file(name), "x");
    }
    // Both of these match the leftover layout, a dot, the file name, a dead pid, a number and
    // .part, so the export removes them.
    test::writeFile(file(".a.wav." + dead + ".0.part"), "x");
    test::writeFile(file(".My Song.mp3." + dead + ".12.part"), "x");
    recordSongs({4000}, {"a"});
    ASSERT_TRUE(run());
    std::vector<std::string> expected = kept;
    expected.push_back("a.wav");
    std::sort(expected.begin(), expected.end());
    // The folder ends with the kept names plus the newly written a.wav.
    EXPECT_EQ(folderNames(out), expected);
}

}  // namespace
}  // namespace tavisto
