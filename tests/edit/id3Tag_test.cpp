/*
 * Checks the bytes buildId3Tag writes: a 10-byte ID3 version 3 header, a TRCK frame with the track
 * text, a TIT2 frame with the title, then zero padding. Titles outside ASCII are written as
 * UTF-16, and long ones are cut so the frame size fits one byte. Also checks how a title is taken
 * from a path and which MP3 bit rate is picked for a sample rate.
 */
#include "edit/id3Tag.h"

#include "edit/mp3BitRates.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

std::string bytes(std::initializer_list<int> v)
{
    std::string s;
    for (int b : v) {
        s.push_back(static_cast<char>(b));
    }
    return s;
}

TEST(Id3Tag, TheLayoutAndItsSizeFollowTheTrackText)
{
    struct Case {
        const char* track;
        std::size_t size;
    };
    // Each extra track character adds one byte to the tag.
    for (const Case c : {Case{"7", 4118}, Case{"12", 4119}, Case{"123", 4120}}) {
        SCOPED_TRACE(c.track);
        const std::string l(c.track);
        const std::string tag = buildId3Tag(l, "Song");
        ASSERT_EQ(tag.size(), c.size);
        // Size bytes hold 7 bits each: 0x20 × 128 + 12 = 4108 for a one-character track, and the
        // 10-byte header makes 4118.
        EXPECT_EQ(tag.substr(0, 10), "ID3" + bytes({3, 0, 0, 0, 0, 0x20, static_cast<int>(l.size() + 11)}));
        // The frame size counts the encoding byte plus the text.
        EXPECT_EQ(tag.substr(10, 11 + l.size()),
                  "TRCK" + bytes({0, 0, 0, static_cast<int>(l.size() + 1), 0, 0, 0}) + l);
        EXPECT_EQ(tag.substr(21 + l.size(), 15), "TIT2" + bytes({0, 0, 0, 5, 0, 0, 0}) + "Song");
        EXPECT_EQ(tag.find_first_not_of('\0', 36 + l.size()), std::string::npos);
    }
}

TEST(Id3Tag, TitlesOtherThanAsciiAreUtf16WithAByteOrderMark)
{
    const std::string tag = buildId3Tag("1", "ライブ");
    // TIT2 at 22: size 1 + 2 (BOM) + 3 × 2, encoding 1.
    EXPECT_EQ(tag.substr(22, 10), "TIT2" + bytes({0, 0, 0, 9, 0, 0}));
    // Encoding 1, the FF FE mark, then U+30E9, U+30A4 and U+30D6 as little-endian units.
    EXPECT_EQ(tag.substr(32, 9), bytes({1, 0xFF, 0xFE, 0xE9, 0x30, 0xA4, 0x30, 0xD6, 0x30}));
    EXPECT_EQ(tag.size(), 4118u);
}

// The frame's size must fit one byte: long titles are cut, never inside a
// character (an ASCII byte, a UTF-16 unit or a surrogate pair).
TEST(Id3Tag, LongTitlesAreCutAtACharacterWithinTheSizeByte)
{
    struct Case {
        std::string title;
        int frameSize;          // C + 1
        std::string lastBytes;  // the title's last bytes in the tag
    };
    std::string emoji = "あ";
    for (int i = 0; i < 70; ++i) {
        emoji += "😀";  // U+1F600: D83D DE00
    }
    std::string kana;
    for (int i = 0; i < 200; ++i) {
        kana += "あ";
    }
    // Size is the encoding byte plus the text: 1 + 254 = 255, and 1 + 2 + 126 × 2 = 255. For
    // emoji, 1 + 2 + 2 + 62 × 4 = 253, since a 63rd pair would reach 257.
    const Case cases[] = {
        {std::string(300, 'x'), 255, "xx"},
        {kana, 255, bytes({0x42, 0x30})},                          // BOM + 126 units = 254
        {emoji, 253, bytes({0x3D, 0xD8, 0x00, 0xDE})},             // BOM + あ + 62 pairs = 252
    };
    for (const Case& c : cases) {
        const std::string tag = buildId3Tag("1", c.title);
        // For track "1", TIT2 starts at 22, so byte 29 is the low byte of its size and its data
        // runs from 32.
        EXPECT_EQ(static_cast<unsigned char>(tag[29]), c.frameSize);
        const std::size_t end = 33 + static_cast<std::size_t>(c.frameSize) - 1;
        EXPECT_EQ(tag.substr(end - c.lastBytes.size(), c.lastBytes.size()), c.lastBytes);
        EXPECT_EQ(tag[end], '\0');
        EXPECT_EQ(tag.size(), 4118u);
    }
}

TEST(Id3Tag, TheTitleIsTheFileNameWithoutItsExtension)
{
    struct Case {
        const char* path;
        const char* title;
    };
    // The dot in "/a.b" is not taken as an extension.
    for (const Case c : {Case{"/music/Song.mp3", "Song"}, Case{"/music/003 ライブ録音.mp3", "003 ライブ録音"},
                         Case{"/music/曲.mp3", "曲"}, Case{"/a.b/abcd", "abcd"}, Case{"x.mp3", "x"}}) {
        EXPECT_EQ(mp3TitleFromPath(c.path), c.title) << c.path;
    }
}

TEST(Mp3BitRates, TheListFollowsTheRateAndTheNearestEntryIsChosen)
{
    EXPECT_EQ(mp3BitRateList(22050).back(), 160);
    EXPECT_EQ(mp3BitRateList(31999).front(), 8);
    EXPECT_EQ(mp3BitRateList(32000).front(), 32);
    EXPECT_EQ(mp3BitRateList(48000).back(), 320);
    struct Case {
        int rate, wanted, chosen;
    };
    // 0 and 4 go to the lowest entry; 192 at 22050 Hz and 1000 go to the highest. 100, 104 and 176
    // go to the entry below them.
    for (const Case c : {Case{22050, 192, 160}, Case{44100, 100, 96}, Case{44100, 104, 96}, Case{44100, 0, 32},
                         Case{8000, 4, 8}, Case{44100, 176, 160}, Case{44100, 1000, 320}}) {
        EXPECT_EQ(nearestBitRate(mp3BitRateList(c.rate), c.wanted), c.chosen) << c.rate << " " << c.wanted;
    }
}

}  // namespace
}  // namespace tavisto
