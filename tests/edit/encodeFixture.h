#pragma once
// A tape of a chosen format holding a song written as test audio, and the
// ports an export writer reports through.

#include "base/settings.h"
#include "edit/encoderOptions.h"
#include "engine/waveFormats.h"
#include "edit/progressPort.h"
#include "support/recordingMessagePort.h"
#include "support/recordingSpeechPort.h"
#include "support/tempDir.h"
#include "tape/newTapeSettings.h"
#include "tape/tape.h"
#include "tape/tapeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavisto::test {

// 16-bit interleaved tones: 440 Hz on the left (or only) channel, 660 Hz on
// the right, so a swapped or shifted channel shows.
inline std::vector<std::int16_t> tone(int rate, int channels, std::size_t frames, double amplitude = 12000)
{
    std::vector<std::int16_t> v(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const double hz = c == 0 ? 440 : 660;
            v[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
        }
    }
    return v;
}

// A progress that cancels when asked the given time.
class CancellingProgress : public ProgressPort {
public:
    explicit CancellingProgress(int at) : at_(at) {}
    int asked = 0;
    std::vector<int> percents;
    void setProgress(int percent) override { percents.push_back(percent); }
    bool cancelled() override { return ++asked == at_; }

private:
    int at_;
};

struct EncodeFixture : ::testing::Test {
    TempDir dir;
    RecordingMessagePort port;
    RecordingSpeechPort speech;
    NotingOwner owner;
    Settings settings;
    EncoderOptions encoder;  // what the writers are told
    NewTapeSettings newTape{true, 10, 10};
    std::unique_ptr<Tape> tapePtr = std::make_unique<Tape>(port, owner, settings, newTape);
    Tape& tape = *tapePtr;

    void newTape_(const WaveFormat& f)
    {
        tape.format = f;
        ASSERT_TRUE(tape.newTapeFile(dir.file("t" + std::to_string(++tapes_) + ".tap")));
        tape.setBufferBytes(f.nBlockAlign * 1024);
    }

    // One recording of the bytes.
    void record(const void* bytes, std::size_t n)
    {
        ASSERT_TRUE(tape.beginAppend(tape.bufferBytes(), APPEND_RECORDING));
        ASSERT_TRUE(tape.appendBytes(bytes, static_cast<std::int32_t>(n)));
        tape.finishRecordBlock();
    }

    void record(const std::vector<std::int16_t>& samples) { record(samples.data(), samples.size() * 2); }

    int tapes_ = 0;

    // What the folder holds besides the tapes (hidden files included).
    std::vector<std::string> outputFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".tap") != 0) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<std::string> texts() const
    {
        std::vector<std::string> v;
        for (const ShownMessage& m : port.shown) {
            v.push_back(m.text);
        }
        return v;
    }
};

}  // namespace tavisto::test
