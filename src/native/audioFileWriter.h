#pragma once
/* One audio file written by an FFmpeg encoder and muxer from interleaved
   8-bit (unsigned) or 16-bit PCM, for the encoders of libtavisto.so that
   take PCM blocks in any size. Internal to the library: not exported. */

#include <cstdint>
#include <vector>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;

namespace tavisto_native {

struct AudioFileSpec {
    const char* container;   // libavformat's muxer name: "flac", "ogg", "asf"
    const char* encoder;     // libavcodec's encoder name: "flac", "libopus", "wmav2"
    int sampleFormat;        // AVSampleFormat the encoder takes
    int outRate;             // 0: the input's rate
    int outChannels;         // 0: the input's channels
    std::int64_t bitRate;    // bits per second; 0: the encoder's choice
    int compressionLevel;    // -1: the encoder's default
    const char* const* comments;  // "KEY=value" in UTF-8, NULL-terminated; NULL for none
    // A container that cannot say where the audio ends: one frame of silence
    // more lets decoders, which give out a frame late, reach the last sample.
    bool silentTail;
    // Shown instead of the encoder's error, with -1, when it refuses the
    // format (rate, channels, bit rate); NULL: the error as it is.
    const char* refusedText;
};

class AudioFileWriter {
public:
    AudioFileWriter() = default;
    ~AudioFileWriter();
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    /* Opens path for PCM of channels (1, 2), rate and bits (8, 16). Failures
       are shown as "CALL error 0xCODE : NAME"; returns 0 or FFmpeg's code. */
    int open(const char* path, int channels, int rate, int bits, const AudioFileSpec& spec);
    /* Encodes n bytes; a sample frame split between blocks waits for the next. */
    int write(const void* data, int n);
    /* Encodes what is left, ends the stream and closes the file; 0 or the code. */
    int close();

private:
    // The parts of open, in its order; each returns 0 or the code reported.
    int openEncoder(const AudioFileSpec& spec, int outRate, int outChannels);
    int allocFrame(int sampleFormat, int outChannels, int outRate);
    int openFile(const char* path, const AudioFileSpec& spec);
    int appendSilence(int count);
    int drainPackets();
    int encodeFromFifo(bool final);
    int resampleIntoFifo(const unsigned char* in, int count);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool fileOpen_ = false;
    bool writing_ = false;
    bool silentTail_ = false;
    int blockAlign_ = 0;
    std::int64_t samplesEncoded_ = 0;        // at the output rate: the next frame's time
    std::vector<unsigned char> carry_;       // the part of a sample frame a block ended in
    std::vector<unsigned char> scratch_;
};

/* "CALL error 0xCODE : NAME" through the library's message handler; returns code. */
int reportAvError(const char* call, int code);

/* The exported routines' shapes over a thread's writer: a new writer opened
   (a previous one a caller never closed is dropped), a block written (call
   names the routine when there is no writer), the writer closed and freed
   (0 without one). */
int openWriter(AudioFileWriter*& writer, const char* path, int channels, int rate, int bits,
               const AudioFileSpec& spec);
int writeWriter(AudioFileWriter* writer, const void* data, int n, const char* call);
int closeWriter(AudioFileWriter*& writer);

}  // namespace tavisto_native
