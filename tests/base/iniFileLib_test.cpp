/*
 * Tests IniFile, a reader and writer of sectioned key=value files. Reads come from a copy loaded
 * once, and reload() forces a fresh read. Each write starts again from the file on disk, applies
 * its change and replaces the file through a temporary file; a Batch instead holds its writes
 * until commit. The typed readers leave the caller's value untouched when a key is missing, empty,
 * damaged or out of range. The writers put numbers and dates in fixed text forms that the readers
 * accept back.
 */
#include "base/iniFileLib.h"

#include "base/ansiText.h"
#include "base/dateTime.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace tavisto {
namespace {

class IniFileTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string path = dir.file("Tavisto.ini");
    IniFile ini{path};

    // Written behind the object's back, so it must read the file again.
    void fileHolds(const std::string& text)
    {
        test::writeFile(path, text);
        ini.reload();
    }
};

// A command reads dozens of keys: the file is read once, and a change still
// starts from the file as it is, keeping what another program wrote since.
TEST_F(IniFileTest, TheFileIsReadOnceAndChangesKeepOtherWriters)
{
    fileHolds("[General]\nUseRepeat=True\n");
    bool repeat = false;
    ini.readIniBoolean("General", "UseRepeat", repeat);
    EXPECT_TRUE(repeat);

    // The file now says False, but the read is still served from the copy loaded earlier.
    test::writeFile(path, "[General]\nUseRepeat=False\nHWND=other\n");
    ini.readIniBoolean("General", "UseRepeat", repeat);
    EXPECT_TRUE(repeat);  // as first read

    // The write re-reads the file, so the other program's HWND and its False survive and arg joins
    // the end of the section. Only a prefix is compared because writeIniString also adds an
    // "argIsBlank" line.
    ASSERT_TRUE(ini.writeIniString("General", "arg", "x"));
    EXPECT_EQ(ini.getValue("General", "HWND"), "other");
    EXPECT_EQ(ini.getValue("General", "UseRepeat"), "False");
    EXPECT_EQ(test::readFile(path).rfind("[General]\nUseRepeat=False\nHWND=other\narg=x\n", 0), 0u);
}

TEST_F(IniFileTest, AFifoInTheFilesPlaceReadsAsNoFile)
{
    // A FIFO would block an ordinary open until a writer came, so the reader must treat it as a
    // missing file.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    std::string label = "kept";
    ini.readIniString("General", "AutoNameLabel", label);  // would wait for a writer for ever
    EXPECT_EQ(label, "kept");
}

TEST_F(IniFileTest, StringsKeepTheirDefaultUnlessMarkedBlank)
{
    std::string folder = "/home/u/Documents";
    ini.readIniString("General", "ExportFolder", folder);
    EXPECT_EQ(folder, "/home/u/Documents");  // missing key

    // An empty value without its "IsBlank" companion keeps the default. Writing an empty string
    // sets the companion to True so the empty value is read back on purpose, and a non-empty write
    // sets it back to False.
    fileHolds("[General]\nExportFolder=\n");
    ini.readIniString("General", "ExportFolder", folder);
    EXPECT_EQ(folder, "/home/u/Documents");  // empty, no companion

    ASSERT_TRUE(ini.writeIniString("General", "ExportFolder", ""));
    EXPECT_EQ(ini.getValue("General", "ExportFolderIsBlank"), "True");
    ini.readIniString("General", "ExportFolder", folder);
    EXPECT_EQ(folder, "");  // emptied on purpose stays empty

    ASSERT_TRUE(ini.writeIniString("General", "ExportFolder", "/music"));
    EXPECT_EQ(ini.getValue("General", "ExportFolderIsBlank"), "False");
    ini.readIniString("General", "ExportFolder", folder);
    EXPECT_EQ(folder, "/music");
}

TEST_F(IniFileTest, BooleansNeedTrueAsTheirFirstFourLetters)
{
    struct Case {
        const char* stored;
        bool expected;
    } cases[] = {
        {"true", true}, {"TRUE", true}, {"Truefoo", true}, {" True ", true},
        {"1", false},   {"yes", false}, {"Tru", false},    {"False", false},
    };
    for (const auto& c : cases) {
        fileHolds(std::string("[General]\nUseRepeat=") + c.stored + "\n");
        // Starting from the opposite value proves that the reader wrote each result.
        bool value = !c.expected;
        ini.readIniBoolean("General", "UseRepeat", value);
        EXPECT_EQ(value, c.expected) << c.stored;
    }
    fileHolds("[General]\nUseRepeat=\n");
    bool kept = true;
    ini.readIniBoolean("General", "UseRepeat", kept);
    EXPECT_TRUE(kept);
}

