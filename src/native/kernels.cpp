#include "native/kernels.h"

#include <cmath>
#include <cstring>

// A fused multiply-add would round s × gain + 0.5 once instead of twice and so
// change results; keep contraction off whatever flags the build adds.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

// The hot loops run over fixed-width lane blocks: GCC vectorises a fixed
// trip count of independent lanes where it leaves the plain running min/max
// loop scalar. Results are the same as the one-sample-at-a-time rules, since
// min, max and the per-sample gain do not depend on the order of samples.
// Clang exports a cloned routine under the resolver's own name only, which
// leaves the library without it (the fuzz build): one version there.
#if defined(__x86_64__) && defined(__has_attribute) && !defined(__clang__)
#if __has_attribute(target_clones)
#define TAVISTO_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef TAVISTO_CLONES
#define TAVISTO_CLONES
#endif

namespace {

// 16-bit values per lane block; 64 fills four AVX2 registers per accumulator.
constexpr int kLanes16 = 64;
// 8-bit values per lane block.
constexpr int kLanes8 = 64;

// Up to this gain magnitude every rounded product of a sample fits in an
// int32 (32768 × 65535 + 0.5 < 2^31), so it converts without clipping first
// and is clipped as an integer, which vectorises to packed integer min/max.
constexpr double kIntGain = 65535.0;

// The hardware prefetcher alone leaves an in-place pass well below memory
// speed; asking for the lines a few KiB ahead (for writing where the pass
// writes) lets the gain keep up with memcpy, and helps the scans a little.
// Never past the end of the buffer.
constexpr long long kPrefetchBytes = 4096;

// forWrite: 0 for a scan, 1 for a pass that writes the lines back.
template <int forWrite, typename T>
inline void prefetchAhead(T* buffer, long long at, long long count)
{
    const long long ahead = at + kPrefetchBytes / static_cast<long long>(sizeof(T));
    if (ahead < count) {
        __builtin_prefetch(buffer + ahead, forWrite);
    }
}

// Clipping happens on the double, before the conversion: an out-of-range
// double-to-int conversion is undefined, and truncating then clipping gives
// the same integer as clipping then truncating. Written as selects so that a
// NaN also lands inside the range.
inline double clipTo(double r, double lo, double hi)
{
    r = r < hi ? r : hi;
    return r > lo ? r : lo;
}

// The half is added by the sign of the sample (copysign of +0.0 is +0.5),
// as one add: GCC vectorises that, not a choice between two adds.
inline double roundedProduct(int16_t s, double gain)
{
    return s * gain + std::copysign(0.5, static_cast<double>(s));
}

inline int16_t scaleSint16(int16_t s, double gain)
{
    return static_cast<int16_t>(static_cast<int32_t>(clipTo(roundedProduct(s, gain), -32768.0, 32767.0)));
}

// Same result as scaleSint16 for |gain| <= kIntGain.
inline int16_t scaleSint16IntClip(int16_t s, double gain)
{
    const auto v = static_cast<int32_t>(roundedProduct(s, gain));
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// k = (gain - 1) × 128, so u × gain - k = gain × (u - 128) + 128.
inline uint8_t scaleUint8(uint8_t u, double gain, double k)
{
    const double r = u * gain - k;
    return static_cast<uint8_t>(static_cast<int32_t>(clipTo(r, 0.0, 255.0)));
}

// Same result as scaleUint8 for |gain| <= kIntGain (|r| stays below 2^24).
inline uint8_t scaleUint8IntClip(uint8_t u, double gain, double k)
{
    const auto v = static_cast<int32_t>(u * gain - k);
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline bool isIntGain(double gain)
{
    return gain >= -kIntGain && gain <= kIntGain;  // false for NaN
}

inline int8_t stepIndexAt(const uint8_t* block, int offset)
{
    return static_cast<int8_t>(block[offset]);
}

inline void addToStepIndex(uint8_t* block, int offset, int32_t indexOffset)
{
    long long v = static_cast<long long>(stepIndexAt(block, offset)) + indexOffset;
    v = v < 0 ? 0 : (v > 127 ? 127 : v);
    block[offset] = static_cast<uint8_t>(v);
}

// Running min/max of interleaved values with the given number of channels;
// lanes j, j + channels, ... belong to channel j % channels. kLanes is a
// multiple of every channel count used (1, 2).
template <typename T, int kLanes>
inline void minMaxInterleaved(const T* buffer, long long values, int channels, T* lo, T* hi)
{
    T laneLo[kLanes];
    T laneHi[kLanes];
    for (int j = 0; j < kLanes; ++j) {
        laneLo[j] = buffer[j % channels];
        laneHi[j] = buffer[j % channels];
    }
    long long i = 0;
    for (; i + kLanes <= values; i += kLanes) {
        prefetchAhead<0>(buffer, i, values);
        const T* p = buffer + i;
        for (int j = 0; j < kLanes; ++j) {
            laneLo[j] = p[j] < laneLo[j] ? p[j] : laneLo[j];
            laneHi[j] = p[j] > laneHi[j] ? p[j] : laneHi[j];
        }
    }
    for (int c = 0; c < channels; ++c) {
        lo[c] = buffer[c];
        hi[c] = buffer[c];
    }
    for (int j = 0; j < kLanes; ++j) {
        const int c = j % channels;
        lo[c] = laneLo[j] < lo[c] ? laneLo[j] : lo[c];
        hi[c] = laneHi[j] > hi[c] ? laneHi[j] : hi[c];
    }
    for (; i < values; ++i) {
        const int c = static_cast<int>(i % channels);
        lo[c] = buffer[i] < lo[c] ? buffer[i] : lo[c];
        hi[c] = buffer[i] > hi[c] ? buffer[i] : hi[c];
    }
}

// A count of 0 or less still reports the first frame.
inline long long valuesOf(int32_t frames, int channels)
{
    return static_cast<long long>(frames > 1 ? frames : 1) * channels;
}

}  // namespace

TAVISTO_CLONES void getMinMaxStereoSint16(const int16_t* buffer, int32_t frames, int16_t* minLeft,
                                          int16_t* maxLeft, int16_t* minRight, int16_t* maxRight)
{
    int16_t lo[2];
    int16_t hi[2];
    minMaxInterleaved<int16_t, kLanes16>(buffer, valuesOf(frames, 2), 2, lo, hi);
    *minLeft = lo[0];
    *maxLeft = hi[0];
    *minRight = lo[1];
    *maxRight = hi[1];
}

TAVISTO_CLONES void getMinMaxMonoSint16(const int16_t* buffer, int32_t frames, int16_t* min, int16_t* max)
{
    minMaxInterleaved<int16_t, kLanes16>(buffer, valuesOf(frames, 1), 1, min, max);
}

TAVISTO_CLONES void getMinMaxStereoUint8(const uint8_t* buffer, int32_t frames, int16_t* minLeft,
                                         int16_t* maxLeft, int16_t* minRight, int16_t* maxRight)
{
    uint8_t lo[2];
    uint8_t hi[2];
    minMaxInterleaved<uint8_t, kLanes8>(buffer, valuesOf(frames, 2), 2, lo, hi);
    *minLeft = static_cast<int16_t>(lo[0] - 128);
    *maxLeft = static_cast<int16_t>(hi[0] - 128);
    *minRight = static_cast<int16_t>(lo[1] - 128);
    *maxRight = static_cast<int16_t>(hi[1] - 128);
}

TAVISTO_CLONES void getMinMaxMonoUint8(const uint8_t* buffer, int32_t frames, int16_t* min, int16_t* max)
{
    uint8_t lo;
    uint8_t hi;
    minMaxInterleaved<uint8_t, kLanes8>(buffer, valuesOf(frames, 1), 1, &lo, &hi);
    *min = static_cast<int16_t>(lo - 128);
    *max = static_cast<int16_t>(hi - 128);
}

void getMaxLevelDviAdpcmStereo(const uint8_t* buffer, int32_t blockSize, int32_t blocks, int16_t* maxIndexLeft,
                               int16_t* maxIndexRight)
{
    int8_t left = stepIndexAt(buffer, 2);
    int8_t right = stepIndexAt(buffer, 6);
    const uint8_t* block = buffer;
    for (int32_t b = 1; b < blocks; ++b) {
        block += blockSize;
        left = stepIndexAt(block, 2) > left ? stepIndexAt(block, 2) : left;
        right = stepIndexAt(block, 6) > right ? stepIndexAt(block, 6) : right;
    }
    *maxIndexLeft = left;
    *maxIndexRight = right;
}

void getMaxLevelDviAdpcmMono(const uint8_t* buffer, int32_t blockSize, int32_t blocks, int16_t* maxIndex)
{
    int8_t level = stepIndexAt(buffer, 2);
    const uint8_t* block = buffer;
    for (int32_t b = 1; b < blocks; ++b) {
        block += blockSize;
        level = stepIndexAt(block, 2) > level ? stepIndexAt(block, 2) : level;
    }
    *maxIndex = level;
}

TAVISTO_CLONES void volumeSint16(int16_t* buffer, int32_t samples, double gain)
{
    if (!isIntGain(gain)) {
        for (int32_t i = 0; i < samples; ++i) {
            buffer[i] = scaleSint16(buffer[i], gain);
        }
        return;
    }
    long long i = 0;
    for (; i + kLanes16 <= samples; i += kLanes16) {
        prefetchAhead<1>(buffer, i, samples);
        int16_t* p = buffer + i;
        for (int j = 0; j < kLanes16; ++j) {
            p[j] = scaleSint16IntClip(p[j], gain);
        }
    }
    for (; i < samples; ++i) {
        buffer[i] = scaleSint16IntClip(buffer[i], gain);
    }
}

TAVISTO_CLONES void volumeUint8(uint8_t* buffer, int32_t samples, double gain)
{
    const double k = (gain - 1.0) * 128.0;
    if (!isIntGain(gain)) {
        for (int32_t i = 0; i < samples; ++i) {
            buffer[i] = scaleUint8(buffer[i], gain, k);
        }
        return;
    }
    long long i = 0;
    for (; i + kLanes8 <= samples; i += kLanes8) {
        prefetchAhead<1>(buffer, i, samples);
        uint8_t* p = buffer + i;
        for (int j = 0; j < kLanes8; ++j) {
            p[j] = scaleUint8IntClip(p[j], gain, k);
        }
    }
    for (; i < samples; ++i) {
        buffer[i] = scaleUint8IntClip(buffer[i], gain, k);
    }
}

void volumeDviAdpcmStereo(uint8_t* buffer, int32_t blockSize, int32_t blocks, int32_t indexOffset)
{
    uint8_t* block = buffer;
    for (int32_t b = 0; b < blocks; ++b, block += blockSize) {
        addToStepIndex(block, 2, indexOffset);
        addToStepIndex(block, 6, indexOffset);
    }
}

void volumeDviAdpcmMono(uint8_t* buffer, int32_t blockSize, int32_t blocks, int32_t indexOffset)
{
    uint8_t* block = buffer;
    for (int32_t b = 0; b < blocks; ++b, block += blockSize) {
        addToStepIndex(block, 2, indexOffset);
    }
}

// The gain of sample i is computed in this order, (end - start) × i, then
// / samples, then + start, so that it matches the ramp bit for bit.
void fadeInOutSint16(int16_t* buffer, int32_t samples, double startGain, double endGain)
{
    const double span = endGain - startGain;
    for (int32_t i = 0; i < samples; ++i) {
        const double g = span * i / samples + startGain;
        buffer[i] = scaleSint16(buffer[i], g);
    }
}

void fadeInOutUint8(uint8_t* buffer, int32_t samples, double startGain, double endGain)
{
    const double span = endGain - startGain;
    for (int32_t i = 0; i < samples; ++i) {
        const double g = span * i / samples + startGain;
        buffer[i] = scaleUint8(buffer[i], g, (g - 1.0) * 128.0);
    }
}

void blankSint16(int16_t* buffer, int32_t samples)
{
    if (samples > 0) {
        std::memset(buffer, 0, static_cast<size_t>(samples) * sizeof(int16_t));
    }
}

void blankUint8(uint8_t* buffer, int32_t samples)
{
    if (samples > 0) {
        std::memset(buffer, 128, static_cast<size_t>(samples));
    }
}
