/*
 * Decodes an audio stream from a URL or from a caller's reader into 16-bit interleaved PCM at a
 * fixed rate and channel count, using FFmpeg. Impl owns every FFmpeg object. openUrl and
 * openReader each allocate a format context and then share finishOpen, which probes the stream,
 * picks the best audio stream, discards the others, opens a decoder and reads a first title.
 * readSome then drains decoded frames through a resampler that is rebuilt whenever the input rate,
 * layout or sample format changes, and it reads packets whenever the decoder has nothing more,
 * refreshing the title after each packet. takeTitle hands out each title change once. The
 * constructor installs a log callback, once per process, that masks user info in URLs.
 */
#include "engine/stream/streamDecoder.h"

#include "base/streamUrl.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace tavisto {

namespace {

// Bytes libavformat asks of a custom reader at a time.
constexpr int readerChunk = 32768;
// Packets in a row that decode to nothing: the stream is not the sound it claims to be.
constexpr int maxBadPackets = 200;
// Probing reads at most this much of a stream before it must know the format;
// a radio stream tells its format in its first kilobytes.
constexpr std::int64_t probeBytes = 512 * 1024;
// Stream analysis is bounded to 2 seconds, given in microseconds as FFmpeg expects.
constexpr std::int64_t analyzeMicroseconds = 2000000;
// Longest title kept, in bytes; song names take far less.
constexpr std::size_t maxTitleBytes = 400;

// The system's CA store, as Debian and Fedora lay it out.
const char* systemCaFile()
{
    // The first readable path wins; nullptr means no ca_file option is set.
    for (const char* path : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt"}) {
        if (::access(path, R_OK) == 0) {
            return path;
        }
    }
    return nullptr;
}

std::string avErrorText(int code)
{
    // Common failures get fixed texts for the user; any other code falls back to FFmpeg's own
    // text.
    switch (code) {
    case AVERROR_INVALIDDATA:
        return "音声のストリームではありません";
    case AVERROR_EOF:
        return "接続が切れました";
    case AVERROR_EXIT:
    case AVERROR(ETIMEDOUT):
        return "応答がありません";
    case AVERROR(ECONNREFUSED):
        return "接続を拒否されました";
    case AVERROR_HTTP_NOT_FOUND:
        return "見つかりません (404)";
    case AVERROR_HTTP_UNAUTHORIZED:
    case AVERROR_HTTP_FORBIDDEN:
        return "アクセスを拒否されました";
    default:
        break;
    }
    char text[AV_ERROR_MAX_STRING_SIZE] = "";
    av_strerror(code, text, sizeof text);
    return text;
}

// Titles come from outside: control characters go, and the length is bounded.
std::string cleanTitle(const std::string& raw)
{
    std::string t;
    for (const char c : raw) {
        // Drops bytes below 0x20 and DEL; bytes from 0x80 up are kept, so UTF-8 survives.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
            t += c;
        }
    }
    // An empty or all-space title becomes empty, and setTitle ignores empty titles.
    const auto first = t.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    t = t.substr(first, t.find_last_not_of(' ') - first + 1);
    if (t.size() > maxTitleBytes) {
        std::size_t cut = maxTitleBytes;
        // t[cut] is the first byte removed; continuation bytes (10xxxxxx) step cut back onto their
        // lead byte, so a character spanning the limit is dropped whole. For example, a 3-byte
        // character at 398..400 gives a cut of 398.
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xc0) == 0x80) {
            --cut;  // not inside a UTF-8 sequence
        }
        t.resize(cut);
    }
    return t;
}

// "StreamTitle='Artist - Song';StreamUrl='';" → "Artist - Song".
std::string icyStreamTitle(const std::string& packet)
{
    const std::string key = "StreamTitle='";
    const std::size_t at = packet.find(key);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t from = at + key.size();
    // "';" is the preferred end; without it the last quote after the start is used, or the
    // packet's end. For example, "StreamTitle='A - B'" gives "A - B".
    std::size_t end = packet.find("';", from);
    if (end == std::string::npos) {
        end = packet.rfind('\'');
        if (end == std::string::npos || end < from) {
            end = packet.size();
        }
    }
    return packet.substr(from, end - from);
}

void maskedLog(void* context, int level, const char* format, va_list args)
{
    // Honours the log level, which is quiet unless raised elsewhere.
    if (level > av_log_get_level()) {
        return;
    }
    char line[2048];
    int printPrefix = 1;
    // Formats the line as FFmpeg would, prefix included, before the URL user info is masked.
    av_log_format_line2(context, level, format, args, line, sizeof line, &printPrefix);
    std::fputs(maskUrlUserInfo(line).c_str(), stderr);
}

}  // namespace

