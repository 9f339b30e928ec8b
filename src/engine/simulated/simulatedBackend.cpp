/*
 * Simulates an audio backend with no real sound device. SimulatedBackend holds the device lists,
 * the input source, the output capture, a queue of one-shot failures and a registry of live
 * streams; each SimulatedStream adds itself to that registry on construction and removes itself on
 * destruction. Time moves only in advance(), called directly or through engineTick, which passes
 * the seconds to every stream. Input streams pull PCM from the source, encode it and fill the
 * queued buffers; output streams drain their buffers at the format's byte rate into played().
 * Every stream operation checks the lost flag first and an injected failure second.
 */
#include "engine/simulated/simulatedBackend.h"

#include "engine/tapeSampleCodec.h"
#include "engine/waveBufferQueue.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace tavisto {

namespace {

// The server's "connection terminated" error, as the real backend reports it.
const AudioError lostConnection{11, "Connection terminated"};

}  // namespace

class SimulatedStream : public AudioStream {
public:
    SimulatedStream(SimulatedBackend& backend, AudioDirection dir, const WaveFormat& format, std::uint32_t base)
        : backend_(backend), dir_(dir), format_(format), position_(base)
    {
        // Registration lets advance() and loseConnection() on the backend reach this stream.
        backend_.streams_.push_back(this);
    }

    ~SimulatedStream() override
    {
        // Queued buffers are handed back before the stream leaves the registry.
        returnAll();
        auto& s = backend_.streams_;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
    }

    bool openCodec(AudioError& err)
    {
        // The mode follows the direction; record() relies on encode mode.
        return codec_.open(format_, dir_ == AudioDirection::input ? ImaAdpcmCodec::Mode::encode
                                                                   : ImaAdpcmCodec::Mode::decode,
                           err);
    }

    bool addBuffer(WaveHeader& h, AudioError& err) override
    {
        if (failed(Op::addBuffer, err)) {
            return false;
        }
        // A buffer may be queued before start; input fills it only once started_ is set.
        queue_.add(h);
        return true;
    }

    bool start(AudioError& err) override
    {
        if (failed(Op::start, err)) {
            return false;
        }
        started_ = true;
        return true;
    }

    bool reset(AudioError& err) override
    {
        // A stream whose server is gone has nothing left to reset or close.
        const bool ok = lost_ || !failed(Op::reset, err);
        // Buffers are handed back and the stream stops even when the reported result is an
        // injected failure.
        returnAll();
        started_ = false;
        return ok;
    }

    bool getPosition(std::uint32_t& bytes, AudioError& err) override
    {
        if (failed(Op::getPosition, err)) {
            return false;
        }
        bytes = position_;
        return true;
    }

    bool close(AudioError& err) override
    {
        // As with reset: buffers go back and the stream stops whatever is reported.
        const bool ok = lost_ || !failed(Op::close, err);
        returnAll();
        started_ = false;
        return ok;
    }

    void advance(double seconds)
    {
        // A lost stream ignores the clock, so its buffers never fill or drain again.
        if (lost_) {
            return;
        }
        if (dir_ == AudioDirection::input) {
            record(seconds);
        } else {
            play(seconds);
        }
    }

    void loseConnection()
    {
        lost_ = true;
        returnAll();
    }

private:
    using Op = SimulatedBackend::Op;

    bool failed(Op op, AudioError& err)
    {
        // The lost check comes first, so a dead stream never uses up a queued failure meant for
        // another call.
        if (lost_) {
            err = lostConnection;
            return true;
        }
        return backend_.injected(op, err);
    }

    void returnAll() { queue_.returnAll(); }

