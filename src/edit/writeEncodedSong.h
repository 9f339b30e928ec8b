#pragma once
// The body of the WMA, FLAC and Opus writers: a song read chunk by chunk into
// one of libtavisto's PCM encoders, IMA ADPCM decoded to 16-bit on the way
// for those that take it, the file under its name only once complete.

#include "base/messagePort.h"
#include "edit/progressPort.h"
#include "edit/songSource.h"
#include "edit/songTags.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tavisto {

struct PcmEncoderCalls {
    // Opens the encoder for PCM of channels, rate and bits (8, 16) into path
    // with the Vorbis comments ("KEY=value", NULL-terminated); 0 on success.
    std::function<std::int32_t(int channels, int rate, int bits, const char* path, const char* const* comments)>
        init;
    std::int32_t (*write)(const void* data, std::int32_t n);  // 0 on success
    std::int32_t (*close)();                                  // 0 on success
    // An IMA ADPCM song goes in as the 16-bit PCM it decodes to; without,
    // init is given the tape's 4 bits and refuses.
    bool decodesAdpcm = true;
};

// Runs on any thread: it touches no tape. The encoder's messages and the
// writer's own (writer names it) reach port. A cancel or a failure leaves
// nothing under path. True on success.
bool writeEncodedSong(const SongSource& song, const std::string& path, const SongTags& tags,
                      const PcmEncoderCalls& encoder, ProgressPort& progress, MessagePort& port, const char* writer);

}  // namespace tavisto
