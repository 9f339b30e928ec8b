/*
 * Builds a Deck over a simulated backend whose input is a FrameSource, so every recorded sample
 * can be recomputed from its frame number. run() advances the backend's sound clock and a
 * day-based wall clock by the same step, then ticks the deck once per step. tapeBytes() reads the
 * whole tape back for comparison with FrameSource::bytes(), and songStarts() collects the song
 * markers' positions.
 */
#pragma once
// A deck recording 8 kHz 16-bit mono from a simulated device whose samples
// tell their frame number, so every byte on the tape can be traced to the
// moment it was captured.

#include "engine/deck.h"
#include "deckProgram.h"
#include "engine/simulated/simulatedBackend.h"
#include "support/recordingMessagePort.h"
#include "support/tempDir.h"
#include "waveFormats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavisto::test {

// Sound or near-silence by frame; each value also carries its frame number.
class FrameSource : public SampleSource {
public:
    std::function<bool(std::uint64_t frame)> sounding = [](std::uint64_t) { return true; };
    // The next frame read() will produce; each call advances it by n, however many channels there
    // are.
    std::uint64_t frames = 0;

    // Sound alternates ±12000 by frame parity, offset by f % 997: frame 3 gives 12000+3 = 12003,
    // frame 4 gives -12000+4 = -11996. Near-silence is f % 50 - 25, always within -25..24.
    static std::int16_t sample(std::uint64_t f, bool sound)
    {
        return sound ? static_cast<std::int16_t>(((f & 1) ? 12000 : -12000) + static_cast<int>(f % 997))
                     : static_cast<std::int16_t>(static_cast<int>(f % 50) - 25);
    }
    // Every channel of a frame gets the same value.
    void read(std::int16_t* out, std::size_t n, int channels, int /*rate*/) override
    {
        for (std::size_t i = 0; i < n; ++i, ++frames) {
            for (int c = 0; c < channels; ++c) {
                out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = sample(frames, sounding(frames));
            }
        }
    }
    // Recomputes the expected little-endian bytes, low byte first: -11996 is 0xD124 as unsigned,
    // so 0x24 then 0xD1. The result matches the tape only if sounding answers the same way it did
    // during capture.
    std::string bytes(std::uint64_t firstFrame, std::uint64_t count) const
    {
        std::string out;
        for (std::uint64_t f = firstFrame; f < firstFrame + count; ++f) {
            const auto v = static_cast<std::uint16_t>(sample(f, sounding(f)));
            out += static_cast<char>(v & 0xFF);
            out += static_cast<char>(v >> 8);
        }
        return out;
    }
};

class RecordingView : public DeckView {
public:
    int stoppedByItself = 0;
    int powerOff = 0;
    void armPowerOff() override { ++powerOff; }
    int beeps = 0;
    void recordingStoppedByItself() override { ++stoppedByItself; }
    void beep() override { ++beeps; }
};

struct RecorderFixture : ::testing::Test, DeckProgram {
    RecorderFixture() : DeckProgram(200) {}

    RecordingView view;
    FrameSource* source = nullptr;
    std::unique_ptr<Deck> deck;
    double clockDays = 45000;

    // 4096 frames × 2 bytes (16-bit mono) = 8192 bytes, which makeDeck asserts the deck also
    // computes.
    enum : int { rate = 8000, bufferFrames = 4096, bufferBytes = 8192 };

    void SetUp() override
    {
        // The backend owns the source; the raw pointer lets tests change sounding and read frames.
        auto s = std::make_unique<FrameSource>();
        source = s.get();
        backend.setInputSource(std::move(s));
        makeDeck();
    }

    void makeDeck()
    {
        // A failed ASSERT here returns only from makeDeck, so SetUp goes on with whatever deck
        // exists.
        deck = std::make_unique<Deck>(program, port, view);
        deck->recorder.setClock([this] { return clockDays; });
        deck->tape.format = pcmFormat(rate, 16, 1);
        ASSERT_TRUE(deck->tape.newTapeFile(dir.file("t.tap")));
        deck->waveIo.setupBufferParams();
        ASSERT_TRUE(deck->waveIo.allocWaveBuffers());
        ASSERT_EQ(deck->waveIo.bufferBytes, static_cast<std::uint32_t>(bufferBytes));
    }

    // The sound clock moves; then one engine tick collects what completed.
    void run(double seconds, double step = 0.1)
    {
        // The 1e-9 margin stops float drift from adding a step: with seconds 1 and step 0.1, t
        // after ten steps is 0.9999999999999999, which is not below 1-1e-9, so exactly ten steps
        // run.
        for (double t = 0; t < seconds - 1e-9; t += step) {
            backend.advance(step);
            clockDays += step / 86400.0;
            tick();
        }
    }
    void tick()
    {
        deck->tickInterval = 0;
        deck->tick();
    }
    // Runs until the recording has ended (at most a minute of sound).
    void runUntilStopped()
    {
        // 600 steps of 0.1 s cap the wait at a minute of sound.
        for (int i = 0; i < 600 && deck->recorder.recording(); ++i) {
            run(0.1);
        }
        ASSERT_FALSE(deck->recorder.recording());
    }

    std::string tapeBytes()
    {
        Tape& t = deck->tape;
        const double length = t.getTapeLength();
        // A fractional length is truncated to whole bytes.
        std::string out(static_cast<std::size_t>(length), '\0');
        TapeLocation c = t.tapePosToBlock(0);
        if (length > 0) {
            EXPECT_EQ(t.readFromFile(c, out.data(), static_cast<std::int32_t>(length)), static_cast<std::int32_t>(length));
        }
        return out;
    }
    std::vector<double> songStarts() const
    {
        std::vector<double> out;
        for (int i = 0; i < deck->tape.numMarkers; ++i) {
            if (deck->tape.markers[i].kind == MARKER_SONG) {
                out.push_back(deck->tape.markers[i].pos);
            }
        }
        return out;
    }
};

}  // namespace tavisto::test