TEST_F(IniFileTest, IntegersTakeTheLeadingNumberRoundedHalfToEven)
{
    struct Case {
        const char* stored;
        int expected;
    } cases[] = {
        {"4", 4},      {" 4", 4},       {"2.5", 2},      {"3.5", 4},     {"-2.5", -2},
        {"12abc", 12}, {"abc", 0},      {"&H10", 16},    {"&HFFFF", -1}, {"&H7FFF", 32767},
        {"&O17", 15},  {"-50", -50},    {"1e2", 100},    {".5", 0},      {"40000", 99},  // out of range keeps
    };
    for (const auto& c : cases) {
        fileHolds(std::string("[General]\nN=") + c.stored + "\n");
        std::int16_t value = 99;
        ini.readIniInt16("General", "N", value);
        EXPECT_EQ(value, c.expected) << c.stored;
    }
    // 65536 does not fit 16 bits but fits the 32-bit reader.
    fileHolds("[General]\nN=&H10000\n");
    std::int32_t wide = 0;
    ini.readIniInt32("General", "N", wide);
    EXPECT_EQ(wide, 65536);
}

TEST_F(IniFileTest, NumbersAreWrittenInTheClassicForm)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.4, " .4"}, {-0.5, "-.5"}, {4, " 4"}, {-1, "-1"}, {0, " 0"}, {176400, " 176400"}, {2.25, " 2.25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatIniNumber(c.value), c.text) << c.value;
        ASSERT_TRUE(ini.writeIniNumber("General", "X", c.value));
        double back = 12345;
        ini.readIniDouble("General", "X", back);
        EXPECT_DOUBLE_EQ(back, c.value) << c.text;
    }
    EXPECT_NE(test::readFile(path).find("X= 2.25\n"), std::string::npos);
}

TEST_F(IniFileTest, DatesAreWrittenWithoutLeadingZeros)
{
    DateParts p;
    p.year = 2016;
    p.month = 10;
    p.day = 31;
    p.hour = 9;
    p.minute = 5;
    const double date = makeDate(p);
    // Month, day, hour and minute are written without padding, so 9:05 shows as "9:5".
    EXPECT_EQ(formatIniDate(date), "2016/10/31 9:5");
    ASSERT_TRUE(ini.writeIniDate("Timer", "Start", date));
    double back = 0;
    ini.readIniDate("Timer", "Start", back);
    EXPECT_DOUBLE_EQ(back, date);

    // Month 13, 29 February in a non-leap year, a word, hour 25 and minute 61 are each rejected,
    // leaving the value at 42.5.
    for (const char* bad : {"2016/13/01 9:05", "2015/2/29", "tomorrow", "25:00", "2016/10/31 9:61"}) {
        fileHolds(std::string("[Timer]\nStart=") + bad + "\n");
        double kept = 42.5;
        ini.readIniDate("Timer", "Start", kept);
        EXPECT_EQ(kept, 42.5) << bad;
    }
    // Dates are day counts from 1899-12-30, so 1900-01-01 is day 2 and 2000-03-01 is day 36586.
    EXPECT_DOUBLE_EQ(dateSerial(1899, 12, 30), 0.0);
    EXPECT_DOUBLE_EQ(dateSerial(1900, 1, 1), 2.0);
    EXPECT_DOUBLE_EQ(dateSerial(2000, 3, 1), 36586.0);
    // An extra 0.4 second splits back to second 0 with the minute still 5, so a small fraction
    // never shows as an extra second.
    const DateParts back2 = splitDate(makeDate(p) + 0.4 / 86400.0);
    EXPECT_EQ(back2.minute, 5);
    EXPECT_EQ(back2.second, 0);
}

TEST_F(IniFileTest, SectionsAndKeysIgnoreCaseAndTheFirstDuplicateWins)
{
    // Comments, CR LF endings, a line without "=", a repeated key and a second General section all
    // coexist. Sections and keys are matched without case, and the first match wins, giving 6.
    fileHolds("; comment\r\n[general]\r\nfastplayrate=6\r\nFastPlayRate=9\r\nno equals sign\r\n"
              "[General]\r\nFastPlayRate=7\r\n");
    std::int16_t rate = 4;
    ini.readIniInt16("GENERAL", "FastPlayRate", rate);
    EXPECT_EQ(rate, 6);
    // The write updates that first key in place, keeping the file's spelling "fastplayrate", and
    // leaves the stray line alone.
    ASSERT_TRUE(ini.writeIniNumber("General", "FASTPLAYRATE", 8));
    ini.readIniInt16("General", "FastPlayRate", rate);
    EXPECT_EQ(rate, 8);
    const std::string text = test::readFile(path);
    EXPECT_NE(text.find("fastplayrate= 8\n"), std::string::npos) << text;  // spelling of the file kept
    EXPECT_NE(text.find("no equals sign"), std::string::npos);
}

