#pragma once
// Choosing a recording format: the fields that follow from tag, channels,
// rate and bits, a partial change of a format, and the format as the window
// shows it.

#include "base/waveFormat.h"

#include <cstdint>
#include <string>

namespace tavisto {

// nBlockAlign, nAvgBytesPerSec, cbSize and, for IMA ADPCM, the block size and
// 4 bits per sample, from tag, channels, rate and bits.
void completeWaveFormat(WaveFormat& f);

// Sets the non-zero arguments and completes the rest.
void setWaveFormat(WaveFormat& f, std::int32_t rate, std::int16_t channels, std::int16_t bits, std::int16_t tag);

// nAvgBytesPerSec in whole KiB, as "172KB/s".
std::string getBytesPerSecondText(const WaveFormat& f);

// "PCM, ステレオ, 44kHz, 16ビット, 172KB/s" and the like.
std::string getFormatText(const WaveFormat& f);

}  // namespace tavisto
