#pragma once
// Song audio for the encoder tests: a tone with noise that reaches both
// extremes of the sample range, as the tape stores it, and the 16-bit PCM
// that decoding it gives.

#include "base/waveFormat.h"
#include "encodeFixture.h"
#include "engine/tapeSampleCodec.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace tavisto::test {

// frames of 16-bit interleaved audio: the tones of tone(), noise, and the
// first two frames at the lowest and highest sample.
inline std::vector<std::int16_t> busySamples(int rate, int channels, std::size_t frames)
{
    std::vector<std::int16_t> v = tone(rate, channels, frames, 16000);
    std::mt19937 random(static_cast<unsigned>(rate * channels));
    std::uniform_int_distribution<int> noise(-6000, 6000);
    for (std::int16_t& s : v) {
        s = static_cast<std::int16_t>(std::clamp(s + noise(random), -32768, 32767));
    }
    for (int c = 0; c < channels && v.size() >= static_cast<std::size_t>(2 * channels); ++c) {
        v[static_cast<std::size_t>(c)] = -32768;
        v[static_cast<std::size_t>(channels + c)] = 32767;
    }
    return v;
}

// The tape bytes of samples in format f (8-bit: the top byte, unsigned;
// ADPCM: encoded, whole blocks).
inline std::vector<std::uint8_t> tapeBytes(const WaveFormat& f, const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> bytes;
    if (f.wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
        TapeSampleCodec codec;
        AudioError err;
        if (codec.open(f, ImaAdpcmCodec::Mode::encode, err)) {
            codec.encode(samples.data(), samples.size() / static_cast<std::size_t>(f.nChannels), bytes);
        }
    } else if (f.wBitsPerSample == 8) {
        for (std::int16_t s : samples) {
            bytes.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
        }
    } else {
        const auto* b = reinterpret_cast<const std::uint8_t*>(samples.data());
        bytes.assign(b, b + samples.size() * 2);
    }
    return bytes;
}

// What a lossless 16-bit decoding of the tape bytes is: 16-bit samples as
// they are, 8-bit ones in the top byte, ADPCM as its decoder gives it.
inline std::vector<std::int16_t> pcm16Of(const WaveFormat& f, const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::int16_t> out;
    TapeSampleCodec codec;
    AudioError err;
    if (codec.open(f, ImaAdpcmCodec::Mode::decode, err)) {
        codec.decode(bytes.data(), bytes.size(), out);
    }
    return out;
}

}  // namespace tavisto::test
