/*
 * Exports FLAC encoding over a per-thread AudioFileWriter: init fills a spec for FFmpeg's flac
 * muxer and encoder and opens the writer, write passes PCM blocks on, and close finishes and frees
 * it.
 */
#include "native/flacEncoder.h"

#include "native/audioFileWriter.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <algorithm>

namespace {

// thread_local, so each thread's calls reach only its own writer and file.
thread_local tavisto_native::AudioFileWriter* encoder = nullptr;

}  // namespace

int32_t FLACInitEncoder(int32_t channels, int32_t samplesPerSec, int32_t bitsPerSample, const char* path,
                        int32_t level, const char* const* comments)
{
    // FFmpeg's FLAC encoder takes 16 or 24 bits; 8-bit tapes go in as 16.
    tavisto_native::AudioFileSpec spec{};
    spec.container = "flac";
    spec.encoder = "flac";
    spec.sampleFormat = AV_SAMPLE_FMT_S16;
    // Levels outside 0 .. 12 are clamped: 15 becomes 12 and -3 becomes 0.
    spec.compressionLevel = std::clamp(level, 0, 12);
    spec.comments = comments;
    return tavisto_native::openWriter(encoder, path, channels, samplesPerSec, bitsPerSample, spec);
}

int32_t FLACWriteSamples(const void* data, int32_t n)
{
    return tavisto_native::writeWriter(encoder, data, n, "FLACWriteSamples");
}

int32_t FLACCloseEncoder(void)
{
    return tavisto_native::closeWriter(encoder);
}
