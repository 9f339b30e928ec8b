#pragma once
// Converts between a tape's sample bytes (PCM 8 or 16 bit, IMA ADPCM) and the
// 16-bit interleaved PCM that sound servers and sample sources speak.

#include "engine/audioBackend.h"
#include "engine/imaAdpcmCodec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavisto {

class TapeSampleCodec {
public:
    // False with err set for a format that is neither 8/16-bit PCM nor IMA
    // ADPCM with a block libavcodec can make.
    bool open(const WaveFormat& format, ImaAdpcmCodec::Mode mode, AudioError& err);

    int channels() const { return channels_; }

    // Whether the tape's bytes are the 16-bit PCM bytes themselves (16-bit
    // PCM on a little-endian machine), so that encoding is a copy.
    bool tapeBytesArePcm() const;

    // Appends the tape bytes of `frames` interleaved frames to out. ADPCM keeps
    // frames short of a whole block until the next call, so out only ever
    // grows by whole blocks. False when the codec fails.
    bool encode(const std::int16_t* samples, std::size_t frames, std::vector<std::uint8_t>& out);

    // Appends the frames of n tape bytes to out. For ADPCM n must be whole
    // blocks; a trailing part block is dropped (a tape holds whole blocks).
    bool decode(const std::uint8_t* bytes, std::size_t n, std::vector<std::int16_t>& out);

private:
    WaveFormat format_;
    int channels_ = 0;
    bool isAdpcm_ = false;
    ImaAdpcmCodec adpcm_;
    std::vector<std::int16_t> pending_;  // ADPCM encode: frames of an unfinished block
};

}  // namespace tavisto
