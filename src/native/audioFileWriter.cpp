/*
 * Encodes interleaved 8- or 16-bit PCM into an audio file through the libav libraries. open builds
 * everything in order: the muxer context, then the encoder, then the resampler and FIFO (both need
 * the encoder's layout and frame size), then the file and its header. Each write resamples whole
 * sample frames into the FIFO and encodes only full frames; bytes of a split sample frame are
 * carried to the next call. close flushes the resampler, adds an optional silent tail, encodes the
 * short remainder, drains the encoder and writes the trailer. Every failure is shown as a native
 * message and returned as a negative libav code.
 */
#include "native/audioFileWriter.h"

#include "native/nativeMessage.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

#include <cstdio>
#include <cstring>
#include <string>

namespace tavisto_native {

// Returns code unchanged so callers can write return reportAvError(...); libav's text is looked up
// only for negative codes. For example, AVERROR(EINVAL), which is -22, prints as 0xffffffea.
int reportAvError(const char* call, int code)
{
    char name[AV_ERROR_MAX_STRING_SIZE] = "";
    if (code < 0) {
        av_strerror(code, name, sizeof name);
    }
    char text[512];
    std::snprintf(text, sizeof text, "%s error 0x%08x : %s", call, static_cast<unsigned>(code), name);
    showNativeMessage(text, "");
    return code;
}

AudioFileWriter::~AudioFileWriter()
{
    // The file is closed only while openFile's avio_open stands and close has not run, so it is
    // never closed twice.
    if (fileOpen_) {
        avio_closep(&format_->pb);
    }
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    if (fifo_) {
        av_audio_fifo_free(fifo_);
    }
    swr_free(&resampler_);
    avcodec_free_context(&codec_);
    avformat_free_context(format_);
}

int AudioFileWriter::open(const char* path, int channels, int rate, int bits, const AudioFileSpec& spec)
{
    if (!path || !*path) {
        return reportAvError("avio_open", AVERROR(EINVAL));
    }
    // Only mono or stereo, 8 or 16 bits, at a positive rate is accepted as input.
    if ((bits != 8 && bits != 16) || channels < 1 || channels > 2 || rate <= 0) {
        return reportAvError("avcodec_open2", AVERROR(EINVAL));
    }
    av_log_set_level(AV_LOG_ERROR);
    // The bytes of one input sample frame; for stereo 16-bit, 2*16/8 = 4.
    blockAlign_ = channels * bits / 8;
    // A spec value of zero or less keeps the input's own value; outRate 0 with rate 44100 encodes
    // at 44100.
    const int outRate = spec.outRate > 0 ? spec.outRate : rate;
    const int outChannels = spec.outChannels > 0 ? spec.outChannels : channels;
    silentTail_ = spec.silentTail;

    // spec.container names the muxer; when it is null, libavformat guesses the muxer from the
    // path's extension.
    int r = avformat_alloc_output_context2(&format_, nullptr, spec.container, path);
    if (r < 0 || !format_) {
        // Success without a context is treated as out of memory.
        return reportAvError("avformat_alloc_output_context2", r < 0 ? r : AVERROR(ENOMEM));
    }
    r = openEncoder(spec, outRate, outChannels);
    if (r < 0) {
        return r;
    }
    const auto sampleFormat = static_cast<AVSampleFormat>(spec.sampleFormat);
    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, channels);
    // Converts the input's interleaved U8 or S16 at its rate and default layout into the encoder's
    // sample format, rate and layout.
    r = swr_alloc_set_opts2(&resampler_, &codec_->ch_layout, sampleFormat, outRate, &inLayout,
                            bits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16, rate, 0, nullptr);
    if (r >= 0) {
        r = swr_init(resampler_);
    }
    if (r < 0) {
        return reportAvError("swr_init", r);
    }
    // Comes after openEncoder because the encoder's frame_size is known only once it is open.
    r = allocFrame(sampleFormat, outChannels, outRate);
    if (r < 0) {
        return r;
    }
    // On any earlier failure the partly built state stays for the destructor to free.
    return openFile(path, spec);
}

