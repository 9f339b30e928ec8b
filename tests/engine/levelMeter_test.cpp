/*
 * Tests level measurement and the meter built on it. calcLevel turns a buffer of 8- or 16-bit PCM
 * or IMA ADPCM into a reading: an over flag, left, right and overall levels, and a blank flag
 * measured against a dB threshold. LevelMeter runs successive readings through peak hold, over
 * hold and automatic level lowering, then describes the result as spoken Japanese text. Settings
 * are read on each feed, so changing a flag between feeds takes effect on the next buffer. The
 * helpers build formats and byte buffers so that each case states its input directly.
 */
#include "engine/levelMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace tavisto {
namespace {

// Only the channels and bits are set; the sample rate and every other field keep WaveFormat's
// defaults.
WaveFormat pcm(int channels, int bits)
{
    WaveFormat f;
    f.nChannels = static_cast<std::int16_t>(channels);
    f.wBitsPerSample = static_cast<std::int16_t>(bits);
    // For example, 2 channels of 16 bits give 4-byte frames.
    f.nBlockAlign = static_cast<std::int16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

// 256 bytes per channel holding 505 samples, the same layout as the codec test's smallest blocks.
WaveFormat adpcm(int channels)
{
    WaveFormat f;
    f.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
    f.nChannels = static_cast<std::int16_t>(channels);
    f.wBitsPerSample = 4;
    f.nBlockAlign = static_cast<std::int16_t>(256 * channels);
    // cbSize 2 counts the extra wSamplesPerBlock field that follows the base format.
    f.cbSize = 2;
    f.wSamplesPerBlock = 505;
    return f;
}

// Copies the samples in the host's byte order.
std::vector<unsigned char> bytesOf(const std::vector<std::int16_t>& samples)
{
    std::vector<unsigned char> b(samples.size() * 2);
    std::memcpy(b.data(), samples.data(), b.size());
    return b;
}

// Blocks of the format with the given step index in each (20 less on the right).
std::vector<unsigned char> adpcmBuffer(const WaveFormat& f, const std::vector<int>& indexes)
{
    // 0x33 fills the sample nibbles; only the step index byte of each channel header is set, byte
    // 2 for the first channel and byte 6 for the second.
    std::vector<unsigned char> b(indexes.size() * f.nBlockAlign, 0x33);
    for (size_t i = 0; i < indexes.size(); ++i) {
        b[i * f.nBlockAlign + 2] = static_cast<unsigned char>(indexes[i]);
        if (f.nChannels == 2) {
            // The second channel's index is 20 lower; for example, 50 gives 30.
            b[i * f.nBlockAlign + 6] = static_cast<unsigned char>(indexes[i] - 20);
        }
    }
    return b;
}

struct LevelCase {
    const char* what;
    WaveFormat format;
    std::vector<unsigned char> buffer;
    bool over;
    // Levels are peak-to-peak swings; for 8-bit formats the swing is multiplied by 256.
    double levelL, levelR, level;
};

TEST(CalcLevel, OverThresholdsAndLevelsPerFormat)
{
    const WaveFormat s16 = pcm(2, 16), m16 = pcm(1, 16), s8 = pcm(2, 8), m8 = pcm(1, 8);
    // For 16 bits, over starts at 32765 or -32766. For 8 bits, over means touching 0 or 255. The
    // level is the maximum minus the minimum, and the leading zero frame counts, so {-100, 300} on
    // the left gives 400. For ADPCM, the highest step index sets the level, and the expected
    // values fit 10^(index / 20 + 1.5): index 50 gives 10000, 30 gives 1000, and 88 gives 10^5.9.
    const LevelCase cases[] = {
        {"s16 left 32765", s16, bytesOf({0, 0, 32765, 0}), true, 32765, 0, 32765},
        {"s16 left 32764", s16, bytesOf({0, 0, 32764, 0}), false, 32764, 0, 32764},
        {"s16 right 32765", s16, bytesOf({0, 0, 0, 32765}), true, 0, 32765, 32765},
        {"s16 left -32766", s16, bytesOf({0, 0, -32766, 0}), true, 32766, 0, 32766},
        {"s16 right -32766", s16, bytesOf({0, 0, 0, -32766}), true, 0, 32766, 32766},
        {"s16 right -32765", s16, bytesOf({0, 0, 0, -32765}), false, 0, 32765, 32765},
        {"s16 peak to peak", s16, bytesOf({-100, 5, 300, -5}), false, 400, 10, 400},
        {"s16 full swing", s16, bytesOf({-32768, 0, 32767, 0}), true, 65535, 0, 65535},
        {"m16 32765", m16, bytesOf({0, 32765}), true, 0, 0, 32765},
        {"m16 32764", m16, bytesOf({0, 32764}), false, 0, 0, 32764},
        {"m16 -32766", m16, bytesOf({0, -32766}), true, 0, 0, 32766},
        {"m16 -32765", m16, bytesOf({0, -32765}), false, 0, 0, 32765},
        {"s8 left touches 0", s8, {128, 128, 0, 128}, true, 128 * 256, 0, 128 * 256},
        {"s8 right touches 255", s8, {128, 128, 128, 255}, true, 0, 127 * 256, 127 * 256},
        {"s8 inside", s8, {1, 254, 128, 128}, false, 127 * 256, 126 * 256, 127 * 256},
        {"m8 touches 0", m8, {0, 128}, true, 0, 0, 128 * 256},
        {"m8 touches 255", m8, {255, 128}, true, 0, 0, 127 * 256},
        {"m8 inside", m8, {1, 254}, false, 0, 0, 253 * 256},
        {"adpcm mono index 50", adpcm(1), adpcmBuffer(adpcm(1), {20, 50, 7}), false, 0, 0, 10000},
        {"adpcm stereo 50 and 30", adpcm(2), adpcmBuffer(adpcm(2), {50, 12}), false, 10000, 1000, 10000},
        {"adpcm loudest is never over", adpcm(2), adpcmBuffer(adpcm(2), {88, 88}), false, std::pow(10.0, 5.9),
         std::pow(10.0, 4.9), std::pow(10.0, 5.9)},
    };
    for (const auto& c : cases) {
        // The -50 dB threshold only decides blank, which this test does not check.
        const LevelReading r =
            calcLevel(c.format, -50, c.buffer.data(), static_cast<std::int32_t>(c.buffer.size()));
        EXPECT_EQ(r.over, c.over) << c.what;
        EXPECT_DOUBLE_EQ(r.levelL, c.levelL) << c.what;
        EXPECT_DOUBLE_EQ(r.levelR, c.levelR) << c.what;
        EXPECT_DOUBLE_EQ(r.level, c.level) << c.what;
    }
}

TEST(CalcLevel, BlankBelowTheThreshold)
{
    // -50 dB of 65536 is 207.2: a swing of 207 is blank, 208 is not.
    const WaveFormat m16 = pcm(1, 16);
    const struct {
        std::int16_t threshold;
        std::int16_t swing;
        bool blank;
    } cases[] = {{-50, 0, true}, {-50, 207, true}, {-50, 208, false}, {-20, 6553, true}, {-20, 6554, false}};
    for (const auto& c : cases) {
        // Six bytes are three mono frames, 0, swing and 0, so the swing equals the given value.
        const auto b = bytesOf({0, c.swing, 0});
        EXPECT_EQ(calcLevel(m16, c.threshold, b.data(), 6).blank, c.blank) << c.threshold << " dB, " << c.swing;
    }
}

// The kernels read a first frame whatever the count: a buffer without a
// whole frame must not reach them (the sanitizer run catches a read past it).
TEST(CalcLevel, BuffersWithoutAWholeFrameReadAsSilence)
{
    const struct {
        WaveFormat format;
        std::int32_t bytes;
    } cases[] = {{pcm(2, 16), 0}, {pcm(2, 16), 3}, {pcm(1, 16), 1}, {pcm(2, 8), 1}, {adpcm(2), 511}, {adpcm(1), -4}};
    for (const auto& c : cases) {
        // A negative count allocates nothing, and the buffer is passed as null.
        std::vector<unsigned char> partial(static_cast<size_t>(c.bytes > 0 ? c.bytes : 0), 0);
        const LevelReading r = calcLevel(c.format, -50, partial.empty() ? nullptr : partial.data(), c.bytes);
        EXPECT_FALSE(r.over);
        EXPECT_EQ(r.level, 0.0);
        EXPECT_TRUE(r.blank);
    }
    // A trailing partial frame is left out of the measurement.
    const auto b = bytesOf({0, 0, 30000, 30000});
    // 7 bytes hold one whole frame of zeros; only 3 bytes of the 30000 frame remain, so that frame
    // is dropped and the level stays 0.
    EXPECT_EQ(calcLevel(pcm(2, 16), -50, b.data(), 7).level, 0.0);
}

class LevelMeterTest : public ::testing::Test {
protected:
    void feed(LevelMeter& m, std::vector<std::int16_t> samples, const WaveFormat& f)
    {
        const auto b = bytesOf(samples);
        // Keeps the whole update so tests can check both the reading and lowerRecLevel.
        last = m.updateLevelDisplay(f, b.data(), static_cast<std::int32_t>(b.size()));
    }

    Settings settings;
    WaveFormat stereo = pcm(2, 16);
    WaveFormat mono = pcm(1, 16);
    LevelUpdate last;
};

TEST_F(LevelMeterTest, SilentBufferIsBlankAndSpokenAsSilence)
{
    settings.recPeakHold = true;
    LevelMeter m(settings, recMeter);
    // Every sample is -7, so the swing is 0 and the level is 0 even though no sample is 0.
    feed(m, {-7, -7, -7, -7}, mono);
    EXPECT_EQ(last.reading.level, 0.0);
    EXPECT_TRUE(m.display().blankLamp);
    EXPECT_FALSE(m.display().overLamp);
    EXPECT_EQ(m.getLevelText(mono), " ピークレベル 無音");
}

TEST_F(LevelMeterTest, OverLampFollowsTheBufferUnlessHeld)
{
    LevelMeter m(settings, playMeter);
    // 32767 is over; with default settings the lamp follows each buffer.
    feed(m, {0, 0, 32767, 0}, stereo);
    EXPECT_TRUE(m.display().overLamp);
    feed(m, {0, 0, 100, 0}, stereo);
    EXPECT_FALSE(m.display().overLamp);
    // With nothing held, the text is empty.
    EXPECT_EQ(m.getLevelText(stereo), "");

    // Turned on after the meter was built; it applies from the next buffer.
    settings.playOverHold = true;
    feed(m, {0, 0, 32767, 0}, stereo);
    feed(m, {0, 0, 100, 0}, stereo);
    EXPECT_TRUE(m.display().overLamp);
    EXPECT_EQ(m.getLevelText(stereo), " レベルオーバー");

    m.clearHeldOver();  // the over label was clicked
    EXPECT_FALSE(m.display().overLamp);
    feed(m, {0, 0, 100, 0}, stereo);
    EXPECT_FALSE(m.display().overLamp);
    EXPECT_EQ(m.getLevelText(stereo), "");
}

TEST_F(LevelMeterTest, HeldPeaksRiseAndAreMarkedWhenTheLevelFalls)
{
    settings.playPeakHold = true;
    LevelMeter m(settings, playMeter);
    // 6554 is -20 dB of 65536, and 3277 is 20·log10(0.05), about -26 dB.
    feed(m, {0, 0, 6554, 3277}, stereo);  // -20 dB left, -26 dB right
    // The first buffer is its own peak, so no separate mark is drawn yet.
    EXPECT_FALSE(m.display().bars[0].peakMarkShown);
    feed(m, {0, 0, 100, 200}, stereo);
    EXPECT_EQ(m.heldLeft(), 6554);
    EXPECT_EQ(m.heldRight(), 3277);
    // The mark appears once the bar falls below its held peak.
    EXPECT_TRUE(m.display().bars[0].peakMarkShown);
    EXPECT_EQ(m.display().bars[0].peakMark, 6554);
    EXPECT_EQ(m.display().bars[0].level, 100);
    EXPECT_EQ(m.display().bars[1].level, 200);
    // The text names the held peaks, right before left.
    EXPECT_EQ(m.getLevelText(stereo), " ピークレベル右 -26デシベル 左 -20デシベル");

    settings.playOverHold = true;
    // The full swing raises the left held peak to 65535, which reads as 0 dB, and the held over
    // adds its phrase.
    feed(m, {-32768, 0, 32767, 0}, stereo);
    EXPECT_EQ(m.getLevelText(stereo), " ピークレベル右 -26デシベル 左 0デシベル レベルオーバー");

    m.clearHeldPeaks();  // the meter was clicked
    EXPECT_FALSE(m.display().shown);
    // Only the peaks were cleared, so they read as silence while the held over remains.
    EXPECT_EQ(m.getLevelText(stereo), " ピークレベル右 無音 左 無音 レベルオーバー");
}

TEST_F(LevelMeterTest, PeakHoldOffAndOnStartsFromZero)
{
    settings.recPeakHold = true;
    LevelMeter rec(settings, recMeter);
    // A second record meter stands for another window's meter; the all-meters setter must reach it
    // too.
    LevelMeter recOfOtherWindow(settings, recMeter);
    LevelMeter play(settings, playMeter);
    // Set after play was built, yet play still holds its 5000 peak, because settings are read at
    // feed time.
    settings.playPeakHold = true;
    for (LevelMeter* m : {&rec, &recOfOtherWindow, &play}) {
        feed(*m, {0, 5000}, mono);
    }
    const std::vector<LevelMeter*> all = {&rec, &play, &recOfOtherWindow};

    // Only record meters lose their held peaks; the play meter in the same list keeps its peak.
    setPeakHoldAll(settings, recMeter, false, all);
    EXPECT_FALSE(settings.recPeakHold);
    EXPECT_EQ(rec.heldMono(), 0);
    EXPECT_EQ(recOfOtherWindow.heldMono(), 0);
    EXPECT_EQ(play.heldMono(), 5000);  // the other meter keeps its peaks
    feed(rec, {0, 3000}, mono);
    EXPECT_EQ(rec.heldMono(), 0);  // nothing is held while off

    setPeakHoldAll(settings, recMeter, true, all);
    feed(rec, {0, 1000}, mono);
    EXPECT_EQ(rec.heldMono(), 1000);
}

TEST_F(LevelMeterTest, OverHoldOffForgetsTheHeldOver)
{
    settings.recOverHold = true;
    LevelMeter rec(settings, recMeter);
    feed(rec, {32767}, mono);
    feed(rec, {0}, mono);
    ASSERT_TRUE(rec.overHeld());
    // Turning over hold off drops the held over at once, without waiting for another buffer.
    setOverHoldAll(settings, recMeter, false, {&rec});
    EXPECT_FALSE(settings.recOverHold);
    EXPECT_FALSE(rec.overHeld());
    EXPECT_FALSE(rec.display().overLamp);
}

TEST_F(LevelMeterTest, AutomaticLevelStepsDownOnEverySecondOverBuffer)
{
    settings.useAutoLevel = true;
    LevelMeter rec(settings, recMeter);
    LevelMeter play(settings, playMeter);
    std::vector<bool> steps;
    // The over buffers are the 1st, 3rd, 4th and 5th. The record meter lowers on the first and
    // third of them, buffers 1 and 4, and the quiet buffer in between does not change that count.
    for (auto samples : std::vector<std::vector<std::int16_t>>{{32767}, {0}, {32767}, {-32768}, {32767}}) {
        feed(rec, samples, mono);
        steps.push_back(last.lowerRecLevel);
        feed(play, samples, mono);
        // The play meter never asks to lower the recording level.
        EXPECT_FALSE(last.lowerRecLevel);
    }
    EXPECT_EQ(steps, std::vector<bool>({true, false, false, true, false}));

    // After waveInStarted, the next over buffer asks to lower the level.
    rec.waveInStarted();
    feed(rec, {32767}, mono);
    EXPECT_TRUE(last.lowerRecLevel);

    settings.useAutoLevel = false;
    feed(rec, {32767}, mono);
    EXPECT_FALSE(last.lowerRecLevel);
}

TEST(PeakDecibelText, WholeDecibelsBelowFullScale)
{
    const struct {
        double peak;
        const char* text;
    } cases[] = {
        {0, "無音"},           {-1, "無音"},           {65536, "0デシベル"},  {65535, "0デシベル"},
        {6553.6, "-20デシベル"}, {207, "-50デシベル"}, {1, "-96デシベル"},
        {65536 * 0.5, "-6デシベル"},  // -6.02
    };
    // Peaks read as whole decibels below 65536: 6553.6 is -20, 32768 is -6.02 and reads -6, and 1
    // is about -96.3 and reads -96. Zero or less reads as silence.
    for (const auto& c : cases) {
        EXPECT_EQ(peakDecibelText(c.peak), c.text) << c.peak;
    }
}

}  // namespace
}  // namespace tavisto
