/*
 * Works out the dependent fields of a WaveFormat and describes it as text. setWaveFormat
 * overwrites only the fields given as non-zero, then calls completeWaveFormat. That function
 * recomputes block alignment, byte rate and extra size from tag, channels, rate and bits.
 * getFormatText and getBytesPerSecondText then render the result.
 */
#include "engine/waveFormatChoice.h"

#include <cmath>

namespace tavisto {

void completeWaveFormat(WaveFormat& f)
{
    if (f.wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
        f.wBitsPerSample = 4;
        f.cbSize = 2;
        // Example: IMA ADPCM at 44100 Hz takes 505 samples per block, giving nBlockAlign 512 in
        // stereo or 256 in mono; mono then yields floor(256 / 505 * 44100) = 22355 bytes per
        // second.
        f.wSamplesPerBlock = f.nSamplesPerSec == 48000 ? 4089 : 505;
        f.nBlockAlign = static_cast<std::int16_t>(f.nChannels == 2 ? f.wSamplesPerBlock + 7 : (f.wSamplesPerBlock + 7) / 2);
        f.nAvgBytesPerSec = static_cast<std::int32_t>(
            std::floor(static_cast<double>(f.nBlockAlign) / f.wSamplesPerBlock * f.nSamplesPerSec));
    } else {
        // Example: 16-bit stereo gives 2 * 2 = 4 bytes per frame, and at 44100 Hz 176400 bytes per
        // second, which getBytesPerSecondText shows as 172KB/s.
        f.nBlockAlign = static_cast<std::int16_t>(std::nearbyint(f.wBitsPerSample / 8.0 * f.nChannels));
        f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
        f.cbSize = 0;
    }
}

void setWaveFormat(WaveFormat& f, std::int32_t rate, std::int16_t channels, std::int16_t bits, std::int16_t tag)
{
    if (rate != 0) {
        f.nSamplesPerSec = rate;
    }
    if (channels != 0) {
        f.nChannels = channels;
    }
    if (bits != 0) {
        f.wBitsPerSample = bits;
    }
    if (tag != 0) {
        f.wFormatTag = tag;
        // Back to PCM from ADPCM the sample size is no longer 4 bits.
        if (tag != WAVE_FORMAT_IMA_ADPCM && bits == 0 && f.wBitsPerSample == 4) {
            f.wBitsPerSample = 16;
        }
    }
    completeWaveFormat(f);
}

std::string getFormatText(const WaveFormat& f)
{
    const bool adpcm = f.wFormatTag == WAVE_FORMAT_IMA_ADPCM;
    std::string text = adpcm ? "ADPCM" : "PCM";
    text += f.nChannels == 2 ? ", ステレオ" : ", モノラル";
    switch (f.nSamplesPerSec) {
    case 11025: text += ", 11kHz"; break;
    case 16000: text += ", 16kHz"; break;
    case 22050: text += ", 22kHz"; break;
    case 32000: text += ", 32kHz"; break;
    case 44100: text += ", 44kHz"; break;
    case 48000: text += ", 48kHz"; break;
    // Any rate not listed above is shown as 8kHz.
    default: text += ", 8kHz"; break;
    }
    if (!adpcm) {
        text += f.wBitsPerSample == 16 ? ", 16ビット" : ", 8ビット";
    }
    return text + ", " + getBytesPerSecondText(f);
}

std::string getBytesPerSecondText(const WaveFormat& f)
{
    // Halves to the even neighbour, as every rounding of the engine.
    return std::to_string(static_cast<long long>(std::nearbyint(f.nAvgBytesPerSec / 1024.0))) + "KB/s";
}

}  // namespace tavisto
