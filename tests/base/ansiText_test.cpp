#include "base/ansiText.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

TEST(AnsiText, RoundTripsJapaneseThroughCp932)
{
    const std::string text = "無題001 テスト ｶﾀｶﾅ abc";
    const std::string ansi = toAnsi(text);
    // 無題 2+2, 001 3, blank, テスト 3*2, blank, half-width katakana 1 each, blank, abc.
    EXPECT_EQ(ansi.size(), 4u + 3 + 1 + 6 + 1 + 4 + 1 + 3);
    EXPECT_EQ(ansiByteLength(text), ansi.size());
    EXPECT_EQ(fromAnsi(ansi), text);
}

TEST(AnsiText, CharactersCp932CannotHoldBecomeQuestionMarks)
{
    // An emoji, a Korean syllable and a stray continuation byte.
    const std::string text = "a\xF0\x9F\x8E\xB5\xEA\xB0\x80\x80z";
    EXPECT_EQ(toAnsi(text), "a???z");
    EXPECT_EQ(ansiByteLength(text), 5u);
}

TEST(AnsiText, PrefixNeverSplitsADoubleByteCharacter)
{
    EXPECT_EQ(ansiBytePrefix("aあい", 2), "a");
    EXPECT_EQ(ansiBytePrefix("aあい", 3), "aあ");
    EXPECT_EQ(ansiBytePrefix("aあい", 0), "");
    EXPECT_EQ(ansiBytePrefix("abc", 10), "abc");
}

TEST(AnsiText, BrokenCp932BytesDecodeToQuestionMarks)
{
    // A lead byte at the very end and an undefined pair.
    EXPECT_EQ(fromAnsi("ab\x82"), "ab?");
    EXPECT_EQ(fromAnsi(std::string("\x85\x40x")), "?x");
}

TEST(AnsiText, TextFilesAreUtf8WithCp932Fallback)
{
    EXPECT_EQ(decodeTextFile("\xEF\xBB\xBF" "曲"), "曲");
    EXPECT_EQ(decodeTextFile("曲"), "曲");
    EXPECT_EQ(decodeTextFile(toAnsi("曲名")), "曲名");
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));      // overlong "/"
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));  // surrogate
    EXPECT_TRUE(isValidUtf8("ascii and 日本語"));
}

}  // namespace
}  // namespace tavisto
