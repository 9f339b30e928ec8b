/*
 * Builds the sample sources that the simulated input device reads from: one that writes zeros, a
 * sine generator that keeps its phase between reads, and one that holds a whole WAV file's samples
 * in memory and hands them out frame by frame. makeSampleSource picks among them from a text spec.
 * makeWavFileSource walks the RIFF chunks itself and accepts only PCM at 8 or 16 bits with one or
 * two channels, turning 8-bit samples into signed 16-bit before storing them. Any failure sets err
 * and returns nullptr.
 */
#include "engine/simulated/sampleSource.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace tavisto {

namespace {

class SilenceSource : public SampleSource {
public:
    void read(std::int16_t* out, std::size_t frames, int channels, int /*rate*/) override
    {
        std::fill(out, out + frames * static_cast<std::size_t>(channels), std::int16_t{0});
    }
};

class ToneSource : public SampleSource {
public:
    ToneSource(double hz, double amplitude) : hz_(hz), amplitude_(amplitude) {}

    void read(std::int16_t* out, std::size_t frames, int channels, int rate) override
    {
        // Phase advance per frame in radians; for example 440 Hz at 44100 Hz gives about 0.0627
        // rad.
        const double step = 2.0 * M_PI * hz_ / rate;
        for (std::size_t i = 0; i < frames; ++i) {
            // Each frame gets one value, which is written to every channel; an amplitude up to
            // 32767 stays in the int16 range.
            const auto v = static_cast<std::int16_t>(std::lround(amplitude_ * std::sin(phase_)));
            // The phase stays small so a tone of hours keeps its precision.
            phase_ = std::fmod(phase_ + step, 2.0 * M_PI);
            for (int c = 0; c < channels; ++c) {
                *out++ = v;
            }
        }
    }

private:
    double hz_;
    double amplitude_;
    double phase_ = 0;
};

class WavFileSource : public SampleSource {
public:
    WavFileSource(std::vector<std::int16_t> samples, int channels) : samples_(std::move(samples)), channels_(channels)
    {
    }

    void read(std::int16_t* out, std::size_t frames, int channels, int /*rate*/) override
    {
        // Whole frames stored; the resize in makeWavFileSource makes samples_ a multiple of
        // channels_, so indexing below stays inside the vector.
        const std::size_t have = samples_.size() / static_cast<std::size_t>(channels_);
        for (std::size_t i = 0; i < frames; ++i, ++next_) {
            std::int16_t l = 0;
            std::int16_t r = 0;
            if (next_ < have) {
                l = samples_[next_ * channels_];
                // The last sample of the frame: for mono (channels_ 1) l and r read the same
                // sample, for stereo r is the right channel. Past the end both stay 0, which gives
                // silence.
                r = samples_[next_ * channels_ + channels_ - 1];
            }
            // The sum is taken in int, so it cannot overflow; for example l 1000 and r 3000 give
            // 2000.
            if (channels == 1) {
                *out++ = static_cast<std::int16_t>((l + r) / 2);
            } else {
                *out++ = l;
                *out++ = r;
            }
        }
    }

