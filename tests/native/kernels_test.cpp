/*
 * Checks the native sample kernels against hand-worked cases and against scalar reference rules on
 * random buffers. Small wrappers call each min/max kernel on a copy of the buffer and return its
 * outputs as one list, so a case compares with a single EXPECT_EQ. Random tests use fixed seeds,
 * so a failing buffer comes back on every run, and their lengths straddle the vector block sizes
 * so that block loops and scalar tails are both compared with the reference.
 */
#include "native/kernels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace {

using Values = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;

// Scalar references, written step by step from the rules the kernels keep.

Values refMinMax(const Values& v, int channels)
{
    // Starts both extremes at the first frame and scans the rest; else-if is enough since a value
    // below lo cannot also be above hi. Example, two channels over {1, -1, 5, -9, -3, 4}: left 1,
    // 5, -3 and right -1, -9, 4 give {-3, 5, -9, 4}. The vector must hold at least one frame.
    Values lo(v.begin(), v.begin() + channels);
    Values hi = lo;
    for (size_t i = channels; i < v.size(); ++i) {
        const size_t c = i % channels;
        if (v[i] < lo[c]) {
            lo[c] = v[i];
        } else if (v[i] > hi[c]) {
            hi[c] = v[i];
        }
    }
    Values out;
    for (int c = 0; c < channels; ++c) {
        out.push_back(lo[c]);
        out.push_back(hi[c]);
    }
    return out;
}

Values centred(const Bytes& b)
{
    Values v;
    for (uint8_t u : b) {
        // Unsigned 8-bit samples sit around 128: 0 becomes -128, 128 becomes 0, 255 becomes 127.
        v.push_back(static_cast<int16_t>(u - 128));
    }
    return v;
}

int16_t refScale16(int16_t s, double gain)
{
    const double p = s * gain;
    // Rounds half away from zero by the sample's sign, then clips, then truncates: -3 at gain 0.5
    // gives -1.5 - 0.5 = -2, and 3 at gain -1.0 gives -3 + 0.5, truncated to -2.
    const double r = s >= 0 ? p + 0.5 : p - 0.5;
    if (r >= 32767.0) {
        return 32767;
    }
    if (r <= -32768.0) {
        return -32768;
    }
    return static_cast<int16_t>(std::trunc(r));
}

uint8_t refScale8(uint8_t u, double gain)
{
    // Scales around the centre: u * gain - (gain - 1) * 128 equals 128 + (u - 128) * gain.
    // Truncated, not rounded: 255 at 0.5 gives 127.5 + 64 = 191.5, so 191; any sample at gain 0
    // gives 128.
    const double k = (gain - 1.0) * 128.0;
    const double r = u * gain - k;
    if (r >= 255.0) {
        return 255;
    }
    if (r <= 0.0) {
        return 0;
    }
    return static_cast<uint8_t>(std::trunc(r));
}

double refFadeGain(double start, double end, int32_t i, int32_t n)
{
    // Linear from start towards end over n samples; i stops at n - 1, so end itself is never
    // reached. The product comes before the division, and the tests compare the kernels to this
    // value exactly. With 0 to 1 over 4 samples: 0, 0.25, 0.5, 0.75.
    const double stepped = (end - start) * i;
    return start + stepped / n;
}

// Kernel calls with their results as one list, in the order they are stored.

Values minMaxStereo16(Values buf, int32_t frames)
{
    // Taken by value, so the caller's buffer is never changed; outputs are min and max of the left
    // channel, then of the right.
    int16_t r[4];
    getMinMaxStereoSint16(buf.data(), frames, &r[0], &r[1], &r[2], &r[3]);
    return Values(r, r + 4);
}

Values minMaxMono16(Values buf, int32_t frames)
{
    int16_t r[2];
    getMinMaxMonoSint16(buf.data(), frames, &r[0], &r[1]);
    return Values(r, r + 2);
}

Values minMaxStereo8(Bytes buf, int32_t frames)
{
    int16_t r[4];
    getMinMaxStereoUint8(buf.data(), frames, &r[0], &r[1], &r[2], &r[3]);
    return Values(r, r + 4);
}

Values minMaxMono8(Bytes buf, int32_t frames)
{
    int16_t r[2];
    getMinMaxMonoUint8(buf.data(), frames, &r[0], &r[1]);
    return Values(r, r + 2);
}