    // Frames fall due at the format's rate; fractions carry to the next call
    // so that many short ticks add up to exactly the rate.
    void record(double seconds)
    {
        if (!started_) {
            return;
        }
        // For example, 44100 Hz with 10 ms ticks gives 441 frames per tick; 8000 Hz with a 1/3 s
        // tick gives 2666.67, so 2666 frames now and 0.67 carried over.
        due_ += seconds * format_.nSamplesPerSec;
        const auto frames = static_cast<std::size_t>(std::floor(due_));
        due_ -= static_cast<double>(frames);
        if (frames == 0) {
            return;
        }
        // Zero-filled, so with no source set the device records silence.
        std::vector<std::int16_t> pcm(frames * static_cast<std::size_t>(codec_.channels()));
        if (backend_.source_) {
            backend_.source_->read(pcm.data(), frames, codec_.channels(), format_.nSamplesPerSec);
        }
        std::vector<std::uint8_t> bytes;
        codec_.encode(pcm.data(), frames, bytes);
        // fill returns how many bytes went into queued buffers; only those move the position.
        position_ += static_cast<std::uint32_t>(queue_.fill(bytes.data(), bytes.size()));
        // With no buffer queued the device has nowhere to put the rest: lost,
        // as on a real device, and not counted in the position.
    }

    // Bytes fall due at nAvgBytesPerSec and are played in whole blocks.
    void play(double seconds)
    {
        // Here due_ counts bytes, not frames.
        due_ += seconds * format_.nAvgBytesPerSec;
        const auto align = static_cast<std::uint32_t>(format_.nBlockAlign);
        while (!queue_.empty()) {
            WaveHeader& h = queue_.front();
            const std::uint32_t left = h.bufferLength - queue_.used();
            // Whole blocks that are due, capped by what remains in the front buffer; for example
            // with an align of 4 and 10.5 bytes due, 8 are played.
            auto n = static_cast<std::uint32_t>(std::min<double>(std::floor(due_ / align) * align, left));
            // Less than one block is due; a front buffer with nothing left does not stop the loop
            // here.
            if (n == 0 && left > 0) {
                break;
            }
            backend_.played(h.data + queue_.used(), n);
            position_ += n;
            due_ -= n;
            queue_.consume(n);
        }
        if (queue_.empty()) {
            due_ = 0;  // an idle device does not bank time
        }
    }

    SimulatedBackend& backend_;
    AudioDirection dir_;
    WaveFormat format_;
    TapeSampleCodec codec_;
    WaveBufferQueue queue_;
    std::uint32_t position_;
    double due_ = 0;
    bool started_ = false;
    bool lost_ = false;
};

SimulatedBackend::SimulatedBackend(Clock clock) : clock_(clock)
{
    // One device per direction by default, and it is also the preferred one.
    names_[0] = {"Simulated In"};
    names_[1] = {"Simulated Out"};
    preferred_[0] = names_[0][0];
    preferred_[1] = names_[1][0];
}

SimulatedBackend::~SimulatedBackend()
{
    // Streams outlive their backend only by mistake; cut them loose.
    for (SimulatedStream* s : std::vector<SimulatedStream*>(streams_)) {
        s->loseConnection();
    }
}

void SimulatedBackend::setDevices(AudioDirection dir, std::vector<std::string> names, std::string preferred)
{
    // Index 0 is input, 1 is output.
    names_[index(dir)] = std::move(names);
    preferred_[index(dir)] = std::move(preferred);
}

void SimulatedBackend::setServerNames(AudioDirection dir, std::vector<std::string> serverNames)
{
    serverNames_[index(dir)] = std::move(serverNames);
}

bool SimulatedBackend::listDeviceEntries(AudioDirection dir, std::vector<AudioDevice>& devices, AudioError& err)
{
    if (!AudioBackend::listDeviceEntries(dir, devices, err)) {
        return false;
    }
    const auto& serverNames = serverNames_[index(dir)];
    // Server names are matched to entries by position; entries beyond the list keep what the base
    // class gave them.
    for (std::size_t k = 0; k < devices.size() && k < serverNames.size(); ++k) {
        devices[k].serverName = serverNames[k];
    }
    return true;
}