int AudioFileWriter::openEncoder(const AudioFileSpec& spec, int outRate, int outChannels)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(spec.encoder);
    if (!codec) {
        return reportAvError("avcodec_find_encoder", AVERROR_ENCODER_NOT_FOUND);
    }
    stream_ = avformat_new_stream(format_, nullptr);
    codec_ = avcodec_alloc_context3(codec);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    // Any of the four allocations failing is reported as one out-of-memory error.
    if (!stream_ || !codec_ || !frame_ || !packet_) {
        return reportAvError("avcodec_alloc_context3", AVERROR(ENOMEM));
    }
    codec_->sample_fmt = static_cast<AVSampleFormat>(spec.sampleFormat);
    codec_->sample_rate = outRate;
    av_channel_layout_default(&codec_->ch_layout, outChannels);
    if (spec.bitRate > 0) {
        codec_->bit_rate = spec.bitRate;
    }
    if (spec.compressionLevel >= 0) {
        codec_->compression_level = spec.compressionLevel;
    }
    // One tick per output sample, so a frame's pts is simply the count of samples encoded before
    // it.
    codec_->time_base = AVRational{1, outRate};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) {
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    int r = avcodec_open2(codec_, codec, nullptr);
    // An encoder that refuses these settings shows spec.refusedText instead of the generic error
    // and returns -1.
    if (r == AVERROR(EINVAL) && spec.refusedText) {
        showNativeMessage(spec.refusedText, "");
        return -1;
    }
    if (r < 0) {
        return reportAvError("avcodec_open2", r);
    }
    // The stream takes its parameters from the opened encoder, so the header written later
    // describes it.
    r = avcodec_parameters_from_context(stream_->codecpar, codec_);
    if (r < 0) {
        return reportAvError("avcodec_parameters_from_context", r);
    }
    stream_->time_base = codec_->time_base;
    return 0;
}

int AudioFileWriter::allocFrame(int sampleFormat, int outChannels, int outRate)
{
    // An encoder with no fixed frame size (frame_size 0) is fed 4096-sample frames.
    const int frameSize = codec_->frame_size > 0 ? codec_->frame_size : 4096;
    fifo_ = av_audio_fifo_alloc(static_cast<AVSampleFormat>(sampleFormat), outChannels, frameSize * 2);
    frame_->nb_samples = frameSize;
    frame_->format = sampleFormat;
    frame_->sample_rate = outRate;
    // A failed FIFO allocation is reported under av_frame_get_buffer.
    int r = fifo_ ? av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout) : AVERROR(ENOMEM);
    if (r >= 0) {
        r = av_frame_get_buffer(frame_, 0);
    }
    if (r < 0) {
        return reportAvError("av_frame_get_buffer", r);
    }
    return 0;
}

int AudioFileWriter::openFile(const char* path, const AudioFileSpec& spec)
{
    // The Ogg muxer takes its comments from the stream, the FLAC muxer from the file.
    for (const char* const* c = spec.comments; c && *c; ++c) {
        // Entries look like "KEY=value"; one with no '=' or an empty key is skipped. A repeated
        // key replaces the earlier value.
        const char* eq = std::strchr(*c, '=');
        if (!eq || eq == *c) {
            continue;
        }
        const std::string key(*c, static_cast<std::size_t>(eq - *c));
        av_dict_set(&format_->metadata, key.c_str(), eq + 1, 0);
        av_dict_set(&stream_->metadata, key.c_str(), eq + 1, 0);
    }
    int r = avio_open(&format_->pb, path, AVIO_FLAG_WRITE);
    if (r < 0) {
        return reportAvError("avio_open", r);
    }
    // Set before the header is written, so a failing header still leaves the file for close or the
    // destructor to close.
    fileOpen_ = true;
    r = avformat_write_header(format_, nullptr);
    if (r < 0) {
        return reportAvError("avformat_write_header", r);
    }
    // write refuses samples until this point.
    writing_ = true;
    return 0;
}

