/*
 * Builds complete PCM and IMA ADPCM WaveFormat values for the engine tests, setting every
 * dependent field itself.
 */
#pragma once
// Wave formats the engine tests play and record in.

#include "base/waveFormat.h"

namespace tavisto::test {

inline WaveFormat pcmFormat(int rate, int bits, int channels)
{
    WaveFormat f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<std::int16_t>(channels);
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = static_cast<std::int16_t>(bits);
    // Bytes per frame: 2 channels of 16 bits give 4, so 44100 Hz gives 176400 B/s below.
    f.nBlockAlign = static_cast<std::int16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    f.cbSize = 0;
    f.wSamplesPerBlock = 0;
    return f;
}

inline WaveFormat imaAdpcmFormat(int rate, int channels, int blockAlign, int samplesPerBlock)
{
    WaveFormat f;
    f.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
    f.nChannels = static_cast<std::int16_t>(channels);
    f.nSamplesPerSec = rate;
    f.nBlockAlign = static_cast<std::int16_t>(blockAlign);
    f.wBitsPerSample = 4;
    f.cbSize = 2;
    f.wSamplesPerBlock = static_cast<std::int16_t>(samplesPerBlock);
    // Block size times whole blocks per second: 22050·256/505 = 11177 after integer division.
    f.nAvgBytesPerSec = rate * blockAlign / samplesPerBlock;
    return f;
}

}  // namespace tavisto::test
