#include "base/lib.h"

#include "support/recordingMessagePort.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tavisto {
namespace {

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

TEST(Lib, CutToAnsiBytesCountsDoubleByteCharactersAsTwo)
{
    const std::string fifty = repeat("曲", 50);
    EXPECT_EQ(cutToAnsiBytes(fifty, 80), repeat("曲", 40));
    EXPECT_EQ(cutToAnsiBytes(fifty, 79), repeat("曲", 39));
    EXPECT_EQ(cutToAnsiBytes("a" + fifty, 80), "a" + repeat("曲", 39));
    EXPECT_EQ(cutToAnsiBytes(repeat("ｱ", 90), 80), repeat("ｱ", 80));  // half-width kana: one byte each
}

TEST(Lib, PadAndCutAtNul)
{
    const std::string padded = padWithNul("Tavisto", 16);
    ASSERT_EQ(padded.size(), 16u);
    EXPECT_EQ(padded.substr(0, 7), "Tavisto");
    EXPECT_EQ(padded.substr(7), std::string(9, '\0'));
    EXPECT_EQ(padWithNul("abcdef", 4), "abcd");
    EXPECT_EQ(cutAtNul(padded), "Tavisto");
    EXPECT_EQ(cutAtNul("no nul"), "no nul");
    EXPECT_EQ(cutAtNul(std::string("\0x", 2)), "");
}

TEST(Lib, TrimTrailingBreaksTakesBreaksThenBlanks)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"abc \r\n", "abc"},    // a blank before the final break goes
        {"abc\r\n ", "abc\r\n"}, // a break before the final blank stays
        {"abc\n\n\r", "abc"},
        {"abc   ", "abc"},
        {"  ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimTrailingBreaks(c.in), c.out) << '"' << c.in << '"';
    }
}

// C1 controls (U+0080 to U+009F, 8-bit CSI among them) drive terminals as
// C0 ones do; letters around them, U+00A0 and Japanese text stay.
TEST(Lib, ControlCharactersBecomeBlanks)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"a\tb\nc\rd", "a b c d"},
        {"\x1b[31mRed\x07", " [31mRed "},
        {"x\x7fy", "x y"},
        {"\xc2\x9b" "2J\xc2\x85", " 2J "},
        {"\xc2\xa0序曲\xc3\xa9", "\xc2\xa0序曲\xc3\xa9"},
        {std::string("a\0b", 3), "a b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replaceControlCharacters(c.in), c.out) << c.in;
    }
}

TEST(Lib, NumberTexts)
{
    EXPECT_EQ(formatNo3(1), "001");
    EXPECT_EQ(formatNo3(99), "099");
    EXPECT_EQ(formatNo3(1000), "1000");
    EXPECT_EQ(formatPowerOfTwo(9), "512");
    EXPECT_EQ(formatPowerOfTwo(10), "1K");
    EXPECT_EQ(formatPowerOfTwo(15), "32K");
    EXPECT_EQ(formatPowerOfTwo(20), "1M");
    EXPECT_EQ(formatPowerOfTwo(30), "1024M");
    EXPECT_EQ(fourCCText(0x46464952u), "RIFF");
}

TEST(Lib, GetPathRootOfEachPathKind)
{
    EXPECT_EQ(getPathRoot("C:\\music\\a.tap"), "C:\\");
    EXPECT_EQ(getPathRoot("\\\\server\\share\\music\\a.tap"), "\\\\server\\share");
    EXPECT_EQ(getPathRoot("\\\\server\\share"), "\\\\server");
    EXPECT_EQ(getPathRoot("\\\\server"), "\\\\s");
    EXPECT_EQ(getPathRoot("/home/user/a.tap"), "/");
    EXPECT_TRUE(isDriveRoot("/"));
    EXPECT_TRUE(isDriveRoot("D:\\"));
    EXPECT_FALSE(isDriveRoot("D:\\x"));
}

TEST(Lib, FileChecksAndDeletion)
{
    test::TempDir dir;
    const std::string file = dir.file("a.tap");
    test::writeFile(file, "x");
    EXPECT_TRUE(fileExists(file));
    EXPECT_TRUE(fileExists("/"));
    EXPECT_FALSE(fileExists(dir.file("missing")));
    EXPECT_FALSE(isReadOnlyFile(file));
    ::chmod(file.c_str(), 0444);
    EXPECT_TRUE(isReadOnlyFile(file));
    EXPECT_FALSE(isReadOnlyFile(dir.file("missing")));

    test::RecordingMessagePort port;
    EXPECT_TRUE(deleteFile(file, port));
    EXPECT_FALSE(fileExists(file));
    EXPECT_TRUE(port.shown.empty());
    EXPECT_FALSE(deleteFile(file, port));
    ASSERT_EQ(port.shown.size(), 1u);
    EXPECT_EQ(port.shown[0].text.rfind("DeleteFileでエラー。GetLastError()=2 ", 0), 0u) << port.shown[0].text;
}

TEST(Lib, DocumentsFolderFollowsUserDirs)
{
    test::TempDir dir;
    const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", dir.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.file("cfg").c_str(), 1);
    EXPECT_EQ(getMyDocumentsFolder(), dir.file("Documents"));
    ASSERT_TRUE(makeFolders(dir.file("cfg")));
    test::writeFile(dir.file("cfg/user-dirs.dirs"), "# xdg\nXDG_DOCUMENTS_DIR=\"$HOME/文書\"\n");
    EXPECT_EQ(getMyDocumentsFolder(), dir.file("文書"));
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
}  // namespace tavisto
