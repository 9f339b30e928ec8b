#pragma once
// How many frames of a wave buffer the sample kernels may touch.

#include "base/waveFormat.h"

#include <cstdint>

namespace tavisto {

// Whole frames (ADPCM: whole blocks) in byteCount bytes of the format; 0 for
// a format the kernels do not handle. A trailing partial frame is left out,
// so a kernel never reads or writes past the buffer. PCM frames are sized
// from the channels and bits the kernel reads, so a damaged nBlockAlign cannot
// make it overrun either.
std::int32_t wholeFrames(const WaveFormat& format, std::int32_t byteCount);

bool isStereo(const WaveFormat& format);

}  // namespace tavisto