struct StreamDecoder::Impl {
    int rate;
    int channels;
    Interrupt interrupt;
    Reader reader;
    AVFormatContext* fmt = nullptr;
    // Freed by the destructor itself, because with custom IO avformat_close_input leaves the pb
    // context alone.
    AVIOContext* io = nullptr;  // openReader's
    AVCodecContext* dec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* swr = nullptr;
    // The resampler's input rate, format and layout; convert compares these with each frame to
    // decide on a rebuild.
    AVChannelLayout swrInLayout{};
    int swrInRate = 0;
    // -1 is no sample format, so the first frame always builds a resampler.
    int swrInFormat = -1;
    int audioIndex = -1;
    AVCodecID codecId = AV_CODEC_ID_NONE;
    int badPackets = 0;
    int openCode = 0;  // avformat_open_input's answer
    std::string icyPacket;
    std::string title;
    bool titleChanged = false;

    Impl(int r, int c) : rate(r), channels(c) {}

    ~Impl()
    {
        // The format context is closed before io is freed, because fmt->pb points at io.
        swr_free(&swr);
        av_channel_layout_uninit(&swrInLayout);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&dec);
        avformat_close_input(&fmt);
        if (io) {
            // Freed through io->buffer rather than the pointer passed in, because FFmpeg may
            // replace the context's buffer.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    static int onInterrupt(void* u)
    {
        auto* self = static_cast<Impl*>(u);
        // A nonzero answer aborts blocking FFmpeg I/O; without a callback nothing is aborted.
        return self->interrupt && self->interrupt() ? 1 : 0;
    }

    static int onRead(void* u, std::uint8_t* buf, int size)
    {
        auto* self = static_cast<Impl*>(u);
        const int n = self->reader ? self->reader(buf, size) : 0;
        // A reader that returns 0 or less ends the stream.
        return n > 0 ? n : AVERROR_EOF;
    }

    bool openDecoder(std::string& error)
    {
        // Also called when the codec changes mid-stream, so the old context is freed first.
        avcodec_free_context(&dec);
        const AVStream* st = fmt->streams[audioIndex];
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) {
            error = "この音声の形式は復号できません";
            return false;
        }
        dec = avcodec_alloc_context3(codec);
        if (!dec || avcodec_parameters_to_context(dec, st->codecpar) < 0 || avcodec_open2(dec, codec, nullptr) < 0) {
            error = "この音声の形式は復号できません";
            return false;
        }
        // Remembered so that readSome can notice a codec switch.
        codecId = st->codecpar->codec_id;
        return true;
    }

