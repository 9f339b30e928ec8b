#pragma once
// What a tape holds as sound, read back through tavisto-tool export (WAV):
// each song's samples, and the measures a recorded test signal is checked
// by (length, level, frequency, runs of digital silence).

#include "support/tempDir.h"
#include "support/toolRun.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace tavisto::test {

struct TapeSound {
    int rate = 0;
    int channels = 0;
    std::vector<std::vector<std::int16_t>> songs;  // interleaved

    std::vector<std::int16_t> all() const
    {
        std::vector<std::int16_t> a;
        for (const auto& s : songs) {
            a.insert(a.end(), s.begin(), s.end());
        }
        return a;
    }
    double seconds() const
    {
        return rate > 0 && channels > 0 ? static_cast<double>(all().size()) / channels / rate : 0;
    }
};

// The first channel of a PCM WAV file's samples; rate and channels set.
inline std::vector<std::int16_t> readWavSamples(const std::string& path, int& rate, int& channels)
{
    const std::string b = readFile(path);
    std::vector<std::int16_t> out;
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
    };
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const std::size_t size = u32(at + 4);
        if (id == "fmt " && at + 24 <= b.size()) {
            channels = static_cast<unsigned char>(b[at + 10]);
            rate = static_cast<int>(u32(at + 12));
        } else if (id == "data") {
            for (std::size_t i = at + 8; i + 1 < b.size() && i < at + 8 + size; i += 2) {
                out.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(b[i]) |
                                                        static_cast<unsigned char>(b[i + 1]) << 8));
            }
        }
        at += 8 + size + (size & 1);
    }
    return out;
}

// Every song of the tape, exported as WAV into dir/export.
inline TapeSound readTapeSound(const std::string& tape, const TempDir& dir)
{
    TapeSound t;
    const std::string to = dir.file("export");
    std::system(("rm -rf '" + to + "' && mkdir -p '" + to + "'").c_str());
    const ToolRun r = runTool("", "export '" + tape + "' --to '" + to + "' --add-song-no --overwrite always", dir);
    std::istringstream paths(r.out);
    std::string path;
    while (std::getline(paths, path)) {
        if (!path.empty()) {
            t.songs.push_back(readWavSamples(path, t.rate, t.channels));
        }
    }
    return t;
}

// Measures of the first channel: the peak, and the frequency from the zero
// crossings inside 10 ms windows that sound (peak over minLevel).
struct SignalMeasure {
    int peak = 0;
    double hz = 0;
    double soundingSeconds = 0;
    double longestZeroRunSeconds = 0;  // exact digital silence, as a gap is filled
};

inline SignalMeasure measureSignal(const std::vector<std::int16_t>& interleaved, int channels, int rate,
                                   int minLevel = 4000)
{
    SignalMeasure m;
    std::vector<int> x;
    for (std::size_t i = 0; i < interleaved.size(); i += static_cast<std::size_t>(channels)) {
        x.push_back(interleaved[i]);
    }
    const std::size_t window = static_cast<std::size_t>(rate) / 100;
    std::size_t crossings = 0;
    std::size_t soundingFrames = 0;
    std::size_t zeroRun = 0;
    std::size_t longestZero = 0;
    std::vector<bool> sounding;
    for (std::size_t w = 0; w + window <= x.size(); w += window) {
        int peak = 0;
        for (std::size_t i = w; i < w + window; ++i) {
            peak = std::max(peak, std::abs(x[i]));
        }
        m.peak = std::max(m.peak, peak);
        sounding.push_back(peak >= minLevel);
    }
    // Only windows inside a sounding stretch: a codec smears the edges.
    for (std::size_t k = 1; k + 1 < sounding.size(); ++k) {
        if (sounding[k - 1] && sounding[k] && sounding[k + 1]) {
            soundingFrames += window;
            for (std::size_t i = k * window; i < (k + 1) * window; ++i) {
                crossings += x[i - 1] < 0 && x[i] >= 0;
            }
        }
    }
    for (const int v : x) {
        zeroRun = v == 0 ? zeroRun + 1 : 0;
        longestZero = std::max(longestZero, zeroRun);
    }
    m.soundingSeconds = static_cast<double>(soundingFrames) / rate;
    m.hz = soundingFrames > 0 ? crossings / m.soundingSeconds : 0;
    m.longestZeroRunSeconds = static_cast<double>(longestZero) / rate;
    return m;
}

}  // namespace tavisto::test
