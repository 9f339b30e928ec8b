#include "engine/pulse/pulseBackend.h"

#include "engine/tapeSampleCodec.h"
#include "engine/waveBufferQueue.h"

#include "native/pulseConnection.h"
#include "native/pulseDeviceNames.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace tavisto {

namespace {

// How often libpulse's thread looks whether queued output has been heard.
constexpr pa_usec_t donePollUsec = 10000;
// The longest the server holds recorded audio before handing it over: each
// fragment wakes libpulse's thread once. A stop waits for the last one, so
// nothing captured before it is lost to the size.
constexpr pa_usec_t maxRecordFragmentUsec = 200000;
// What a stop allows the server for an answer, and for the sound captured up
// to the stop beyond one fragment and the server's latency.
constexpr pa_usec_t stopSlackUsec = 200000;
AudioError paError(int code)
{
    return {code, pa_strerror(code)};
}

struct DeviceInfo {
    std::string name;
    std::string description;  // the server's
    std::string shown;        // what the device list shows
    std::uint32_t index = PA_INVALID_INDEX;
    std::uint32_t monitorOf = PA_INVALID_INDEX;  // sources: the sink a monitor listens to
};

}  // namespace

// The backend's connection: the shared bounded-wait connection plus device
// look-ups, shared by the backend and its streams so that a stream never
// outlives the loop it runs on.
class BackendConnection : public PulseConnection {
public:
    bool connect(AudioError& err)
    {
        int code = 0;
        if (!PulseConnection::connect(code)) {
            err = paError(code);
            return false;
        }
        return true;
    }

    AudioError lastAudioError() const { return paError(lastError()); }

    bool finish(pa_operation* op, AudioError& err)
    {
        int code = 0;
        if (!PulseConnection::finish(op, code)) {
            err = paError(code);
            return false;
        }
        return true;
    }

    // Sources or sinks with their names and descriptions, lock held.
    bool devices(AudioDirection dir, std::vector<DeviceInfo>& out, AudioError& err)
    {
        out.clear();
        struct Ctx {
            PulseConnection* self;
            std::vector<DeviceInfo>* out;
        };
        std::vector<DeviceInfo> sinks;
        Ctx sinkCtx{this, &sinks};
        // Sinks are needed for sources too: a monitor is named after its sink.
        pa_operation* op = pa_context_get_sink_info_list(
            context(),
            [](pa_context*, const pa_sink_info* i, int eol, void* u) {
                auto* c = static_cast<Ctx*>(u);
                if (eol == 0 && i) {
                    const std::string description = i->description ? i->description : "";
                    c->out->push_back({i->name ? i->name : "", description, description, i->index, PA_INVALID_INDEX});
                }
                c->self->signal();
            },
            &sinkCtx);
        if (!finish(op, err)) {
            return false;
        }
        if (dir == AudioDirection::output) {
            out = std::move(sinks);
            return true;
        }
        Ctx ctx{this, &out};
        op = pa_context_get_source_info_list(
            context(),
            [](pa_context*, const pa_source_info* i, int eol, void* u) {
                auto* c = static_cast<Ctx*>(u);
                if (eol == 0 && i) {
                    const std::string description = i->description ? i->description : "";
                    c->out->push_back({i->name ? i->name : "", description, description, i->index,
                                       i->monitor_of_sink});
                }
                c->self->signal();
            },
            &ctx);
        if (!finish(op, err)) {
            return false;
        }
        std::vector<SinkDescription> sinkNames;
        for (const auto& sink : sinks) {
            sinkNames.push_back({sink.index, sink.description});
        }
        for (auto& d : out) {
            d.shown = sourceShownName(d.description, d.monitorOf, sinkNames);
        }
        return true;
    }