    bool finishOpen(AVDictionary** options, const char* url, std::string& error)
    {
        // Both must be set before the open, which already probes.
        fmt->probesize = probeBytes;
        fmt->max_analyze_duration = analyzeMicroseconds;
        int r = avformat_open_input(&fmt, url, nullptr, options);
        openCode = r;
        if (r < 0) {
            error = avErrorText(r);
            return false;  // avformat_open_input freed the context
        }
        r = avformat_find_stream_info(fmt, nullptr);
        if (r < 0) {
            error = avErrorText(r);
            return false;
        }
        audioIndex = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (audioIndex < 0) {
            error = "音声が含まれていません";
            return false;
        }
        for (unsigned i = 0; i < fmt->nb_streams; ++i) {
            if (static_cast<int>(i) != audioIndex) {
                // Other streams are discarded so that the demuxer drops their packets; readSome
                // skips any that still arrive.
                fmt->streams[i]->discard = AVDISCARD_ALL;
            }
        }
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame) {
            error = avErrorText(AVERROR(ENOMEM));
            return false;
        }
        if (!openDecoder(error)) {
            return false;
        }
        // Gives a title straight after open, before any packet is read.
        readTitles();
        return true;
    }

    void setTitle(const std::string& raw)
    {
        const std::string t = cleanTitle(raw);
        // An empty or unchanged title raises no flag; the last good title stays.
        if (!t.empty() && t != title) {
            title = t;
            titleChanged = true;
        }
    }

    void readTitles()
    {
        if (fmt->pb) {
            std::uint8_t* icy = nullptr;
            // av_opt_get allocates the string, hence av_free. Only a packet that differs from the
            // last one is parsed.
            if (av_opt_get(fmt->pb, "icy_metadata_packet", AV_OPT_SEARCH_CHILDREN, &icy) >= 0 && icy) {
                const std::string packetText(reinterpret_cast<const char*>(icy));
                av_free(icy);
                if (packetText != icyPacket) {
                    icyPacket = packetText;
                    setTitle(icyStreamTitle(packetText));
                }
            }
        }
        AVStream* st = audioIndex >= 0 ? fmt->streams[audioIndex] : nullptr;
        const bool streamUpdated = st && (st->event_flags & AVSTREAM_EVENT_FLAG_METADATA_UPDATED);
        const bool fileUpdated = (fmt->event_flags & AVFMT_EVENT_FLAG_METADATA_UPDATED) != 0;
        // The dictionaries are read only when flagged as updated or while no title is known; the
        // stream's dictionary comes before the container's, and "title" before "StreamTitle".
        if (streamUpdated || fileUpdated || title.empty()) {
            for (AVDictionary* dict : {st ? st->metadata : nullptr, fmt->metadata}) {
                const AVDictionaryEntry* e = dict ? av_dict_get(dict, "title", nullptr, 0) : nullptr;
                if (!e) {
                    e = dict ? av_dict_get(dict, "StreamTitle", nullptr, 0) : nullptr;
                }
                if (e && e->value) {
                    setTitle(e->value);
                    break;
                }
            }
        }
        if (st) {
            // The flags are cleared so that the next call reacts only to newer updates.
            st->event_flags &= ~AVSTREAM_EVENT_FLAG_METADATA_UPDATED;
        }
        fmt->event_flags &= ~AVFMT_EVENT_FLAG_METADATA_UPDATED;
    }

    // The frame's sound, converted, appended to out; a frame the resampler
    // cannot take (a damaged stream's) is skipped.
    void convert(std::vector<std::int16_t>& out)
    {
        // Bounds that reject damaged frames before any resampler is built.
        if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->sample_rate > 1000000 ||
            frame->ch_layout.nb_channels <= 0 || frame->ch_layout.nb_channels > 64) {
            return;
        }
        AVChannelLayout inLayout{};
        // A layout of unspecified order gets the default layout for its channel count, so the
        // resampler can take it.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
        } else if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0) {
            return;
        }
        // The stream may change its rate, channels or sample format on the way.
        if (!swr || swrInRate != frame->sample_rate || swrInFormat != frame->format ||
            av_channel_layout_compare(&swrInLayout, &inLayout) != 0) {
            swr_free(&swr);
            AVChannelLayout outLayout{};
            av_channel_layout_default(&outLayout, channels);
            // Output is S16 interleaved at the fixed rate, in the default layout for the fixed
            // channel count.
            int r = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_S16, rate, &inLayout,
                                        static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
            av_channel_layout_uninit(&outLayout);
            if (r >= 0) {
                r = swr_init(swr);
            }
            // On failure swr is left null, so the next frame tries again.
            if (r < 0) {
                swr_free(&swr);
                av_channel_layout_uninit(&inLayout);
                return;
            }
            av_channel_layout_uninit(&swrInLayout);
            // The layout now belongs to swrInLayout; inLayout is zeroed so the uninit below frees
            // nothing twice.
            swrInLayout = inLayout;
            inLayout = AVChannelLayout{};
            swrInRate = frame->sample_rate;
            swrInFormat = frame->format;
        }
        av_channel_layout_uninit(&inLayout);
        // An upper bound that includes samples buffered in the resampler; out is grown by that
        // much and then shrunk to what was produced.
        const int most = swr_get_out_samples(swr, frame->nb_samples);
        if (most <= 0) {
            return;
        }
        const std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(most) * static_cast<std::size_t>(channels));
        // Interleaved S16 has a single plane.
        std::uint8_t* planes[1] = {reinterpret_cast<std::uint8_t*>(out.data() + at)};
        const int got = swr_convert(swr, planes, most, const_cast<const std::uint8_t**>(frame->extended_data),
                                    frame->nb_samples);
        // A negative result appends nothing.
        out.resize(at + static_cast<std::size_t>(std::max(got, 0)) * static_cast<std::size_t>(channels));
    }
};

StreamDecoder::StreamDecoder(int rate, int channels) : d_(std::make_unique<Impl>(rate, channels))
{
    // libavformat's own lines would name the URL, password and all, on
    // stderr; what went wrong reaches the user as a notice instead.
    // Other parts of the program may raise the level again, so whatever is
    // printed goes through the mask.
    static std::once_flag quiet;
    // Once per process, because the level and callback are global to FFmpeg.
    std::call_once(quiet, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_log_set_callback(&maskedLog);
    });
}

StreamDecoder::~StreamDecoder() = default;

