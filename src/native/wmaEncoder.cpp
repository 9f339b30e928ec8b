#include "native/wmaEncoder.h"

#include "native/audioFileWriter.h"
#include "native/nativeMessage.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

#include <cstdint>
#include <string>

namespace {

const char* const kFormatRefused = "このテープファイルフォーマットからこのWMAフォーマットへは変換出来ません";

thread_local tavisto_native::AudioFileWriter* writer = nullptr;

}  // namespace

int32_t WMAEncodedRate(int32_t kbps, int32_t samplesPerSec)
{
    // 8 kHz and 16 kHz suit the encoder's frame sizes at 24 kbps. A rate is
    // never raised, which would only make the file bigger.
    if (kbps == 6 || kbps == 20) {
        return kbps == 20 && samplesPerSec >= 16000 ? 16000 : 8000;
    }
    return samplesPerSec;
}

int32_t WMAInitEncoder(int32_t channels, int32_t samplesPerSec, int32_t bitsPerSample, const char* path,
                       int32_t kbps, const char* track)
{
    delete writer;  // one a caller never closed
    writer = nullptr;
    if (bitsPerSample != 16 || channels < 1 || channels > 2 || samplesPerSec < 8000 || samplesPerSec > 48000) {
        tavisto_native::showNativeMessage(kFormatRefused, "");
        return -1;
    }

    // wmav2 writes nothing below 24 kbps: the two smallest choices become
    // mono 24 kbps at a lower rate.
    int outChannels = channels;
    const int outRate = WMAEncodedRate(kbps, samplesPerSec);
    int64_t bitRate = 128000;
    if (kbps == 6 || kbps == 20) {
        outChannels = 1;
        bitRate = 24000;
    } else if (kbps == 32 || kbps == 64 || kbps == 96) {
        bitRate = kbps * 1000;
    }

    const std::string trackComment = std::string("WM/TrackNumber=") + (track ? track : "");
    const char* const comments[] = {trackComment.c_str(), nullptr};
    tavisto_native::AudioFileSpec spec{};
    spec.container = "asf";
    spec.encoder = "wmav2";
    spec.sampleFormat = AV_SAMPLE_FMT_FLTP;
    spec.outRate = outRate;
    spec.outChannels = outChannels;
    spec.bitRate = bitRate;
    spec.compressionLevel = -1;
    spec.comments = comments;
    spec.silentTail = true;
    spec.refusedText = kFormatRefused;
    return tavisto_native::openWriter(writer, path, channels, samplesPerSec, bitsPerSample, spec);
}

int32_t WMAWriteSamples(const void* data, int32_t n)
{
    return tavisto_native::writeWriter(writer, data, n, "WMAWriteSamples");
}

int32_t WMACloseEncoder(void)
{
    return tavisto_native::closeWriter(writer);
}