    // The server's default source or sink name, lock held; "" when unknown.
    std::string defaultDeviceName(AudioDirection dir)
    {
        struct Ctx {
            PulseConnection* self;
            AudioDirection dir;
            std::string name;
        } ctx{this, dir, {}};
        pa_operation* op = pa_context_get_server_info(
            context(),
            [](pa_context*, const pa_server_info* i, void* u) {
                auto* c = static_cast<Ctx*>(u);
                const char* n = i ? (c->dir == AudioDirection::input ? i->default_source_name : i->default_sink_name)
                                  : nullptr;
                c->name = n ? n : "";
                c->self->signal();
            },
            &ctx);
        AudioError ignored;
        return finish(op, ignored) ? ctx.name : std::string();
    }

};

namespace {

class PulseStream : public AudioStream {
public:
    PulseStream(std::shared_ptr<BackendConnection> c, AudioDirection dir, const WaveFormat& format)
        : c_(std::move(c)), dir_(dir), format_(format)
    {
    }

    ~PulseStream() override
    {
        AudioError ignored;
        close(ignored);
    }

    // Lock held by the caller.
    bool connect(const std::string& device, std::uint32_t bufferBytes, AudioError& err)
    {
        const bool input = dir_ == AudioDirection::input;
        if (!codec_.open(format_, input ? ImaAdpcmCodec::Mode::encode : ImaAdpcmCodec::Mode::decode, err)) {
            return false;
        }
        spec_.format = PA_SAMPLE_S16LE;
        spec_.channels = static_cast<std::uint8_t>(format_.nChannels);
        spec_.rate = static_cast<std::uint32_t>(format_.nSamplesPerSec);
        stream_ = pa_stream_new(c_->context(), input ? "Tavisto recording" : "Tavisto playback", &spec_, nullptr);
        if (!stream_) {
            err = c_->lastAudioError();
            return false;
        }
        pa_stream_set_state_callback(stream_, &PulseStream::onState, this);
        // The server holds about one wave buffer of sound (its PCM length), so
        // positions and meters stay close to what is heard.
        const double seconds = std::max(0.01, static_cast<double>(bufferBytes) / std::max(format_.nAvgBytesPerSec, 1));
        const auto bufferUsec = static_cast<pa_usec_t>(seconds * 1e6);
        pa_buffer_attr attr;
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(bufferUsec, &spec_));
        // No longer than a wave buffer: the engine keeps several queued, so
        // the last fragment a stop waits for finds room.
        fragmentUsec_ = std::min(bufferUsec, maxRecordFragmentUsec);
        attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(fragmentUsec_, &spec_));
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
                                                          (input ? PA_STREAM_START_CORKED : 0));
        const char* dev = device.empty() ? nullptr : device.c_str();
        int rc = 0;
        if (input) {
            pa_stream_set_read_callback(stream_, &PulseStream::onRead, this);
            rc = pa_stream_connect_record(stream_, dev, &attr, flags);
        } else {
            pa_stream_set_write_callback(stream_, &PulseStream::onWrite, this);
            rc = pa_stream_connect_playback(stream_, dev, &attr, flags, nullptr, nullptr);
        }
        if (rc < 0) {
            err = c_->lastAudioError();
            return false;
        }
        const pa_usec_t deadline = PulseConnection::answerDeadline();
        for (;;) {
            const pa_stream_state_t st = pa_stream_get_state(stream_);
            if (st == PA_STREAM_READY) {
                break;
            }
            if (!PA_STREAM_IS_GOOD(st)) {
                err = c_->lastAudioError();
                return false;
            }
            if (!c_->wait(deadline)) {
                err = paError(PA_ERR_TIMEOUT);
                return false;
            }
        }
        if (!input) {
            timer_ = pa_context_rttime_new(c_->context(), pa_rtclock_now() + donePollUsec, &PulseStream::onTimer, this);
        }
        return true;
    }

    bool addBuffer(WaveHeader& h, AudioError& err) override
    {
        PulseConnection::Lock lock(*c_);
        if (failed(err)) {
            return false;
        }
        if (dir_ == AudioDirection::input) {
            queue_.add(h);
            return true;
        }
        std::vector<std::int16_t> pcm;
        codec_.decode(h.data, h.bufferLength, pcm);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(pcm.data());
        unwritten_.insert(unwritten_.end(), bytes, bytes + pcm.size() * sizeof(std::int16_t));
        framesQueued_ += pcm.size() / spec_.channels;
        queue_.add(h, framesQueued_);
        writeSome();
        return true;
    }

    bool start(AudioError& err) override
    {
        PulseConnection::Lock lock(*c_);
        if (failed(err)) {
            return false;
        }
        if (!c_->finish(pa_stream_cork(stream_, 0, &PulseStream::onSuccess, this), err)) {
            return false;
        }
        if (dir_ == AudioDirection::input) {
            // Timing measured while the stream was still corked says nothing
            // of the capture: positions wait for a measurement made after this.
            started_ = true;
            requestTiming();
        }
        return true;
    }

    bool reset(AudioError& err) override
    {
        PulseConnection::Lock lock(*c_);
        if (dir_ == AudioDirection::input) {
            deliverCaptured();
        }
        returnAll();
        if (lost_ || !stream_) {
            return true;  // the buffers are back; the failure was reported when it happened
        }
        cancelDrain();
        pa_operation* op = dir_ == AudioDirection::input ? pa_stream_cork(stream_, 1, &PulseStream::onSuccess, this)
                                                         : pa_stream_flush(stream_, &PulseStream::onSuccess, this);
        const bool ok = c_->finish(op, err);
        if (dir_ == AudioDirection::output) {
            // The flushed sound will never be heard; nothing more is owed.
            framesQueued_ = framesWritten_ = std::max(framesPlayed_, playedFramesNow());
        }
        return ok || lost_;
    }

    bool getPosition(std::uint32_t& bytes, AudioError& err) override
    {
        PulseConnection::Lock lock(*c_);
        if (failed(err)) {
            return false;
        }
        if (dir_ == AudioDirection::input) {
            bytes = static_cast<std::uint32_t>(capturedTapeBytes());
        } else {
            framesPlayed_ = std::max(framesPlayed_, playedFramesNow());
            bytes = static_cast<std::uint32_t>(tapeBytesOfFrames(framesPlayed_));
        }
        return true;
    }

    void measurePosition() override
    {
        PulseConnection::Lock lock(*c_);
        if (dir_ == AudioDirection::input && started_ && !lost_ && stream_) {
            measureTiming(pa_rtclock_now() + stopSlackUsec);
        }
    }

    bool close(AudioError& /*err*/) override
    {
        PulseConnection::Lock lock(*c_);
        returnAll();
        if (timer_) {
            pa_threaded_mainloop_get_api(c_->loop())->time_free(timer_);
            timer_ = nullptr;
        }
        cancelTimingUpdate();
        cancelDrain();
        if (stream_) {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        return true;
    }

private:
    bool failed(AudioError& err)
    {
        if (lost_ || !stream_) {
            err = lostError_.code ? lostError_ : paError(PA_ERR_BADSTATE);
            return true;
        }
        return false;
    }

    void returnAll()
    {
        queue_.returnAll();
        unwritten_.clear();
        unwrittenAt_ = 0;
    }

    // Input: frames the source has captured by now, on the stream's own
    // clock: what the server has queued for us (its write index), plus what
    // the device still holds, moved on by the time since the measurement;
    // never less than what has arrived. A monitor's sink renders ahead of
    // what is heard by its latency, and the monitor takes the sound then, so
    // its queue moves on only once the time has caught up with it. (libpulse's
    // pa_stream_get_time counts a monitor from the sound heard, which would
    // put a stop before sound the server already holds; its interpolation
    // stands still between measurements or smooths slowly.) Before the first
    // measurement, what has arrived.
    std::uint64_t capturedFramesNow() const
    {
        const pa_timing_info* ti =
            started_ && timingFresh_ && stream_ && !lost_ ? pa_stream_get_timing_info(stream_) : nullptr;
        if (!ti || ti->write_index_corrupt) {
            return framesRead_;
        }
        const auto queued = static_cast<std::uint64_t>(std::max<std::int64_t>(ti->write_index, 0));
        const double held = static_cast<double>(pa_bytes_to_usec(queued, &spec_) + ti->source_usec);
        const double since = static_cast<double>(pa_timeval_age(&ti->timestamp)) - static_cast<double>(ti->sink_usec);
        const double usec = held + std::max(since, 0.0);
        return std::max(framesRead_, static_cast<std::uint64_t>(std::floor(usec * spec_.rate / 1e6)));
    }

    // A block begun is kept whole by a stop, so it counts in the position.
    std::uint64_t wholeBlocksOf(std::uint64_t frames) const
    {
        if (format_.wFormatTag != WAVE_FORMAT_IMA_ADPCM) {
            return frames;
        }
        const auto block = static_cast<std::uint64_t>(format_.wSamplesPerBlock);
        return (frames + block - 1) / block * block;
    }

    // Input: the position in tape bytes: what is in the buffers, plus what
    // the source has captured and not yet handed over, which a reset still
    // delivers. It never goes back: a newer measurement may put the capture a
    // little earlier than the last one foretold.
    std::uint64_t capturedTapeBytes()
    {
        captureMark_ = std::max(captureMark_, wholeBlocksOf(capturedFramesNow()));
        // Both counts of frames the encoder has turned into whole blocks.
        const std::uint64_t coming = tapeBytesOfFrames(captureMark_) - tapeBytesOfFrames(framesRead_);
        position_ = std::max(position_, delivered_ + coming);
        return position_;
    }

    // Input, at a stop: the source hands over what it captured only a
    // fragment at a time, so the last sound before the stop is still on its
    // way. Waits until it is in the buffers: up to the capture as measured
    // now, and no less than the position last read, where the engine cuts
    // the recording. Bounded by one fragment plus the server's latency; a
    // server that is gone or silent ends it sooner, or at that bound. The
    // rest of the last fragment, sound from after the stop, goes into the
    // buffers too: the engine cuts at the position it read.
    void deliverCaptured()
    {
        if (!started_ || lost_ || !stream_) {
            return;
        }
        const pa_timing_info* ti = pa_stream_get_timing_info(stream_);
        const pa_usec_t latency = ti ? std::min<pa_usec_t>(ti->source_usec + ti->transport_usec, 1000000) : 0;
        const pa_usec_t deadline = pa_rtclock_now() + fragmentUsec_ + latency + stopSlackUsec;
        draining_ = true;
        measureTiming(deadline);
        const std::uint64_t target = wholeBlocksOf(std::max(captureMark_, capturedFramesNow()));
        started_ = false;  // corked from here on: the capture does not run on
        // With no buffer queued the sound has nowhere to go: the engine
        // stopped giving buffers, as in an overflow.
        while (framesRead_ < target && !queue_.empty() && !lost_ && c_->wait(deadline)) {
        }
        draining_ = false;
    }

    // Input: asks the server for its timing; timingFresh_ once it answers.
    void requestTiming()
    {
        cancelTimingUpdate();
        timingUpdate_ = pa_stream_update_timing_info(stream_, &PulseStream::onTiming, this);
    }

    // Input: the server's timing as of now, waited for until the deadline;
    // without an answer the earlier measurement stays.
    void measureTiming(pa_usec_t deadline)
    {
        requestTiming();
        while (timingUpdate_ && pa_operation_get_state(timingUpdate_) == PA_OPERATION_RUNNING && !lost_ &&
               c_->wait(deadline)) {
        }
        cancelTimingUpdate();
    }

    void cancelTimingUpdate()
    {
        if (timingUpdate_) {
            pa_operation_cancel(timingUpdate_);
            pa_operation_unref(timingUpdate_);
            timingUpdate_ = nullptr;
        }
    }

    static void onTiming(pa_stream*, int success, void* u)
    {
        auto* self = static_cast<PulseStream*>(u);
        self->timingFresh_ = self->timingFresh_ || success;
        self->c_->signal();
    }

    std::uint64_t tapeBytesOfFrames(std::uint64_t frames) const
    {
        if (format_.wFormatTag == WAVE_FORMAT_IMA_ADPCM) {
            // Only whole blocks have been heard as blocks.
            return frames / static_cast<std::uint64_t>(format_.wSamplesPerBlock) *
                   static_cast<std::uint64_t>(format_.nBlockAlign);
        }
        return frames * static_cast<std::uint64_t>(format_.nBlockAlign);
    }

    // Frames the listener has heard: what the server has taken from the
    // stream, less what was still on its way through the sink, plus the time
    // since that was measured, or all a drain vouched for. (libpulse's own
    // interpolation smooths so slowly that it runs a few percent behind for
    // the first seconds.)
    std::uint64_t playedFramesNow()
    {
        const pa_timing_info* ti = stream_ && !lost_ ? pa_stream_get_timing_info(stream_) : nullptr;
        if (!ti) {
            return std::max(framesPlayed_, drainedUpTo_);
        }
        const double taken = static_cast<double>(ti->read_index) / static_cast<double>(pa_frame_size(&spec_));
        double frames = taken - static_cast<double>(ti->sink_usec) * spec_.rate / 1e6 +
                        static_cast<double>(pa_timeval_age(&ti->timestamp)) * spec_.rate / 1e6;
        if (!ti->playing) {
            // Run dry: the sink finishes what it took and no more.
            frames = std::min(frames, taken);
        }
        frames = std::floor(std::max(0.0, frames));
        return std::max({framesPlayed_, drainedUpTo_, std::min(static_cast<std::uint64_t>(frames), framesWritten_)});
    }

    // Lock held (libpulse's thread or the UI thread).
    void writeSome()
    {
        if (!stream_ || lost_) {
            return;
        }
        std::size_t want = pa_stream_writable_size(stream_);
        if (want == static_cast<std::size_t>(-1)) {
            return;
        }
        const std::size_t frameBytes = pa_frame_size(&spec_);
        std::size_t n = std::min(want, unwritten_.size() - unwrittenAt_) / frameBytes * frameBytes;
        if (n > 0) {
            if (pa_stream_write(stream_, unwritten_.data() + unwrittenAt_, n, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                return;  // the stream is failing; its state callback returns the buffers
            }
            unwrittenAt_ += n;
            framesWritten_ += n / frameBytes;
            if (unwrittenAt_ == unwritten_.size()) {
                unwritten_.clear();
                unwrittenAt_ = 0;
            } else if (unwrittenAt_ > (1u << 20)) {
                unwritten_.erase(unwritten_.begin(), unwritten_.begin() + static_cast<std::ptrdiff_t>(unwrittenAt_));
                unwrittenAt_ = 0;
            }
            triggered_ = false;
        }
        if (unwritten_.empty() && !triggered_ && framesWritten_ > 0) {
            // Nothing more is coming for now: play what the server holds even
            // if it is less than its start threshold (the end of a song).
            pa_operation* op = pa_stream_trigger(stream_, nullptr, nullptr);
            if (op) {
                pa_operation_unref(op);
            }
            triggered_ = true;
            // PipeWire's resampler keeps the last few frames until more
            // come, so its read index never reaches the end of the sound: a
            // drain plays them out, and its answer says all was heard.
            if (!drain_) {
                framesDraining_ = framesWritten_;
                drainedUpTo_ = 0;
                drain_ = pa_stream_drain(stream_, &PulseStream::onDrained, this);
            }
        }
    }

    void completeHeard()
    {
        if (drain_ && pa_operation_get_state(drain_) != PA_OPERATION_RUNNING) {
            pa_operation_unref(drain_);
            drain_ = nullptr;
        }
        framesPlayed_ = std::max(framesPlayed_, playedFramesNow());
        while (!queue_.empty() && queue_.frontEnd() <= framesPlayed_) {
            queue_.popDone();
        }
    }

    static void onState(pa_stream* s, void* u)
    {
        auto* self = static_cast<PulseStream*>(u);
        const pa_stream_state_t st = pa_stream_get_state(s);
        if (st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED) {
            self->lostError_ = self->c_->lastAudioError();
            self->lost_ = true;
            // Every queued buffer comes back so the engine is never left waiting.
            self->returnAll();
        }
        self->c_->signal();
    }

    static void onSuccess(pa_stream*, int, void* u) { static_cast<PulseStream*>(u)->c_->signal(); }

    static void onDrained(pa_stream*, int success, void* u)
    {
        auto* self = static_cast<PulseStream*>(u);
        if (success) {
            self->drainedUpTo_ = self->framesDraining_;
        }
    }

    // A drain still running when the sound is flushed or the stream closes
    // must not call back: what it would vouch for was never heard.
    void cancelDrain()
    {
        if (drain_) {
            pa_operation_cancel(drain_);
            pa_operation_unref(drain_);
            drain_ = nullptr;
        }
        drainedUpTo_ = 0;
    }

    static void onWrite(pa_stream*, std::size_t, void* u) { static_cast<PulseStream*>(u)->writeSome(); }

    static void onRead(pa_stream* s, std::size_t, void* u)
    {
        auto* self = static_cast<PulseStream*>(u);
        const void* data = nullptr;
        std::size_t n = 0;
        while (pa_stream_readable_size(s) > 0) {
            if (pa_stream_peek(s, &data, &n) < 0 || n == 0) {
                return;
            }
            // Sound that finds no queued buffer is lost, as on any device whose
            // owner stopped giving it buffers; it is not counted in the position.
            self->framesRead_ += n / pa_frame_size(&self->spec_);
            if (data && self->codec_.tapeBytesArePcm()) {
                // The server's bytes go into the buffers as they are.
                const std::size_t whole = n / pa_frame_size(&self->spec_) * pa_frame_size(&self->spec_);
                self->delivered_ += self->queue_.fill(static_cast<const std::uint8_t*>(data), whole);
                pa_stream_drop(s);
                continue;
            }
            if (data) {
                self->pcm_.resize(n / sizeof(std::int16_t));
                std::memcpy(self->pcm_.data(), data, self->pcm_.size() * sizeof(std::int16_t));
            } else {
                self->pcm_.assign(n / sizeof(std::int16_t), 0);  // a hole in the stream: silence
            }
            pa_stream_drop(s);
            self->tape_.clear();
            self->codec_.encode(self->pcm_.data(), self->pcm_.size() / self->spec_.channels, self->tape_);
            self->delivered_ += self->queue_.fill(self->tape_.data(), self->tape_.size());
        }
        if (self->draining_) {
            self->c_->signal();
        }
    }

    static void onTimer(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* u)
    {
        auto* self = static_cast<PulseStream*>(u);
        self->completeHeard();
        // Fresh timing every poll keeps the extrapolation short.
        if (self->timingUpdate_ && pa_operation_get_state(self->timingUpdate_) != PA_OPERATION_RUNNING) {
            pa_operation_unref(self->timingUpdate_);
            self->timingUpdate_ = nullptr;
        }
        if (!self->timingUpdate_ && !self->lost_) {
            self->timingUpdate_ = pa_stream_update_timing_info(self->stream_, nullptr, nullptr);
        }
        (void)api;
        pa_context_rttime_restart(self->c_->context(), e, pa_rtclock_now() + donePollUsec);
    }

    std::shared_ptr<BackendConnection> c_;
    AudioDirection dir_;
    WaveFormat format_;
    pa_sample_spec spec_{};
    pa_stream* stream_ = nullptr;
    pa_time_event* timer_ = nullptr;
    pa_operation* timingUpdate_ = nullptr;
    pa_operation* drain_ = nullptr;
    std::uint64_t framesDraining_ = 0;  // written when the drain was asked for
    std::uint64_t drainedUpTo_ = 0;     // heard for certain: the drain answered
    TapeSampleCodec codec_;
    WaveBufferQueue queue_;  // output: each buffer marked with its last frame
    std::uint64_t delivered_ = 0;       // input: tape bytes put into buffers
    std::uint64_t framesRead_ = 0;      // input: frames taken from the server, holes included
    std::uint64_t captureMark_ = 0;     // input: the furthest capture a position counted, in frames
    std::uint64_t position_ = 0;        // input: the last position given
    pa_usec_t fragmentUsec_ = 0;        // input: how much the server hands over at a time
    bool started_ = false;              // input: uncorked, not yet reset
    bool timingFresh_ = false;          // input: the timing was measured since the start
    bool draining_ = false;             // input: a stop waits for the last sound
    std::vector<std::int16_t> pcm_;     // input: scratch
    std::vector<std::uint8_t> tape_;    // input: scratch
    std::vector<std::uint8_t> unwritten_;  // output: PCM not yet given to the server
    std::size_t unwrittenAt_ = 0;
    std::uint64_t framesQueued_ = 0;
    std::uint64_t framesWritten_ = 0;
    std::uint64_t framesPlayed_ = 0;
    bool triggered_ = false;
    bool lost_ = false;
    AudioError lostError_;
};

}  // namespace

