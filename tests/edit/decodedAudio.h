#pragma once
// Reads an exported file back with FFmpeg, as any player would: the stream's
// parameters, its tags and its samples as 16-bit interleaved PCM.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavisto::test {

struct DecodedAudio {
    bool ok = false;
    std::string codec;
    int sampleRate = 0;
    int channels = 0;
    std::int64_t bitRate = 0;                  // bits per second as the stream declares
    std::map<std::string, std::string> tags;   // of the container, lower-case keys
    std::vector<std::int16_t> samples;         // interleaved
    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

DecodedAudio decodeAudio(const std::string& path);

// The largest normalised cross-correlation of a against b (one channel each)
// over the shifts -maxShift … maxShift.
double bestCorrelation(const std::vector<double>& a, const std::vector<double>& b, int maxShift);

// One channel of interleaved samples as doubles.
std::vector<double> channelOf(const std::vector<std::int16_t>& interleaved, int channels, int channel);

}  // namespace tavisto::test