int AudioFileWriter::drainPackets()
{
    for (;;) {
        int r = avcodec_receive_packet(codec_, packet_);
        // EAGAIN means the encoder wants more input and EOF means it is fully flushed; both end
        // the loop with success.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
            return 0;
        }
        if (r < 0) {
            return reportAvError("avcodec_receive_packet", r);
        }
        // The muxer may have changed the stream's time base while writing the header, so
        // timestamps are converted from the encoder's.
        av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        r = av_interleaved_write_frame(format_, packet_);
        if (r < 0) {
            return reportAvError("av_interleaved_write_frame", r);
        }
    }
}

// Whole frames from the FIFO; at the end the rest as a short last frame, so
// the stream holds exactly the samples given, or padded with silence for an
// encoder that takes whole frames only.
int AudioFileWriter::encodeFromFifo(bool final)
{
    // frame_->nb_samples always holds the full frame size between sends.
    const int frameSize = frame_->nb_samples;
    const bool shortLast = (codec_->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
    for (;;) {
        const int available = av_audio_fifo_size(fifo_);
        // Without final, a partial frame waits in the FIFO for more samples.
        if (available <= 0 || (available < frameSize && !final)) {
            return 0;
        }
        int r = av_frame_make_writable(frame_);
        if (r < 0) {
            return reportAvError("av_frame_make_writable", r);
        }
        int n = av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), frameSize);
        // With frameSize 1152 and 300 samples left at the end, an encoder without small-last-frame
        // support gets 852 silent samples appended and n becomes 1152.
        if (n < frameSize && !shortLast) {
            av_samples_set_silence(frame_->data, n, frameSize - n, codec_->ch_layout.nb_channels, codec_->sample_fmt);
            n = frameSize;
        }
        frame_->nb_samples = n;
        frame_->pts = samplesEncoded_;
        samplesEncoded_ += n;
        r = avcodec_send_frame(codec_, frame_);
        // Restored so the next read and later calls ask for a full frame again.
        frame_->nb_samples = frameSize;
        if (r < 0) {
            return reportAvError("avcodec_send_frame", r);
        }
        r = drainPackets();
        if (r < 0) {
            return r;
        }
    }
}

// count sample frames (null: what the resampler still holds) into the FIFO.
int AudioFileWriter::resampleIntoFifo(const unsigned char* in, int count)
{
    // An upper bound on the output for count inputs plus what the resampler already holds; 0 when
    // flushing with nothing buffered.
    const int outMax = swr_get_out_samples(resampler_, count);
    if (outMax < 0) {
        return reportAvError("swr_get_out_samples", outMax);
    }
    if (outMax == 0) {
        return 0;
    }
    const int channels = codec_->ch_layout.nb_channels;
    const int bytes = av_samples_get_buffer_size(nullptr, channels, outMax, codec_->sample_fmt, 1);
    if (bytes < 0) {
        return reportAvError("av_samples_get_buffer_size", bytes);
    }
    scratch_.resize(static_cast<std::size_t>(bytes));
    uint8_t* planes[8] = {};
    av_samples_fill_arrays(planes, nullptr, scratch_.data(), channels, outMax, codec_->sample_fmt, 1);
    const uint8_t* inPlanes[1] = {in};
    // A null input drains the resampler's delayed samples.
    const int got = swr_convert(resampler_, planes, outMax, in ? inPlanes : nullptr, in ? count : 0);
    if (got < 0) {
        return reportAvError("swr_convert", got);
    }
    if (got > 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), got) < got) {
        return reportAvError("av_audio_fifo_write", AVERROR(ENOMEM));
    }
    return 0;
}

// count silent samples in the encoder's format go into the FIFO, reusing scratch_.
int AudioFileWriter::appendSilence(int count)
{
    const int channels = codec_->ch_layout.nb_channels;
    const int bytes = av_samples_get_buffer_size(nullptr, channels, count, codec_->sample_fmt, 1);
    if (bytes < 0) {
        return reportAvError("av_samples_get_buffer_size", bytes);
    }
    scratch_.resize(static_cast<std::size_t>(bytes));
    uint8_t* planes[8] = {};
    av_samples_fill_arrays(planes, nullptr, scratch_.data(), channels, count, codec_->sample_fmt, 1);
    av_samples_set_silence(planes, 0, count, channels, codec_->sample_fmt);
    return av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), count) < count
               ? reportAvError("av_audio_fifo_write", AVERROR(ENOMEM))
               : 0;
}

