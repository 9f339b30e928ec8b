#include "base/lib.h"
#include "edit/exportDriver.h"
#include "edit/exportFormats.h"
#include "edit/translateFilename.h"
#include "exportFixture.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

using test::readFile;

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

TEST_F(Export, AFormatThatCannotBeWrittenYetSaysSo)
{
    recordSongs({4000}, {"a"});
    settings.exportFormat = EXPORT_MP3;
    if (exportFormatInfo(EXPORT_MP3).write) {
        GTEST_SKIP() << "MP3 is written";
    }
    EXPECT_FALSE(runExport(driver, undo, false));
    EXPECT_EQ(questions(), std::vector<std::string>{exportFormatInfo(EXPORT_MP3).unavailable});
    EXPECT_TRUE(folderNames(out).empty());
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

}  // namespace
}  // namespace tavisto
