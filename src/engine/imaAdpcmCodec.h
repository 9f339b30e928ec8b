#pragma once
// IMA ADPCM blocks of a tape's format, over libavcodec (adpcm_ima_wav), used at
// the edge of the backends: the sound server speaks 16-bit PCM, the engine
// moves ADPCM bytes.

#include "engine/audioBackend.h"

#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace tavisto {

class ImaAdpcmCodec {
public:
    enum class Mode { encode, decode };

    ImaAdpcmCodec() = default;
    ~ImaAdpcmCodec();
    ImaAdpcmCodec(const ImaAdpcmCodec&) = delete;
    ImaAdpcmCodec& operator=(const ImaAdpcmCodec&) = delete;

    // Opens for the format's channels, rate and block; false with err set when
    // libavcodec refuses it or its block would not hold wSamplesPerBlock frames.
    bool open(const WaveFormat& format, Mode mode, AudioError& err);

    int samplesPerBlock() const { return samplesPerBlock_; }
    int blockAlign() const { return blockAlign_; }
    int channels() const { return channels_; }

    // samplesPerBlock frames of interleaved 16-bit samples into one block of
    // blockAlign bytes; false when the codec fails (block left alone).
    bool encodeBlock(const std::int16_t* frames, std::uint8_t* block);

    // One block into samplesPerBlock interleaved frames; false when the codec
    // rejects the block (frames left alone).
    bool decodeBlock(const std::uint8_t* block, std::int16_t* frames);

private:
    void release();

    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int samplesPerBlock_ = 0;
    int blockAlign_ = 0;
    int channels_ = 0;
};

}  // namespace tavisto