int AudioFileWriter::write(const void* data, int n)
{
    // Rejected before a successful open and after close.
    if (!writing_) {
        return reportAvError("WriteSamples", AVERROR(EINVAL));
    }
    if (!data || n <= 0) {
        return 0;
    }
    const auto* in = static_cast<const unsigned char*>(data);
    const auto align = static_cast<std::size_t>(blockAlign_);
    std::size_t taken = 0;
    // The bytes of a sample frame split across calls are completed first. With align 4 and 1
    // carried byte, a 10-byte call takes 3 to finish it, then encodes (10-3)/4 = 1 frame and
    // carries 3 bytes.
    if (!carry_.empty()) {
        while (carry_.size() < align && taken < static_cast<std::size_t>(n)) {
            carry_.push_back(in[taken++]);
        }
        if (carry_.size() == align) {
            const int r = resampleIntoFifo(carry_.data(), 1);
            if (r < 0) {
                return r;
            }
            carry_.clear();
        }
    }
    const int frames = static_cast<int>((static_cast<std::size_t>(n) - taken) / align);
    if (frames > 0) {
        const int r = resampleIntoFifo(in + taken, frames);
        if (r < 0) {
            return r;
        }
    }
    const std::size_t used = taken + static_cast<std::size_t>(frames) * align;
    carry_.insert(carry_.end(), in + used, in + n);
    return encodeFromFifo(false);
}

int AudioFileWriter::close()
{
    int result = 0;
    if (writing_) {
        // Cleared first, so after any failure neither write nor a second close encodes again.
        // Bytes still in carry_ are not encoded.
        writing_ = false;
        int r = resampleIntoFifo(nullptr, 0);
        if (r >= 0 && silentTail_) {
            // The tail is the encoder's initial_padding when that is positive, else one frame of
            // silence.
            r = appendSilence(codec_->initial_padding > 0 ? codec_->initial_padding : frame_->nb_samples);
        }
        if (r >= 0) {
            r = encodeFromFifo(true);
        }
        if (r >= 0) {
            // A null frame puts the encoder into draining, so drainPackets runs until EOF.
            r = avcodec_send_frame(codec_, nullptr);
            r = r < 0 ? reportAvError("avcodec_send_frame", r) : drainPackets();
        }
        if (r >= 0) {
            r = av_write_trailer(format_);
            if (r < 0) {
                reportAvError("av_write_trailer", r);
            }
        }
        // result keeps the first error.
        result = r < 0 ? r : 0;
    }
    // The file is closed even after an encoding failure; a close error is reported only when
    // nothing failed before it.
    if (fileOpen_) {
        const int r = avio_closep(&format_->pb);
        fileOpen_ = false;
        if (r < 0 && result == 0) {
            result = reportAvError("avio_closep", r);
        }
    }
    return result;
}

int openWriter(AudioFileWriter*& writer, const char* path, int channels, int rate, int bits,
               const AudioFileSpec& spec)
{
    // The old writer's destructor closes its file without writing a trailer. The new writer stays
    // assigned even when open fails, so closeWriter must still be called.
    delete writer;
    writer = new AudioFileWriter;
    return writer->open(path, channels, rate, bits, spec);
}

int writeWriter(AudioFileWriter* writer, const void* data, int n, const char* call)
{
    // A null writer is reported under the caller's name.
    return writer ? writer->write(data, n) : reportAvError(call, AVERROR(EINVAL));
}

int closeWriter(AudioFileWriter*& writer)
{
    // Whatever close returns, the writer is deleted and the pointer set to null.
    if (!writer) {
        return 0;
    }
    const int r = writer->close();
    delete writer;
    writer = nullptr;
    return r;
}

}  // namespace tavisto_native
