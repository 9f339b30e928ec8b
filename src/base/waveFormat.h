#pragma once
// The recording format as a tape stores it (20 bytes on disk, little-endian).

#include <cstdint>
#include <string>

namespace tavisto {

enum : std::int16_t { WAVE_FORMAT_PCM = 1, WAVE_FORMAT_IMA_ADPCM = 17 };

struct WaveFormat {
    std::int16_t wFormatTag = WAVE_FORMAT_PCM;
    std::int16_t nChannels = 2;
    std::int32_t nSamplesPerSec = 44100;
    std::int32_t nAvgBytesPerSec = 176400;
    std::int16_t nBlockAlign = 4;
    std::int16_t wBitsPerSample = 16;
    std::int16_t cbSize = 0;
    std::int16_t wSamplesPerBlock = 0;

    bool operator==(const WaveFormat& o) const
    {
        return wFormatTag == o.wFormatTag && nChannels == o.nChannels && nSamplesPerSec == o.nSamplesPerSec &&
               nAvgBytesPerSec == o.nAvgBytesPerSec && nBlockAlign == o.nBlockAlign &&
               wBitsPerSample == o.wBitsPerSample && cbSize == o.cbSize && wSamplesPerBlock == o.wSamplesPerBlock;
    }
    bool operator!=(const WaveFormat& o) const { return !(*this == o); }
};

// What makes f unusable, in words for "テープファイルが壊れています。"; empty
// when it is sound: PCM of 8 or 16 bits or IMA ADPCM, one or two channels,
// 8000 to 48000 samples a second, and the derived fields that follow from them.
std::string findWaveFormatDamage(const WaveFormat& f);

}  // namespace tavisto
