/*
 * Wraps libavcodec's adpcm_ima_wav encoder or decoder so that one block of a tape's format
 * converts to or from interleaved 16-bit frames. open allocates a codec context plus one frame and
 * one packet, configures them from the WaveFormat, and checks that the codec's block holds the
 * format's samples per block. encodeBlock and decodeBlock then move exactly one block through
 * send/receive, reusing that frame and packet. release frees all three; it runs on reopen, on each
 * failed open and from the destructor.
 */
#include "engine/imaAdpcmCodec.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

namespace tavisto {

namespace {

// Turns a libav error code into its message text for AudioError.
std::string avErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

ImaAdpcmCodec::~ImaAdpcmCodec()
{
    release();
}

void ImaAdpcmCodec::release()
{
    // The libav free functions take the pointer's address and reset it to null, so release may run
    // any number of times.
    avcodec_free_context(&context_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
}

bool ImaAdpcmCodec::open(const WaveFormat& format, Mode mode, AudioError& err)
{
    // Reopening drops any earlier codec first, so a failed open leaves no codec from before
    // behind.
    release();
    const AVCodec* codec = mode == Mode::encode ? avcodec_find_encoder(AV_CODEC_ID_ADPCM_IMA_WAV)
                                                : avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
    context_ = codec ? avcodec_alloc_context3(codec) : nullptr;
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!context_ || !frame_ || !packet_) {
        err = {AVERROR(ENOMEM), "IMA ADPCM codec unavailable"};
        release();
        return false;
    }
    channels_ = format.nChannels;
    blockAlign_ = format.nBlockAlign;
    context_->sample_rate = format.nSamplesPerSec;
    av_channel_layout_default(&context_->ch_layout, channels_);
    // Planar signed 16-bit is the only sample format the block methods handle; a codec that
    // changes it during open is rejected below.
    context_->sample_fmt = AV_SAMPLE_FMT_S16P;
    context_->block_align = blockAlign_;
    context_->bits_per_coded_sample = 4;
    if (mode == Mode::encode) {
        // The encoder derives its frame size from block_size, not block_align.
        av_opt_set_int(context_->priv_data, "block_size", blockAlign_, 0);
    }
    const int rc = avcodec_open2(context_, codec, nullptr);
    if (rc < 0) {
        err = {rc, "IMA ADPCM: " + avErrorText(rc)};
        release();
        return false;
    }
    // Both directions hold 4 header bytes per channel, then 4 bits a sample.
    samplesPerBlock_ = (blockAlign_ - 4 * channels_) * 8 / (4 * channels_) + 1;
    // Example: a 1024-byte stereo block gives (1024 - 8) * 8 / 8 + 1 = 1017 frames, where the +1
    // counts the sample each channel header carries. A mismatch with wSamplesPerBlock or with the
    // encoder's frame_size fails the open.
    if ((mode == Mode::encode && context_->frame_size != samplesPerBlock_) ||
        samplesPerBlock_ != format.wSamplesPerBlock || context_->sample_fmt != AV_SAMPLE_FMT_S16P) {
        err = {AVERROR(EINVAL), "IMA ADPCM: block of " + std::to_string(blockAlign_) + " bytes does not hold " +
                                    std::to_string(format.wSamplesPerBlock) + " samples"};
        release();
        return false;
    }
    return true;
}

bool ImaAdpcmCodec::encodeBlock(const std::int16_t* frames, std::uint8_t* block)
{
    // A codec opened for the other direction refuses the call and touches nothing.
    if (!context_ || !av_codec_is_encoder(context_->codec)) {
        return false;
    }
    // The frame is sized for exactly one block and unreferenced after each send, so every call
    // allocates fresh planes.
    frame_->nb_samples = samplesPerBlock_;
    frame_->format = AV_SAMPLE_FMT_S16P;
    if (av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout) < 0 || av_frame_get_buffer(frame_, 0) < 0) {
        av_frame_unref(frame_);
        return false;
    }
    // Splits interleaved input into planes: frame i of channel c sits at frames[i * channels + c].
    for (int c = 0; c < channels_; ++c) {
        auto* plane = reinterpret_cast<std::int16_t*>(frame_->data[c]);
        for (int i = 0; i < samplesPerBlock_; ++i) {
            plane[i] = frames[i * channels_ + c];
        }
    }
    int rc = avcodec_send_frame(context_, frame_);
    av_frame_unref(frame_);
    if (rc < 0) {
        return false;
    }
    // The IMA WAV encoder has no delay: every frame gives its block at once.
    rc = avcodec_receive_packet(context_, packet_);
    // The packet must be exactly blockAlign bytes; a short or missing packet fails without writing
    // to block.
    const bool ok = rc >= 0 && packet_->size == blockAlign_;
    if (ok) {
        std::memcpy(block, packet_->data, static_cast<std::size_t>(blockAlign_));
    }
    av_packet_unref(packet_);
    return ok;
}

bool ImaAdpcmCodec::decodeBlock(const std::uint8_t* block, std::int16_t* frames)
{
    if (!context_ || !av_codec_is_decoder(context_->codec)) {
        return false;
    }
    // av_new_packet allocates blockAlign bytes plus padding, so the decoder may read past the
    // data.
    if (av_new_packet(packet_, blockAlign_) < 0) {
        return false;
    }
    std::memcpy(packet_->data, block, static_cast<std::size_t>(blockAlign_));
    int rc = avcodec_send_packet(context_, packet_);
    av_packet_unref(packet_);
    if (rc < 0) {
        return false;
    }
    rc = avcodec_receive_frame(context_, frame_);
    // The decoded frame must hold exactly one block's frames in planar 16-bit; otherwise frames is
    // left unwritten.
    const bool ok = rc >= 0 && frame_->nb_samples == samplesPerBlock_ && frame_->format == AV_SAMPLE_FMT_S16P;
    if (ok) {
        for (int c = 0; c < channels_; ++c) {
            const auto* plane = reinterpret_cast<const std::int16_t*>(frame_->data[c]);
            for (int i = 0; i < samplesPerBlock_; ++i) {
                frames[i * channels_ + c] = plane[i];
            }
        }
    }
    av_frame_unref(frame_);
    return ok;
}

}  // namespace tavisto