    // next_ keeps counting past the end while silence is read, so once this turns true it stays
    // true.
    bool ended() const override { return next_ >= samples_.size() / static_cast<std::size_t>(channels_); }

private:
    std::vector<std::int16_t> samples_;
    int channels_;
    std::size_t next_ = 0;
};

std::uint32_t le32(const unsigned char* p)
{
    // Little-endian; the top byte is cast to uint32 so that its shift into bit 31 is done in
    // unsigned arithmetic.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

std::unique_ptr<SampleSource> makeSilenceSource()
{
    return std::make_unique<SilenceSource>();
}

std::unique_ptr<SampleSource> makeToneSource(double hz, double amplitude)
{
    return std::make_unique<ToneSource>(hz, amplitude);
}

std::unique_ptr<SampleSource> makeWavFileSource(const std::string& path, AudioError& err)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A failed open may leave errno at 0; ENOENT then stands for both the code and its text.
        err = {errno ? errno : ENOENT, path + ": " + std::strerror(errno ? errno : ENOENT)};
        return nullptr;
    }
    // The whole file is read into memory before any parsing.
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto bad = [&] {
        err = {EINVAL, path + ": not a PCM WAV file"};
        return nullptr;
    };
    // The header needs 12 bytes: "RIFF", a size that is not checked, and "WAVE".
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        return bad();
    }
    int channels = 0;
    int bits = 0;
    const unsigned char* data = nullptr;
    std::size_t dataBytes = 0;
    // Each chunk is a 4-byte id, a 4-byte little-endian size and a body; the loop stops when fewer
    // than 8 bytes remain.
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const std::size_t size = le32(&file[at + 4]);
        const std::size_t body = at + 8;
        // Clamped to the bytes actually present, so a truncated chunk is never read past the
        // file's end.
        const std::size_t avail = std::min(size, file.size() - body);
        // Tag at offset 0, channels at 2 and bits per sample at 14 are read; the sample rate is
        // not.
        if (std::memcmp(&file[at], "fmt ", 4) == 0 && avail >= 16) {
            if (le16(&file[body]) != WAVE_FORMAT_PCM) {
                return bad();
            }
            channels = le16(&file[body + 2]);
            bits = le16(&file[body + 14]);
        } else if (std::memcmp(&file[at], "data", 4) == 0) {
            data = &file[body];
            dataBytes = avail;  // a cut-off file gives what it holds
        }
        // A chunk that claims more bytes than remain ends the walk, after its truncated data has
        // been taken.
        if (size > file.size() - body) {
            break;
        }
        // Odd-sized chunks carry one pad byte: a size of 5 puts the next chunk at body + 6.
        at = body + size + (size & 1);
    }
    // A data chunk with no fmt chunk leaves channels at 0 and is refused here.
    if (!data || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) {
        return bad();
    }
    std::vector<std::int16_t> samples;
    if (bits == 8) {
        samples.reserve(dataBytes);
        for (std::size_t i = 0; i < dataBytes; ++i) {
            // 8-bit WAV is unsigned with 128 as zero: 255 becomes 127 * 256 = 32512, and 0 becomes
            // -32768.
            samples.push_back(static_cast<std::int16_t>((data[i] - 128) * 256));
        }
    } else {
        samples.reserve(dataBytes / 2);
        // A trailing odd byte is dropped.
        for (std::size_t i = 0; i + 1 < dataBytes; i += 2) {
            samples.push_back(static_cast<std::int16_t>(le16(data + i)));
        }
    }
    // Trims a partial last frame; for example 5 stereo samples become 4.
    samples.resize(samples.size() / static_cast<std::size_t>(channels) * channels);
    return std::make_unique<WavFileSource>(std::move(samples), channels);
}

std::unique_ptr<SampleSource> makeSampleSource(const std::string& spec, AudioError& err)
{
    // An empty spec also means silence.
    if (spec.empty() || spec == "silence") {
        return makeSilenceSource();
    }
    if (spec == "tone") {
        return makeToneSource(440, 8000);
    }
    // rfind at position 0 tests only for the "tone:" prefix.
    if (spec.rfind("tone:", 0) == 0) {
        char* end = nullptr;
        const double hz = std::strtod(spec.c_str() + 5, &end);
        // The whole rest must parse as a number: with "tone:440x" end points at 'x', and with
        // "tone:" hz is 0; both fall through to the error.
        if (end && *end == '\0' && hz > 0 && hz < 100000) {
            return makeToneSource(hz, 8000);
        }
        err = {EINVAL, "bad tone: " + spec};
        return nullptr;
    }
    // Any other spec is taken as a file path.
    return makeWavFileSource(spec, err);
}

}  // namespace tavisto
