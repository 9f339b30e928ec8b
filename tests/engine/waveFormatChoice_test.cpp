/*
 * Checks the format arithmetic: completeWaveFormat derives block alignment and bytes per second
 * from tag, channels, rate and bits, getFormatText names the result, and setWaveFormat changes a
 * format in part. In the names, kHz is the rate over 1000 cut down (44100 gives 44), while KB/s is
 * bytes per second over 1024 rounded to nearest (48082 gives 47).
 */
#include "engine/waveFormatChoice.h"

#include <gtest/gtest.h>

namespace tavisto {
namespace {

struct FormatCase {
    std::int16_t tag;
    std::int16_t channels;
    std::int32_t rate;
    std::int16_t bits;
    std::int16_t blockAlign;
    std::int32_t bytesPerSecond;
    const char* text;
};

TEST(WaveFormatChoice, CompletesTheDependentFieldsAndNamesTheFormat)
{
    // ADPCM rows fit samples per block = (blockAlign − 4·channels)·8/(4·channels) + 1 and bytes
    // per second = rate·blockAlign/samplesPerBlock cut down: mono 256 gives 505, and 44100·256/505
    // gives 22355.
    const FormatCase cases[] = {
        {WAVE_FORMAT_PCM, 2, 44100, 16, 4, 176400, "PCM, ステレオ, 44kHz, 16ビット, 172KB/s"},
        {WAVE_FORMAT_PCM, 1, 11025, 8, 1, 11025, "PCM, モノラル, 11kHz, 8ビット, 11KB/s"},
        {WAVE_FORMAT_PCM, 1, 8000, 16, 2, 16000, "PCM, モノラル, 8kHz, 16ビット, 16KB/s"},
        {WAVE_FORMAT_IMA_ADPCM, 1, 44100, 16, 256, 22355, "ADPCM, モノラル, 44kHz, 22KB/s"},
        {WAVE_FORMAT_IMA_ADPCM, 2, 22050, 16, 512, 22355, "ADPCM, ステレオ, 22kHz, 22KB/s"},
        {WAVE_FORMAT_IMA_ADPCM, 2, 44100, 16, 512, 44711, "ADPCM, ステレオ, 44kHz, 44KB/s"},
        {WAVE_FORMAT_IMA_ADPCM, 2, 48000, 16, 4096, 48082, "ADPCM, ステレオ, 48kHz, 47KB/s"},
    };
    for (const FormatCase& c : cases) {
        WaveFormat f;
        f.wFormatTag = c.tag;
        f.nChannels = c.channels;
        f.nSamplesPerSec = c.rate;
        f.wBitsPerSample = c.bits;
        completeWaveFormat(f);
        EXPECT_EQ(f.nBlockAlign, c.blockAlign) << c.text;
        EXPECT_EQ(f.nAvgBytesPerSec, c.bytesPerSecond) << c.text;
        EXPECT_EQ(getFormatText(f), c.text);
    }
}

TEST(WaveFormatChoice, APartialChangeKeepsTheRestAndLeavesAdpcmBits)
{
    WaveFormat f;
    setWaveFormat(f, 22050, 1, 0, WAVE_FORMAT_IMA_ADPCM);
    EXPECT_EQ(f.wBitsPerSample, 4);
    EXPECT_EQ(f.wSamplesPerBlock, 505);
    EXPECT_EQ(f.cbSize, 2);
    // A zero rate keeps 22050, and 44100 B/s shows one 16-bit channel kept.
    setWaveFormat(f, 0, 0, 0, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.wBitsPerSample, 16);
    EXPECT_EQ(f.nSamplesPerSec, 22050);
    EXPECT_EQ(f.nAvgBytesPerSec, 44100);
    EXPECT_EQ(f.cbSize, 0);
}

}  // namespace
}  // namespace tavisto
