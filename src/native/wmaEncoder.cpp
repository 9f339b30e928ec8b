#include "native/wmaEncoder.h"

#include "native/nativeMessage.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char* const kFormatRefused = "このテープファイルフォーマットからこのWMAフォーマットへは変換出来ません";

struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool fileOpen = false;
    bool writing = false;
    int blockAlign = 0;
    int64_t samplesEncoded = 0;           // at the output rate: the next frame's time
    std::vector<unsigned char> carry;     // the part of a sample frame a block ended in
    std::vector<unsigned char> scratch;
};

thread_local Writer* writer = nullptr;

// "CALL error 0xCODE : NAME", NAME being FFmpeg's own text for the code.
int32_t report(const char* call, int code)
{
    char name[AV_ERROR_MAX_STRING_SIZE] = "";
    if (code < 0) {
        av_strerror(code, name, sizeof name);
    }
    char text[512];
    std::snprintf(text, sizeof text, "%s error 0x%08x : %s", call, static_cast<unsigned>(code), name);
    tavisto_native::showNativeMessage(text, "");
    return code;
}

void freeWriter(Writer*& w)
{
    if (!w) {
        return;
    }
    if (w->fileOpen) {
        avio_closep(&w->format->pb);
    }
    av_packet_free(&w->packet);
    av_frame_free(&w->frame);
    if (w->fifo) {
        av_audio_fifo_free(w->fifo);
    }
    swr_free(&w->resampler);
    avcodec_free_context(&w->codec);
    avformat_free_context(w->format);
    delete w;
    w = nullptr;
}

// Moves every packet the encoder has ready into the file.
int drainPackets(Writer& w)
{
    for (;;) {
        int r = avcodec_receive_packet(w.codec, w.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            return 0;
        }
        if (r < 0) {
            return report("avcodec_receive_packet", r);
        }
        av_packet_rescale_ts(w.packet, w.codec->time_base, w.stream->time_base);
        w.packet->stream_index = w.stream->index;
        r = av_interleaved_write_frame(w.format, w.packet);
        if (r < 0) {
            return report("av_interleaved_write_frame", r);
        }
    }
}

// Encodes whole frames from the FIFO; at the end also the rest, padded with
// silence (the encoder takes only whole frames).
int encodeFromFifo(Writer& w, bool final)
{
    const int frameSize = w.codec->frame_size;
    while (av_audio_fifo_size(w.fifo) >= frameSize || (final && av_audio_fifo_size(w.fifo) > 0)) {
        int r = av_frame_make_writable(w.frame);
        if (r < 0) {
            return report("av_frame_make_writable", r);
        }
        const int n = av_audio_fifo_read(w.fifo, reinterpret_cast<void**>(w.frame->data), frameSize);
        if (n < frameSize) {
            av_samples_set_silence(w.frame->data, n, frameSize - n, w.codec->ch_layout.nb_channels,
                                   w.codec->sample_fmt);
        }
        w.frame->pts = w.samplesEncoded;
        w.samplesEncoded += frameSize;
        r = avcodec_send_frame(w.codec, w.frame);
        if (r < 0) {
            return report("avcodec_send_frame", r);
        }
        r = drainPackets(w);
        if (r < 0) {
            return r;
        }
    }
    return 0;
}

// Resamples count sample frames (null: what the resampler still holds) into the FIFO.
int resampleIntoFifo(Writer& w, const unsigned char* in, int count)
{
    const int outMax = swr_get_out_samples(w.resampler, count);
    if (outMax < 0) {
        return report("swr_get_out_samples", outMax);
    }
    const int channels = w.codec->ch_layout.nb_channels;
    const int planeBytes = outMax * static_cast<int>(sizeof(float));
    w.scratch.resize(static_cast<std::size_t>(planeBytes * channels + 64));
    uint8_t* planes[2] = {w.scratch.data(), w.scratch.data() + planeBytes};
    const uint8_t* inPlanes[1] = {in};
    const int got = swr_convert(w.resampler, planes, outMax, in ? inPlanes : nullptr, in ? count : 0);
    if (got < 0) {
        return report("swr_convert", got);
    }
    if (got > 0 && av_audio_fifo_write(w.fifo, reinterpret_cast<void**>(planes), got) < got) {
        return report("av_audio_fifo_write", AVERROR(ENOMEM));
    }
    return 0;
}

