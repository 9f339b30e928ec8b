#pragma once
// The software (digital) volume: a gain in whole decibels on PCM buffers.

#include "base/waveFormat.h"

#include <cstdint>

namespace tavisto {

// Scales the whole frames of a PCM buffer in place by 10 ^ (decibels / 20);
// IMA ADPCM buffers are left as they are.
void doVolume(const WaveFormat& format, void* buffer, std::int32_t byteCount, double decibels);

}  // namespace tavisto