TEST_F(IniFileTest, OnlyTheFirst255BytesOfAValueAreSeen)
{
    // Values are cut to 255 bytes without splitting a character. 100 three-byte characters keep 85
    // of them, exactly 255 bytes. With "a" in front, 1 + 85×3 = 256 would overflow, so only 84
    // characters (252 bytes) are kept.
    const std::string longValue(300, 'x');
    ASSERT_TRUE(ini.setValue("General", "Long", longValue));
    EXPECT_EQ(ini.getValue("General", "Long")->size(), 255u);

    std::string japanese;
    for (int i = 0; i < 100; ++i) {
        japanese += "曲";  // 3 bytes each in UTF-8
    }
    ASSERT_TRUE(ini.setValue("General", "Long", japanese));
    EXPECT_EQ(*ini.getValue("General", "Long"), japanese.substr(0, 255));
    ASSERT_TRUE(ini.setValue("General", "Long", "a" + japanese));
    EXPECT_EQ(*ini.getValue("General", "Long"), "a" + japanese.substr(0, 252));
}

TEST_F(IniFileTest, DamagedFilesReadAsMissingKeys)
{
    // Binary bytes, an unclosed section header, a key with no "=", an empty key name and a single
    // 100000-byte line must each leave the value at its default.
    const std::string damaged[] = {
        std::string("\0\0\0\xff\xfe[General\0]\nUseRepeat", 24),
        "[General",
        "[General]\nFastPlayRate",
        "[General]\n=5\n",
        std::string(100000, 'x'),
    };
    for (const auto& bytes : damaged) {
        fileHolds(bytes);
        std::int16_t rate = 4;
        ini.readIniInt16("General", "FastPlayRate", rate);
        EXPECT_EQ(rate, 4);
    }
    // Missing file, and a folder where the file should be.
    std::filesystem::remove(path);
    std::int16_t rate = 4;
    ini.readIniInt16("General", "FastPlayRate", rate);
    EXPECT_EQ(rate, 4);
    IniFile folder(dir.path());
    folder.readIniInt16("General", "FastPlayRate", rate);
    EXPECT_EQ(rate, 4);
}

TEST_F(IniFileTest, Cp932FilesFromOlderSystemsAreRead)
{
    // A file stored in CP932 is decoded, so the label comes back as UTF-8 text.
    fileHolds(toAnsi("[General]\nAutoNameLabel=ラジオ\n"));
    std::string label = "無題";
    ini.readIniString("General", "AutoNameLabel", label);
    EXPECT_EQ(label, "ラジオ");
}

TEST_F(IniFileTest, AFailedWriteLeavesTheSavedFileWhole)
{
    ASSERT_TRUE(ini.writeIniNumber("General", "FastPlayRate", 6));
    const std::string before = test::readFile(path);
    // A read-only folder refuses the temporary file; root ignores modes, so
    // take away the folder itself by making it a file's child.
    IniFile broken(dir.file("Tavisto.ini/inner.ini"));
    EXPECT_FALSE(broken.writeIniNumber("General", "FastPlayRate", 7));
    EXPECT_EQ(test::readFile(path), before);
    // No temporary files are left behind.
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(IniFileTest, ABatchReplacesTheFileOnceAndSeesItsOwnWrites)
{
    ASSERT_TRUE(ini.writeIniNumber("General", "A", 1));
    struct stat before{};
    ::stat(path.c_str(), &before);
    {
        // While the batch is open, writes are kept in memory and reads see them. The unchanged
        // inode shows that the file has not yet been replaced; commit writes it once.
        IniFile::Batch batch(ini);
        ini.writeIniNumber("General", "A", 2);
        ini.writeIniString("MP3", "B", "x");
        std::int16_t a = 0;
        ini.readIniInt16("General", "A", a);
        EXPECT_EQ(a, 2);
        struct stat during{};
        ::stat(path.c_str(), &during);
        EXPECT_EQ(during.st_ino, before.st_ino);  // nothing written yet
        EXPECT_TRUE(batch.commit());
    }
    // A separate object reads from disk, so it sees only what the commit wrote, the string's
    // "IsBlank" companion included.
    IniFile other(path);
    std::int16_t a = 0;
    other.readIniInt16("General", "A", a);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(other.getValue("MP3", "B"), "x");
    EXPECT_EQ(other.getValue("MP3", "BIsBlank"), "False");
}

TEST_F(IniFileTest, NewKeysJoinTheirSectionAndKeepOtherLines)
{
    // A new key goes at the end of its section, before the blank line. A new section is appended
    // after a blank line, and removeSection drops a section's header, keys and following blank
    // line.
    fileHolds("[General]\nA=1\n\n[MP3]\nMP3VBR=3\n");
    ASSERT_TRUE(ini.setValue("General", "B", "2"));
    ASSERT_TRUE(ini.setValue("Timer", "C", "3"));
    EXPECT_EQ(test::readFile(path), "[General]\nA=1\nB=2\n\n[MP3]\nMP3VBR=3\n\n[Timer]\nC=3\n");
    ASSERT_TRUE(ini.removeSection("MP3"));
    EXPECT_EQ(test::readFile(path), "[General]\nA=1\nB=2\n\n[Timer]\nC=3\n");
}

}  // namespace
}  // namespace tavisto
