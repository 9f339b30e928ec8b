#include "engine/softwareVolume.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tavisto {
namespace {

WaveFormat pcm(int channels, int bits)
{
    WaveFormat f;
    f.nChannels = static_cast<std::int16_t>(channels);
    f.wBitsPerSample = static_cast<std::int16_t>(bits);
    f.nBlockAlign = static_cast<std::int16_t>(channels * bits / 8);
    return f;
}

TEST(DoVolume, ScalesWholeFramesOfPcmOnly)
{
    // -6 dB is a gain of 0.501: 10000 becomes 5011.9 + 0.5, truncated.
    std::vector<std::int16_t> s16 = {10000, -10000, 20000, 1};
    doVolume(pcm(2, 16), s16.data(), 8, -6);
    EXPECT_EQ(s16, std::vector<std::int16_t>({5012, -5012, 10024, 1}));

    std::vector<std::int16_t> m16 = {10000, 10000, 10000};
    doVolume(pcm(1, 16), m16.data(), 6, 6);
    EXPECT_EQ(m16, std::vector<std::int16_t>({19953, 19953, 19953}));

    std::vector<std::uint8_t> s8 = {255, 0, 128, 200};
    doVolume(pcm(2, 8), s8.data(), 4, -6);
    EXPECT_EQ(s8, std::vector<std::uint8_t>({191, 63, 128, 164}));

    WaveFormat ima = pcm(2, 4);
    ima.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
    ima.nBlockAlign = 2048;
    std::vector<std::uint8_t> adpcm(2048, 0x77);
    doVolume(ima, adpcm.data(), 2048, -20);
    EXPECT_EQ(adpcm, std::vector<std::uint8_t>(2048, 0x77));
}

// A trailing partial frame is not a whole sample pair: nothing past the last
// whole frame is written (the sanitizer run catches a write past the buffer).
TEST(DoVolume, LeavesATrailingPartialFrameAlone)
{
    std::vector<unsigned char> b(7);
    const std::int16_t frame[2] = {10000, -10000};
    std::memcpy(b.data(), frame, 4);
    b[4] = 0x10;
    b[5] = 0x27;
    b[6] = 0x55;
    doVolume(pcm(2, 16), b.data(), 7, -6);
    std::int16_t out[2];
    std::memcpy(out, b.data(), 4);
    EXPECT_EQ(out[0], 5012);
    EXPECT_EQ(out[1], -5012);
    EXPECT_EQ(b[4], 0x10);
    EXPECT_EQ(b[5], 0x27);
    EXPECT_EQ(b[6], 0x55);

    std::vector<unsigned char> empty;
    doVolume(pcm(2, 16), empty.data(), 0, -6);
    doVolume(pcm(1, 16), b.data(), 1, -6);
    EXPECT_EQ(b[0], 0x94);  // 5012 = 0x1394: low byte unchanged by the one-byte call
}

}  // namespace
}  // namespace tavisto