int appendSilence(Writer& w, int count)
{
    const int channels = w.codec->ch_layout.nb_channels;
    w.scratch.assign(static_cast<std::size_t>(count) * sizeof(float) * static_cast<std::size_t>(channels), 0);
    uint8_t* planes[2] = {w.scratch.data(), w.scratch.data() + static_cast<std::size_t>(count) * sizeof(float)};
    return av_audio_fifo_write(w.fifo, reinterpret_cast<void**>(planes), count) < count
               ? report("av_audio_fifo_write", AVERROR(ENOMEM))
               : 0;
}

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
    freeWriter(writer);  // a writer a caller never closed
    if (bitsPerSample != 16 || channels < 1 || channels > 2 || samplesPerSec < 8000 || samplesPerSec > 48000) {
        tavisto_native::showNativeMessage(kFormatRefused, "");
        return -1;
    }
    if (!path || !*path) {
        return report("avio_open", AVERROR(EINVAL));
    }
    av_log_set_level(AV_LOG_ERROR);
    writer = new Writer;
    Writer& w = *writer;
    w.blockAlign = channels * 2;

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

    int r = avformat_alloc_output_context2(&w.format, nullptr, "asf", path);
    if (r < 0 || !w.format) {
        return report("avformat_alloc_output_context2", r < 0 ? r : AVERROR(ENOMEM));
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!codec) {
        return report("avcodec_find_encoder", AVERROR_ENCODER_NOT_FOUND);
    }
    w.stream = avformat_new_stream(w.format, nullptr);
    w.codec = avcodec_alloc_context3(codec);
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    if (!w.stream || !w.codec || !w.frame || !w.packet) {
        return report("avcodec_alloc_context3", AVERROR(ENOMEM));
    }
    w.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    w.codec->sample_rate = outRate;
    av_channel_layout_default(&w.codec->ch_layout, outChannels);
    w.codec->bit_rate = bitRate;
    w.codec->time_base = AVRational{1, outRate};
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) {
        w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    r = avcodec_open2(w.codec, codec, nullptr);
    if (r == AVERROR(EINVAL)) {
        tavisto_native::showNativeMessage(kFormatRefused, "");
        return -1;
    }
    if (r < 0) {
        return report("avcodec_open2", r);
    }
    r = avcodec_parameters_from_context(w.stream->codecpar, w.codec);
    if (r < 0) {
        return report("avcodec_parameters_from_context", r);
    }
    w.stream->time_base = w.codec->time_base;

    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, channels);
    r = swr_alloc_set_opts2(&w.resampler, &w.codec->ch_layout, w.codec->sample_fmt, outRate, &inLayout,
                            AV_SAMPLE_FMT_S16, samplesPerSec, 0, nullptr);
    if (r >= 0) {
        r = swr_init(w.resampler);
    }
    if (r < 0) {
        return report("swr_init", r);
    }
    w.fifo = av_audio_fifo_alloc(w.codec->sample_fmt, outChannels, w.codec->frame_size * 2);
    w.frame->nb_samples = w.codec->frame_size;
    w.frame->format = w.codec->sample_fmt;
    w.frame->sample_rate = outRate;
    r = w.fifo ? av_channel_layout_copy(&w.frame->ch_layout, &w.codec->ch_layout) : AVERROR(ENOMEM);
    if (r >= 0) {
        r = av_frame_get_buffer(w.frame, 0);
    }
    if (r < 0) {
        return report("av_frame_get_buffer", r);
    }

    av_dict_set(&w.format->metadata, "WM/TrackNumber", track ? track : "", 0);
    r = avio_open(&w.format->pb, path, AVIO_FLAG_WRITE);
    if (r < 0) {
        return report("avio_open", r);
    }
    w.fileOpen = true;
    r = avformat_write_header(w.format, nullptr);
    if (r < 0) {
        return report("avformat_write_header", r);
    }
    w.writing = true;
    return 0;
}

int32_t WMAWriteSamples(const void* data, int32_t n)
{
    if (!writer || !writer->writing) {
        return report("WMAWriteSamples", AVERROR(EINVAL));
    }
    Writer& w = *writer;
    if (!data || n <= 0) {
        return 0;
    }
    // The stream's clock is the PCM handed in: every whole sample frame goes
    // through, a split one waits for the next block.
    const auto* in = static_cast<const unsigned char*>(data);
    std::size_t taken = 0;
    if (!w.carry.empty()) {
        while (w.carry.size() < static_cast<std::size_t>(w.blockAlign) && taken < static_cast<std::size_t>(n)) {
            w.carry.push_back(in[taken++]);
        }
        if (w.carry.size() == static_cast<std::size_t>(w.blockAlign)) {
            const int r = resampleIntoFifo(w, w.carry.data(), 1);
            if (r < 0) {
                return r;
            }
            w.carry.clear();
        }
    }
    const std::size_t rest = static_cast<std::size_t>(n) - taken;
    const int frames = static_cast<int>(rest / static_cast<std::size_t>(w.blockAlign));
    if (frames > 0) {
        const int r = resampleIntoFifo(w, in + taken, frames);
        if (r < 0) {
            return r;
        }
    }
    const std::size_t used = taken + static_cast<std::size_t>(frames) * static_cast<std::size_t>(w.blockAlign);
    w.carry.insert(w.carry.end(), in + used, in + n);
    return encodeFromFifo(w, false);
}

int32_t WMACloseEncoder(void)
{
    if (!writer) {
        return 0;
    }
    Writer& w = *writer;
    int32_t result = 0;
    if (w.writing) {
        w.writing = false;
        int r = resampleIntoFifo(w, nullptr, 0);
        // Decoders give out one frame late: one frame of silence more lets
        // them reach the song's last sample.
        const int tail = w.codec->initial_padding > 0 ? w.codec->initial_padding : w.codec->frame_size;
        if (r >= 0) {
            r = appendSilence(w, tail);
        }
        if (r >= 0) {
            r = encodeFromFifo(w, true);
        }
        if (r >= 0) {
            r = avcodec_send_frame(w.codec, nullptr);
            r = r < 0 ? report("avcodec_send_frame", r) : drainPackets(w);
        }
        if (r >= 0) {
            r = av_write_trailer(w.format);
            if (r < 0) {
                report("av_write_trailer", r);
            }
        }
        result = r < 0 ? r : 0;
    }
    if (w.fileOpen) {
        const int r = avio_closep(&w.format->pb);
        w.fileOpen = false;
        if (r < 0 && result == 0) {
            result = report("avio_closep", r);
        }
    }
    freeWriter(writer);
    return result;
}
