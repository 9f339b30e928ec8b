#include "decodedAudio.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tavisto::test {

DecodedAudio decodeAudio(const std::string& path)
{
    DecodedAudio out;
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        return out;
    }
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int stream = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    }
    if (stream >= 0) {
        const AVDictionaryEntry* e = nullptr;
        while ((e = av_dict_get(format->metadata, "", e, AV_DICT_IGNORE_SUFFIX))) {
            std::string key = e->key;
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
            out.tags[key] = e->value;
        }
        const AVCodecParameters* par = format->streams[stream]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, par);
        out.codec = decoder ? decoder->name : "";
        out.bitRate = par->bit_rate;
        if (decoder && avcodec_open2(codec, decoder, nullptr) >= 0) {
            out.sampleRate = codec->sample_rate;
            out.channels = codec->ch_layout.nb_channels;
            swr_alloc_set_opts2(&swr, &codec->ch_layout, AV_SAMPLE_FMT_S16, codec->sample_rate, &codec->ch_layout,
                                codec->sample_fmt, codec->sample_rate, 0, nullptr);
            swr_init(swr);
            auto take = [&]() {
                while (avcodec_receive_frame(codec, frame) >= 0) {
                    const std::size_t at = out.samples.size();
                    out.samples.resize(at + static_cast<std::size_t>(frame->nb_samples * out.channels));
                    uint8_t* dst[1] = {reinterpret_cast<uint8_t*>(out.samples.data() + at)};
                    const int got = swr_convert(swr, dst, frame->nb_samples,
                                                const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
                    out.samples.resize(at + static_cast<std::size_t>(std::max(got, 0) * out.channels));
                }
            };
            while (av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0) {
                    take();
                }
                av_packet_unref(packet);
            }
            avcodec_send_packet(codec, nullptr);
            take();
            out.ok = true;
        }
    }
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return out;
}

double bestCorrelation(const std::vector<double>& a, const std::vector<double>& b, int maxShift)
{
    double best = -1;
    for (int shift = -maxShift; shift <= maxShift; ++shift) {
        double ab = 0, aa = 0, bb = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            const long j = static_cast<long>(i) + shift;
            if (j < 0 || j >= static_cast<long>(b.size())) {
                continue;
            }
            ab += a[i] * b[static_cast<std::size_t>(j)];
            aa += a[i] * a[i];
            bb += b[static_cast<std::size_t>(j)] * b[static_cast<std::size_t>(j)];
        }
        if (aa > 0 && bb > 0) {
            best = std::max(best, ab / std::sqrt(aa * bb));
        }
    }
    return best;
}

std::vector<double> channelOf(const std::vector<std::int16_t>& interleaved, int channels, int channel)
{
    std::vector<double> out;
    for (std::size_t i = static_cast<std::size_t>(channel); i < interleaved.size(); i += static_cast<std::size_t>(channels)) {
        out.push_back(interleaved[i]);
    }
    return out;
}

}  // namespace tavisto::test