bool StreamDecoder::openUrl(const std::string& url, Interrupt interrupt, std::string& error)
{
    d_->interrupt = std::move(interrupt);
    d_->fmt = avformat_alloc_context();
    if (!d_->fmt) {
        error = avErrorText(AVERROR(ENOMEM));
        return false;
    }
    // The callback receives Impl, which outlives fmt.
    d_->fmt->interrupt_callback = {&Impl::onInterrupt, d_.get()};
    AVDictionary* options = nullptr;
    // Segments and keys of a playlist come over the network only: a playlist
    // naming file: or other local URLs is refused.
    av_dict_set(&options, "protocol_whitelist", "http,https,tls,tcp,crypto", 0);
    // Asks the server for ICY metadata, which readTitles then picks up.
    av_dict_set(&options, "icy", "1", 0);
    av_dict_set(&options, "user_agent", "Tavisto", 0);
    // FFmpeg does not check certificates by default.
    av_dict_set(&options, "tls_verify", "1", 0);
    if (const char* ca = systemCaFile()) {
        av_dict_set(&options, "ca_file", ca, 0);
    }
    const bool ok = d_->finishOpen(&options, url.c_str(), error);
    av_dict_free(&options);
    // libavformat says only "I/O error" for a name that does not resolve or,
    // over https, a certificate it could not verify.
    if (!ok && d_->openCode == AVERROR(EIO)) {
        // Only an all-lower or all-upper https scheme is told apart.
        error = url.compare(0, 6, "https:") == 0 || url.compare(0, 6, "HTTPS:") == 0
                    ? "サーバーに接続できないか、サーバーの証明書を確かめられません"
                    : "サーバーに接続できません";
    }
    return ok;
}

bool StreamDecoder::openReader(Reader read, std::string& error)
{
    d_->reader = std::move(read);
    d_->fmt = avformat_alloc_context();
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(readerChunk));
    if (!d_->fmt || !buffer) {
        av_free(buffer);
        error = avErrorText(AVERROR(ENOMEM));
        return false;
    }
    // Read-only (write flag 0) with no write or seek callback.
    d_->io = avio_alloc_context(buffer, readerChunk, 0, d_.get(), &Impl::onRead, nullptr, nullptr);
    if (!d_->io) {
        av_free(buffer);
        error = avErrorText(AVERROR(ENOMEM));
        return false;
    }
    d_->fmt->pb = d_->io;
    // Marks the IO as custom, so avformat_close_input leaves it to the destructor.
    d_->fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    // A playlist read this way must not open anything itself.
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    // The URL is empty because all data comes through pb.
    const bool ok = d_->finishOpen(&options, "", error);
    av_dict_free(&options);
    return ok;
}

StreamDecoder::Result StreamDecoder::readSome(std::vector<std::int16_t>& out, std::string& error)
{
    Impl& d = *d_;
    // No decoder means no open succeeded.
    if (!d.dec) {
        error = "音声が含まれていません";
        return Result::failed;
    }
    for (;;) {
        // The decoder is drained before any new packet; frames that convert to nothing are
        // skipped.
        const int got = avcodec_receive_frame(d.dec, d.frame);
        if (got == 0) {
            const std::size_t before = out.size();
            d.convert(out);
            av_frame_unref(d.frame);
            if (out.size() > before) {
                // Audio resets the count of failed packets.
                d.badPackets = 0;
                return Result::audio;
            }
            continue;
        }
        const int r = av_read_frame(d.fmt, d.packet);
        // EOF counts as the end, as does a failed read when the IO context is at EOF with no error
        // and was not interrupted; an interrupt (AVERROR_EXIT) reports a failure.
        if (r == AVERROR_EOF || (r < 0 && d.fmt->pb && avio_feof(d.fmt->pb) && d.fmt->pb->error == 0 &&
                                 r != AVERROR_EXIT)) {
            return Result::ended;
        }
        if (r < 0) {
            error = avErrorText(r);
            return Result::failed;
        }
        // Titles are checked after every packet, because ICY and metadata updates arrive
        // mid-stream.
        d.readTitles();
        if (d.packet->stream_index != d.audioIndex) {
            av_packet_unref(d.packet);
            continue;
        }
        // A chained Ogg stream or a switched source may bring another codec.
        const AVStream* st = d.fmt->streams[d.audioIndex];
        // A codec change reopens the decoder; frames still held by the old one are lost.
        if (st->codecpar->codec_id != d.codecId && !d.openDecoder(error)) {
            av_packet_unref(d.packet);
            return Result::failed;
        }
        const int sent = avcodec_send_packet(d.dec, d.packet);
        av_packet_unref(d.packet);
        // EAGAIN is not counted; the 201st failed send since audio last came out ends decoding.
        if (sent < 0 && sent != AVERROR(EAGAIN) && ++d.badPackets > maxBadPackets) {
            error = "音声を復号できません";
            return Result::failed;
        }
    }
}

bool StreamDecoder::finite() const
{
    // Only a container that reports a positive duration counts as finite.
    return d_->fmt && d_->fmt->duration != AV_NOPTS_VALUE && d_->fmt->duration > 0;
}

bool StreamDecoder::takeTitle(std::string& title)
{
    // Each change is returned once; later calls return false until the title changes again.
    if (!d_->titleChanged) {
        return false;
    }
    d_->titleChanged = false;
    title = d_->title;
    return true;
}

}  // namespace tavisto