TEST(MinMaxKernels, KnownBuffers)
{
    struct Case {
        const char* what;
        std::function<Values()> run;
        Values expected;  // min, max of left (or mono), then of right
    } cases[] = {
        {"stereo16 one frame", [] { return minMaxStereo16({100, -200}, 1); }, {100, 100, -200, -200}},
        {"stereo16 count 0 reads the first frame", [] { return minMaxStereo16({7, -7}, 0); }, {7, 7, -7, -7}},
        {"stereo16 negative count", [] { return minMaxStereo16({7, -7}, -3); }, {7, 7, -7, -7}},
        {"stereo16 channels apart", [] { return minMaxStereo16({1, -1, 5, -9, -3, 4}, 3); }, {-3, 5, -9, 4}},
        {"stereo16 full scale", [] { return minMaxStereo16({-32768, 32767, 32767, -32768}, 2); },
         {-32768, 32767, -32768, 32767}},
        {"mono16", [] { return minMaxMono16({5, -5, 3}, 3); }, {-5, 5}},
        {"mono16 count 0", [] { return minMaxMono16({42}, 0); }, {42, 42}},
        {"stereo8 all zero", [] { return minMaxStereo8({0, 0, 0, 0}, 2); }, {-128, -128, -128, -128}},
        {"stereo8 centred", [] { return minMaxStereo8({128, 255, 0, 129}, 2); }, {-128, 0, 1, 127}},
        {"stereo8 count 0", [] { return minMaxStereo8({128, 130}, 0); }, {0, 0, 2, 2}},
        {"mono8", [] { return minMaxMono8({128, 1, 254}, 3); }, {-127, 126}},
        {"mono8 negative count", [] { return minMaxMono8({0}, -1); }, {-128, -128}},
    };
    // A count of 0 or below reads just the first frame, and 8-bit results are centred: {128, 255,
    // 0, 129} gives left 0, -128 and right 127, 1, so {-128, 0, 1, 127}.
    for (const auto& c : cases) {
        EXPECT_EQ(c.run(), c.expected) << c.what;
    }
}

// Lengths around the lane width of the vector loops, so that the tail, the
// block loop and their hand-over are all reached; extremes are planted first,
// last and in the middle as well as left to chance.
TEST(MinMaxKernels, MatchTheScalarRuleOnRandomBuffers)
{
    // A fixed seed, so each failing buffer is the same on every run.
    std::mt19937 rng(1234);
    const int32_t frameCounts[] = {1, 2, 31, 32, 33, 63, 64, 65, 127, 129, 1000, 4097};
    for (int32_t frames : frameCounts) {
        for (int channels = 1; channels <= 2; ++channels) {
            const size_t n = static_cast<size_t>(frames) * channels;
            for (int trial = 0; trial < 4; ++trial) {
                std::uniform_int_distribution<int> wide(-32768, 32767);
                std::uniform_int_distribution<int> narrow(-1000, 1000);
                Values v(n);
                Bytes b(n);
                for (size_t i = 0; i < n; ++i) {
                    v[i] = static_cast<int16_t>(trial == 0 ? wide(rng) : narrow(rng));
                    // Trial 0 draws over the full range, which the cast wraps into a byte; other
                    // trials stay within 51 to 149 for bytes and -1000 to 1000 for samples, so the
                    // planted value is the only extreme.
                    b[i] = static_cast<uint8_t>(trial == 0 ? wide(rng) : 100 + narrow(rng) % 50);
                }
                const size_t planted[] = {0, n - 1, n / 2};
                if (trial > 0) {
                    const size_t at = planted[trial - 1];
                    // Trial 1 plants the minimum at the first value, trial 2 the maximum at the
                    // last, trial 3 the minimum in the middle.
                    v[at] = trial % 2 ? -32768 : 32767;
                    b[at] = trial % 2 ? 0 : 255;
                }
                const auto where = ::testing::Message() << frames << " frames, " << channels << " ch, trial " << trial;
                if (channels == 2) {
                    EXPECT_EQ(minMaxStereo16(v, frames), refMinMax(v, 2)) << where;
                    EXPECT_EQ(minMaxStereo8(b, frames), refMinMax(centred(b), 2)) << where;
                } else {
                    EXPECT_EQ(minMaxMono16(v, frames), refMinMax(v, 1)) << where;
                    EXPECT_EQ(minMaxMono8(b, frames), refMinMax(centred(b), 1)) << where;
                }
            }
        }
    }
}

