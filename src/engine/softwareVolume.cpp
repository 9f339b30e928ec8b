/*
 * Applies a gain in decibels, in place, to the whole frames of a PCM buffer through native kernels
 * for 16-bit or 8-bit samples; buffers that are not PCM pass through untouched.
 */
#include "engine/softwareVolume.h"

#include "engine/bufferFrames.h"
#include "native/kernels.h"

#include <cmath>

namespace tavisto {

void doVolume(const WaveFormat& format, void* buffer, std::int32_t byteCount, double decibels)
{
    if (format.wFormatTag != WAVE_FORMAT_PCM) {
        return;
    }
    const std::int32_t frames = wholeFrames(format, byteCount);
    if (frames <= 0) {
        return;
    }
    const std::int32_t samples = isStereo(format) ? frames * 2 : frames;
    // For example, -6 dB gives about 0.501 and +20 dB gives 10.
    const double gain = std::pow(10.0, decibels / 20.0);
    if (format.wBitsPerSample == 16) {
        volumeSint16(static_cast<std::int16_t*>(buffer), samples, gain);
    } else {
        volumeUint8(static_cast<std::uint8_t*>(buffer), samples, gain);
    }
}

}  // namespace tavisto