void SimulatedBackend::failNext(Op op, const AudioError& err)
{
    // Failures queue in order, so two for the same op fail two successive calls.
    failures_.emplace_back(op, err);
}

bool SimulatedBackend::injected(Op op, AudioError& err)
{
    // Only the first entry for this op is used and removed; entries for other ops stay where they
    // are.
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
        if (it->first == op) {
            err = it->second;
            failures_.erase(it);
            return true;
        }
    }
    return false;
}

void SimulatedBackend::loseConnection()
{
    // The flag makes later listDevices and open calls fail too, not only the streams that are open
    // now.
    connectionLost_ = true;
    for (SimulatedStream* s : streams_) {
        s->loseConnection();
    }
}

void SimulatedBackend::advance(double seconds)
{
    elapsed_ += seconds;
    // Walks a copy of the registry, so changes to it during the loop do not disturb the iteration.
    for (SimulatedStream* s : std::vector<SimulatedStream*>(streams_)) {
        s->advance(seconds);
    }
}

void SimulatedBackend::engineTick(double tickSeconds)
{
    // The virtual clock moves by exactly the tick, however long the tick really took.
    if (clock_ == Clock::virtualTicks) {
        advance(tickSeconds);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // On the wall clock the first tick only records the time; each later tick advances by the real
    // time since the one before.
    if (tickedOnce_) {
        advance(std::chrono::duration<double>(now - lastTick_).count());
    }
    lastTick_ = now;
    tickedOnce_ = true;
}

void SimulatedBackend::played(const std::uint8_t* bytes, std::size_t n)
{
    // Bytes are kept in memory even when writing to the capture file fails; that error is dropped.
    captured_.insert(captured_.end(), bytes, bytes + n);
    AudioError ignored;
    if (capture_) {
        capture_->append(bytes, n, ignored);
    }
}

bool SimulatedBackend::listDevices(AudioDirection dir, std::vector<std::string>& names, AudioError& err)
{
    names.clear();
    // As for streams, a lost connection is reported before any injected failure.
    if (connectionLost_) {
        err = lostConnection;
        return false;
    }
    if (injected(Op::listDevices, err)) {
        return false;
    }
    names = names_[index(dir)];
    return true;
}

std::unique_ptr<AudioStream> SimulatedBackend::open(AudioDirection dir, const std::string& deviceName,
                                                    const WaveFormat& format, std::uint32_t /*bufferBytes*/,
                                                    AudioError& err)
{
    if (connectionLost_) {
        err = lostConnection;
        return nullptr;
    }
    if (injected(Op::open, err)) {
        return nullptr;
    }
    const auto& names = names_[index(dir)];
    const auto& serverNames = serverNames_[index(dir)];
    // An empty name means the default device; a given name may match either a listed name or a
    // server name.
    if (!deviceName.empty() && std::find(names.begin(), names.end(), deviceName) == names.end() &&
        std::find(serverNames.begin(), serverNames.end(), deviceName) == serverNames.end()) {
        err = {5, "No such entity"};
        return nullptr;
    }
    // An error recorded when the source was made fails only input opens.
    if (dir == AudioDirection::input && sourceError_.code != 0) {
        err = sourceError_;
        return nullptr;
    }
    // The capture file takes the format of the first output stream; a later output stream in
    // another format fails to open.
    if (dir == AudioDirection::output && capture_ && !capture_->begin(format, err)) {
        return nullptr;
    }
    // The position base serves one open only and then goes back to 0.
    auto stream = std::make_unique<SimulatedStream>(*this, dir, format, positionBase_[index(dir)]);
    positionBase_[index(dir)] = 0;
    // If the codec fails, the returned null destroys the stream, which takes itself out of the
    // registry.
    if (!stream->openCodec(err)) {
        return nullptr;
    }
    return stream;
}

}  // namespace tavisto