// An 8-byte stereo block (or 4-byte mono block) per index pair.
Bytes adpcmBlocks(const std::vector<std::pair<int, int>>& indexes, int blockSize)
{
    // Filler 0xA5 everywhere, then the left step index at offset 2 of each block and, in blocks of
    // 8 bytes or more, the right at offset 6.
    Bytes buf(indexes.size() * blockSize, 0xA5);
    for (size_t b = 0; b < indexes.size(); ++b) {
        buf[b * blockSize + 2] = static_cast<uint8_t>(indexes[b].first);
        if (blockSize >= 8) {
            buf[b * blockSize + 6] = static_cast<uint8_t>(indexes[b].second);
        }
    }
    return buf;
}

TEST(AdpcmLevelKernels, LargestSignedStepIndexPerChannel)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> indexes;
        int32_t blocks;
        Values stereo;  // left, right
        int16_t mono;   // over the left indexes
    } cases[] = {
        {"one block", {{12, 34}}, 1, {12, 34}, 12},
        {"count 0 reads the first block", {{12, 34}}, 0, {12, 34}, 12},
        {"negative count", {{12, 34}}, -1, {12, 34}, 12},
        {"largest over blocks", {{10, 3}, {30, 88}, {20, 1}}, 3, {30, 88}, 30},
        {"indexes are signed bytes", {{-5, 0x90}, {-3, 2}}, 2, {-3, 2}, -3},
        {"only the counted blocks", {{1, 1}, {2, 2}, {50, 50}}, 2, {2, 2}, 2},
    };
    // Indexes are read as signed bytes: 0x90 is -112, so the right maximum is 2; a count of 0 or
    // below reads the first block only.
    for (const auto& c : cases) {
        // Two block sizes, so the kernels must step by the given size and not by a fixed 8.
        for (int blockSize : {8, 36}) {
            const Bytes buf = adpcmBlocks(c.indexes, blockSize);
            int16_t l = 0, r = 0, m = 0;
            getMaxLevelDviAdpcmStereo(buf.data(), blockSize, c.blocks, &l, &r);
            getMaxLevelDviAdpcmMono(buf.data(), blockSize, c.blocks, &m);
            EXPECT_EQ(Values({l, r}), c.stereo) << c.what << ", block " << blockSize;
            EXPECT_EQ(m, c.mono) << c.what << ", block " << blockSize;
        }
    }
}

TEST(GainKernels, SixteenBitRoundsBySampleSignAndClips)
{
    struct Case {
        double gain;
        int16_t in;
        int16_t out;
    } cases[] = {
        {2.0, 20000, 32767},   {2.0, -20000, -32768}, {0.5, 3, 2},       {0.5, -3, -2},
        {0.5, 1, 1},           {0.5, -1, -1},         {0.3, -5, -2},     {1.0, 32767, 32767},
        {1.0, -32768, -32768}, {1.0, -12345, -12345}, {0.0, -5, 0},      {3.0, 0, 0},
        // The sample's sign, not the product's, picks the half: -3 + 0.5 truncates to -2.
        {-1.0, 3, -2},         {-1.0, -3, 2},         {-1.0, -32768, 32767},
    };
    // Half-way products round away from zero, so 0.5 x 3 and 0.5 x 1 round up to 2 and 1; -1.0 x
    // -32768 is 32768, clipped to 32767.
    for (const auto& c : cases) {
        int16_t s[1] = {c.in};
        volumeSint16(s, 1, c.gain);
        EXPECT_EQ(s[0], c.out) << c.gain << " x " << c.in;
    }
}

TEST(GainKernels, EightBitTruncatesWithoutOffsetAndClips)
{
    struct Case {
        double gain;
        uint8_t in;
        uint8_t out;
    } cases[] = {
        {0.5, 255, 191}, {0.5, 0, 64},    {2.0, 0, 0},     {2.0, 200, 255}, {1.0, 0, 0},
        {1.0, 255, 255}, {0.5, 127, 127}, {0.5, 129, 128}, {1.5, 100, 86},  {0.0, 17, 128},
    };
    // 1.5 x 100 gives 150 - 64 = 86; 0.5 x 129 gives 64.5 + 64 = 128.5, truncated to 128; gain 0
    // maps every sample to 128.
    for (const auto& c : cases) {
        uint8_t u[1] = {c.in};
        volumeUint8(u, 1, c.gain);
        EXPECT_EQ(u[0], c.out) << c.gain << " x " << int(c.in);
    }
}