PulseBackend::PulseBackend() = default;
PulseBackend::~PulseBackend() = default;

std::shared_ptr<BackendConnection> PulseBackend::connection(AudioError& err)
{
    if (connection_) {
        PulseConnection::Lock lock(*connection_);
        if (connection_->isGood()) {
            return connection_;
        }
    }
    // Streams of a dead connection keep it alive until they close.
    connection_.reset();
    auto c = std::make_shared<BackendConnection>();
    if (!c->connect(err)) {
        return nullptr;
    }
    connection_ = c;
    return connection_;
}

bool PulseBackend::listDeviceEntries(AudioDirection dir, std::vector<AudioDevice>& entries, AudioError& err)
{
    entries.clear();
    auto c = connection(err);
    if (!c) {
        return false;
    }
    PulseConnection::Lock lock(*c);
    std::vector<DeviceInfo> devices;
    if (!c->devices(dir, devices, err)) {
        return false;
    }
    for (const auto& d : devices) {
        entries.push_back({d.shown, d.name, d.description});
    }
    return true;
}

bool PulseBackend::listDevices(AudioDirection dir, std::vector<std::string>& names, AudioError& err)
{
    names.clear();
    std::vector<AudioDevice> entries;
    if (!listDeviceEntries(dir, entries, err)) {
        return false;
    }
    for (const auto& d : entries) {
        names.push_back(d.name);
    }
    return true;
}

