#include "native/opusEncoder.h"

#include "native/audioFileWriter.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <algorithm>

namespace {

thread_local tavisto_native::AudioFileWriter* encoder = nullptr;

}  // namespace

int32_t OpusInitEncoder(int32_t channels, int32_t samplesPerSec, int32_t bitsPerSample, const char* path,
                        int32_t kbps, const char* const* comments)
{
    // libopus takes 8, 12, 16, 24 or 48 kHz; 48 kHz keeps every tape rate's
    // whole band, and is what Ogg Opus files are decoded at anyway.
    tavisto_native::AudioFileSpec spec{};
    spec.container = "ogg";
    spec.encoder = "libopus";
    spec.sampleFormat = AV_SAMPLE_FMT_FLT;
    spec.outRate = 48000;
    spec.bitRate = std::clamp(kbps, 6, 510) * 1000LL;
    spec.compressionLevel = -1;
    spec.comments = comments;
    return tavisto_native::openWriter(encoder, path, channels, samplesPerSec, bitsPerSample, spec);
}

int32_t OpusWriteSamples(const void* data, int32_t n)
{
    return tavisto_native::writeWriter(encoder, data, n, "OpusWriteSamples");
}

int32_t OpusCloseEncoder(void)
{
    return tavisto_native::closeWriter(encoder);
}