// The decibel gains the software volume uses, plus odd ones, over buffers
// whose lengths reach the vector blocks and the scalar tail.
TEST(GainKernels, MatchTheScalarRuleOnRandomBuffers)
{
    // Beyond 65535 the kernels clip before converting instead of after.
    std::vector<double> gains = {0.0, -1.0, 0.999999, 1.0, 1.000001, 7.3, 65535.0, 65536.0, 1e6, -1e9};
    // Gains for every 3 dB from -40 to 20, as 10 to the power dB / 20.
    for (int db = -40; db <= 20; db += 3) {
        gains.push_back(std::pow(10.0, db / 20.0));
    }
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> any(-32768, 32767);
    for (int32_t n : {1, 63, 64, 65, 1000, 4103}) {
        for (double gain : gains) {
            Values v(n);
            Bytes b(n);
            for (int32_t i = 0; i < n; ++i) {
                v[i] = static_cast<int16_t>(any(rng));
                b[i] = static_cast<uint8_t>(any(rng));
            }
            Values v2 = v;
            Bytes b2 = b;
            volumeSint16(v2.data(), n, gain);
            volumeUint8(b2.data(), n, gain);
            for (int32_t i = 0; i < n; ++i) {
                // ASSERT stops at the first mismatch, so one broken kernel reports one sample
                // instead of thousands.
                ASSERT_EQ(v2[i], refScale16(v[i], gain)) << "gain " << gain << " at " << i << " of " << n;
                ASSERT_EQ(b2[i], refScale8(b[i], gain)) << "gain " << gain << " at " << i << " of " << n;
            }
        }
    }
}

TEST(FadeKernels, RampStopsOneStepShortOfTheEnd)
{
    Values s = {1000, 1000, 1000, 1000};
    fadeInOutSint16(s.data(), 4, 0.0, 1.0);
    EXPECT_EQ(s, Values({0, 250, 500, 750}));  // gains 0, 0.25, 0.5, 0.75

    Values down = {-3, -3};
    fadeInOutSint16(down.data(), 2, 1.0, 0.0);
    EXPECT_EQ(down, Values({-3, -2}));  // -1.5 - 0.5 truncates to -2

    Bytes b = {255, 255, 255, 255};
    fadeInOutUint8(b.data(), 4, 0.0, 1.0);
    EXPECT_EQ(b, Bytes({128, 159, 191, 223}));  // truncated, never rounded
}

TEST(FadeKernels, MatchTheScalarRuleOnRandomBuffers)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> any(-32768, 32767);
    const struct {
        double start, end;
    } ramps[] = {{0.0, 1.0}, {1.0, 0.0}, {0.1, 3.7}, {2.0, 0.01}};
    // n = 1 checks only the start gain.
    for (int32_t n : {1, 3, 1000, 4099}) {
        for (const auto& ramp : ramps) {
            Values v(n);
            Bytes b(n);
            for (int32_t i = 0; i < n; ++i) {
                v[i] = static_cast<int16_t>(any(rng));
                b[i] = static_cast<uint8_t>(any(rng));
            }
            Values v2 = v;
            Bytes b2 = b;
            fadeInOutSint16(v2.data(), n, ramp.start, ramp.end);
            fadeInOutUint8(b2.data(), n, ramp.start, ramp.end);
            for (int32_t i = 0; i < n; ++i) {
                const double g = refFadeGain(ramp.start, ramp.end, i, n);
                ASSERT_EQ(v2[i], refScale16(v[i], g)) << ramp.start << ".." << ramp.end << " at " << i;
                ASSERT_EQ(b2[i], refScale8(b[i], g)) << ramp.start << ".." << ramp.end << " at " << i;
            }
        }
    }
}

