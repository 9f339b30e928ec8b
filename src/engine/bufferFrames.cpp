#include "engine/bufferFrames.h"

namespace tavisto {

namespace {

// Bytes of one kernel frame (PCM) or the smallest block the ADPCM kernels may
// read (one 4-byte header per channel); 0 when no kernel fits.
int kernelFrameBytes(const WaveFormat& f)
{
    if (f.nChannels != 1 && f.nChannels != 2) {
        return 0;
    }
    if (f.wFormatTag == WAVE_FORMAT_PCM && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16)) {
        return f.nChannels * f.wBitsPerSample / 8;
    }
    if (f.wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
        return f.nBlockAlign >= 4 * f.nChannels ? f.nBlockAlign : 0;
    }
    return 0;
}

}  // namespace

std::int32_t wholeFrames(const WaveFormat& format, std::int32_t byteCount)
{
    const int frameBytes = kernelFrameBytes(format);
    if (frameBytes <= 0 || byteCount <= 0) {
        return 0;
    }
    return byteCount / frameBytes;
}

bool isStereo(const WaveFormat& format)
{
    return format.nChannels == 2;
}

}  // namespace tavisto
