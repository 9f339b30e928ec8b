#pragma once
// A sound device without sound: a clock that the caller advances, input from
// a sample source, output captured in memory and optionally in a WAV file.
// Deterministic, single-threaded: buffers complete only inside advance().

#include "engine/audioBackend.h"
#include "engine/simulated/sampleSource.h"
#include "engine/simulated/wavCapture.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavisto {

class SimulatedStream;

class SimulatedBackend : public AudioBackend {
public:
    enum class Clock { virtualTicks, wall };
    enum class Op { listDevices, open, addBuffer, start, reset, getPosition, close };

    explicit SimulatedBackend(Clock clock = Clock::virtualTicks);
    ~SimulatedBackend() override;

    void setInputSource(std::unique_ptr<SampleSource> source) { source_ = std::move(source); }

    // Input streams opened later fail with err (a source that could not be made).
    void setInputSourceError(const AudioError& err) { sourceError_ = err; }

    // Everything played from now on also goes to this WAV file.
    void setOutputFile(const std::string& path) { capture_ = std::make_unique<WavCapture>(path); }

    // Every byte played since the backend was made, across every stream.
    const std::vector<std::uint8_t>& capturedOutput() const { return captured_; }

    void setDevices(AudioDirection dir, std::vector<std::string> names, std::string preferred);
    // The server's names of the devices set, in their order; none by default.
    void setServerNames(AudioDirection dir, std::vector<std::string> serverNames);

    // The next stream opened in dir starts its position count here, so that
    // wraps at 2^32 can be reached without playing 4 GiB.
    void setPositionBase(AudioDirection dir, std::uint32_t base) { positionBase_[index(dir)] = base; }

    // The next call of op fails once with err.
    void failNext(Op op, const AudioError& err);

    // As if the server went away: open streams give their buffers back done
    // and fail every later call, as do new opens.
    void loseConnection();

    // Moves the clock: started input streams record, output streams play.
    void advance(double seconds);
    // Every second the clock has moved since the backend was made.
    double elapsedSeconds() const { return elapsed_; }

    // The input source is finite and every sample of it was recorded.
    bool inputEnded() const { return source_ && source_->ended(); }

    bool listDevices(AudioDirection dir, std::vector<std::string>& names, AudioError& err) override;
    bool listDeviceEntries(AudioDirection dir, std::vector<AudioDevice>& devices, AudioError& err) override;
    std::string preferredDevice(AudioDirection dir) override { return preferred_[index(dir)]; }
    std::unique_ptr<AudioStream> open(AudioDirection dir, const std::string& deviceName, const WaveFormat& format,
                                      std::uint32_t bufferBytes, AudioError& err) override;
    void engineTick(double tickSeconds) override;
    bool virtualSeconds(double& seconds) const override
    {
        seconds = elapsed_;
        return clock_ == Clock::virtualTicks;
    }

private:
    friend class SimulatedStream;
    static int index(AudioDirection dir) { return dir == AudioDirection::input ? 0 : 1; }
    bool injected(Op op, AudioError& err);
    void played(const std::uint8_t* bytes, std::size_t n);

    Clock clock_;
    double elapsed_ = 0;
    std::chrono::steady_clock::time_point lastTick_;
    bool tickedOnce_ = false;
    std::unique_ptr<SampleSource> source_;
    AudioError sourceError_;
    std::unique_ptr<WavCapture> capture_;
    std::vector<std::uint8_t> captured_;
    std::vector<std::string> names_[2];
    std::vector<std::string> serverNames_[2];
    std::string preferred_[2];
    std::uint32_t positionBase_[2] = {0, 0};
    std::vector<SimulatedStream*> streams_;
    std::vector<std::pair<Op, AudioError>> failures_;
    AudioError lost_;
    bool connectionLost_ = false;
};

}  // namespace tavisto