// Gain, fade and blank routines with a count of 0 or less touch nothing,
// and with a count below the buffer size touch only the counted samples.
TEST(InPlaceKernels, TouchOnlyTheCountedSamples)
{
    const struct {
        const char* what;
        std::function<void(int16_t*, int32_t)> run16;
        std::function<void(uint8_t*, int32_t)> run8;
    } routines[] = {
        {"volume", [](int16_t* p, int32_t n) { volumeSint16(p, n, 0.5); },
         [](uint8_t* p, int32_t n) { volumeUint8(p, n, 0.5); }},
        {"fade", [](int16_t* p, int32_t n) { fadeInOutSint16(p, n, 0.0, 1.0); },
         [](uint8_t* p, int32_t n) { fadeInOutUint8(p, n, 0.0, 1.0); }},
        {"blank", [](int16_t* p, int32_t n) { blankSint16(p, n); }, [](uint8_t* p, int32_t n) { blankUint8(p, n); }},
    };
    for (const auto& r : routines) {
        // Zero, negative and the most negative count must all leave both buffers as they were.
        for (int32_t count : {0, -1, INT32_MIN}) {
            Values v = {1000, -1000, 7};
            Bytes b = {1, 255, 7};
            r.run16(v.data(), count);
            r.run8(b.data(), count);
            EXPECT_EQ(v, Values({1000, -1000, 7})) << r.what << " count " << count;
            EXPECT_EQ(b, Bytes({1, 255, 7})) << r.what << " count " << count;
        }
        Values v(100, 1000);
        Bytes b(100, 200);
        // Counting 70 of 100: sample 69 must change under each routine, fade included since its
        // gain there is 69/70, and samples 70 to 99 must stay.
        r.run16(v.data(), 70);
        r.run8(b.data(), 70);
        EXPECT_NE(v[69], 1000) << r.what;
        EXPECT_NE(b[69], 200) << r.what;
        EXPECT_EQ(Values(v.begin() + 70, v.end()), Values(30, 1000)) << r.what;
        EXPECT_EQ(Bytes(b.begin() + 70, b.end()), Bytes(30, 200)) << r.what;
    }
}

TEST(BlankKernels, WriteTheSilenceValue)
{
    Values v = {1, -2, 3};
    Bytes b = {1, 2, 3};
    // Silence is 0 for signed 16-bit samples and 128, the centre, for unsigned 8-bit ones.
    blankSint16(v.data(), 3);
    blankUint8(b.data(), 3);
    EXPECT_EQ(v, Values({0, 0, 0}));
    EXPECT_EQ(b, Bytes({128, 128, 128}));
}

TEST(AdpcmVolumeKernels, ShiftStepIndexesClippedToByteRange)
{
    struct Case {
        int index;
        int32_t offset;
        int out;
    } cases[] = {
        {4, -10, 0},  {60, 100, 127},   {60, 5, 65},       {-3, 5, 2},
        {-1, 0, 0},   {127, 1, 127},    {88, 20, 108},  // clipped at 127, not at 88
        {10, INT32_MAX, 127}, {10, INT32_MIN, 0},
    };
    // The offset is added to the signed step index and the sum clipped to 0..127: -1 with offset 0
    // becomes 0, 88 + 20 stays 108, and INT32_MAX or INT32_MIN clip without wrapping.
    for (const auto& c : cases) {
        for (int blockSize : {8, 20}) {
            Bytes stereo = adpcmBlocks({{c.index, c.index}, {c.index, c.index}}, blockSize);
            Bytes mono = adpcmBlocks({{c.index, 0}, {c.index, 0}}, blockSize);
            Bytes expectStereo = stereo;
            Bytes expectMono = mono;
            for (int b = 0; b < 2; ++b) {
                // Only the index bytes may change; the mono blocks keep 0 at offset 6 and all
                // filler stays.
                expectStereo[b * blockSize + 2] = static_cast<uint8_t>(c.out);
                expectStereo[b * blockSize + 6] = static_cast<uint8_t>(c.out);
                expectMono[b * blockSize + 2] = static_cast<uint8_t>(c.out);
            }
            volumeDviAdpcmStereo(stereo.data(), blockSize, 2, c.offset);
            volumeDviAdpcmMono(mono.data(), blockSize, 2, c.offset);
            EXPECT_EQ(stereo, expectStereo) << c.index << " + " << c.offset << ", block " << blockSize;
            EXPECT_EQ(mono, expectMono) << c.index << " + " << c.offset << ", block " << blockSize;
        }
    }
    Bytes untouched = adpcmBlocks({{20, 20}}, 8);
    const Bytes before = untouched;
    // Counts of 0 and -1 leave the block alone, unlike the level kernels, which still read the
    // first block.
    volumeDviAdpcmStereo(untouched.data(), 8, 0, 50);
    volumeDviAdpcmMono(untouched.data(), 8, -1, 50);
    EXPECT_EQ(untouched, before);
}

}  // namespace
