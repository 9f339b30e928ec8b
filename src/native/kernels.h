#pragma once
// Per-sample work on raw wave buffers: level scans, gains, fades and silence.
// Every routine works in place on memory the caller owns, keeps no state and
// reports nothing. Counts of the min/max routines are frames (or ADPCM
// blocks); counts of the gain, fade and blank routines are sample values, so
// stereo callers pass twice the frames.

#include "native/export.h"

#include <stdint.h>

// Minimum and maximum of each channel. They always read the first frame, even
// for a count of 0 or less: never pass an empty buffer.
TAVISTO_API void getMinMaxStereoSint16(const int16_t* buffer, int32_t frames, int16_t* minLeft, int16_t* maxLeft,
                                       int16_t* minRight, int16_t* maxRight);
TAVISTO_API void getMinMaxMonoSint16(const int16_t* buffer, int32_t frames, int16_t* min, int16_t* max);
// 8-bit results are centred: the byte minus 128.
TAVISTO_API void getMinMaxStereoUint8(const uint8_t* buffer, int32_t frames, int16_t* minLeft, int16_t* maxLeft,
                                      int16_t* minRight, int16_t* maxRight);
TAVISTO_API void getMinMaxMonoUint8(const uint8_t* buffer, int32_t frames, int16_t* min, int16_t* max);

// Largest IMA ADPCM step index (signed byte 2, and 6 for the right channel, of
// each block header). Reads the first block even for a count of 0 or less.
TAVISTO_API void getMaxLevelDviAdpcmStereo(const uint8_t* buffer, int32_t blockSize, int32_t blocks,
                                           int16_t* maxIndexLeft, int16_t* maxIndexRight);
TAVISTO_API void getMaxLevelDviAdpcmMono(const uint8_t* buffer, int32_t blockSize, int32_t blocks, int16_t* maxIndex);

// s × gain, then +0.5 for s ≥ 0 or -0.5 for s < 0 (the sample's sign, not the
// product's), truncated toward zero, clipped to -32768 .. 32767.
TAVISTO_API void volumeSint16(int16_t* buffer, int32_t samples, double gain);
// u × gain - (gain - 1) × 128, truncated toward zero without a rounding
// offset, clipped to 0 .. 255.
TAVISTO_API void volumeUint8(uint8_t* buffer, int32_t samples, double gain);

// Adds the offset to each block's step index(es), clipped to 0 .. 127.
TAVISTO_API void volumeDviAdpcmStereo(uint8_t* buffer, int32_t blockSize, int32_t blocks, int32_t indexOffset);
TAVISTO_API void volumeDviAdpcmMono(uint8_t* buffer, int32_t blockSize, int32_t blocks, int32_t indexOffset);

// Sample i gets start + (end - start) × i / samples, scaled as by the volume
// routine of its width; the ramp stops one step short of the end gain.
TAVISTO_API void fadeInOutSint16(int16_t* buffer, int32_t samples, double startGain, double endGain);
TAVISTO_API void fadeInOutUint8(uint8_t* buffer, int32_t samples, double startGain, double endGain);

TAVISTO_API void blankSint16(int16_t* buffer, int32_t samples);
TAVISTO_API void blankUint8(uint8_t* buffer, int32_t samples);