std::string PulseBackend::preferredDevice(AudioDirection dir)
{
    AudioError err;
    auto c = connection(err);
    if (!c) {
        return {};
    }
    PulseConnection::Lock lock(*c);
    const std::string name = c->defaultDeviceName(dir);
    std::vector<DeviceInfo> devices;
    if (name.empty() || !c->devices(dir, devices, err)) {
        return {};
    }
    for (const auto& d : devices) {
        if (d.name == name) {
            return d.shown;
        }
    }
    return {};
}

std::unique_ptr<AudioStream> PulseBackend::open(AudioDirection dir, const std::string& deviceName,
                                                const WaveFormat& format, std::uint32_t bufferBytes,
                                                AudioError& err)
{
    auto c = connection(err);
    if (!c) {
        return nullptr;
    }
    auto stream = std::make_unique<PulseStream>(c, dir, format);
    PulseConnection::Lock lock(*c);
    std::string device;
    if (!deviceName.empty()) {
        std::vector<DeviceInfo> devices;
        if (!c->devices(dir, devices, err)) {
            return nullptr;
        }
        // The server's name first: two cards of one kind share a description.
        auto it = std::find_if(devices.begin(), devices.end(), [&](const DeviceInfo& d) { return d.name == deviceName; });
        if (it == devices.end()) {
            it = std::find_if(devices.begin(), devices.end(), [&](const DeviceInfo& d) { return d.shown == deviceName; });
        }
        if (it == devices.end()) {
            err = paError(PA_ERR_NOENTITY);
            return nullptr;
        }
        device = it->name;
    }
    if (!stream->connect(device, bufferBytes, err)) {
        return nullptr;  // the stream's destructor takes the lock itself
    }
    return stream;
}

}  // namespace tavisto
