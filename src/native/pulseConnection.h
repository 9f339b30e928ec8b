#pragma once
// One libpulse context on its own threaded main loop, with waits that give
// up: a server that stops answering is an error, never a frozen window.
// Shared by the audio backend and the mixer helpers; header-only so that
// each keeps its own copy behind its own library boundary. Errors are
// PulseAudio error codes (pa_strerror describes them).

#include <pulse/pulseaudio.h>

namespace tavisto {

class PulseConnection {
public:
    // The longest the caller waits for the server to answer.
    static constexpr pa_usec_t answerTimeoutUsec = 5000000;

    explicit PulseConnection(const char* clientName = "Tavisto") : clientName_(clientName) {}
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    ~PulseConnection()
    {
        if (!loop_) {
            return;
        }
        pa_threaded_mainloop_lock(loop_);
        if (deadline_) {
            pa_threaded_mainloop_get_api(loop_)->time_free(deadline_);
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_set_subscribe_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    // Connects and waits until the context is ready; false with code set.
    bool connect(int& code)
    {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) {
            code = PA_ERR_INTERNAL;
            return false;
        }
        if (pa_threaded_mainloop_start(loop_) < 0) {
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
            code = PA_ERR_INTERNAL;
            return false;
        }
        Lock lock(*this);
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName_);
        if (!context_) {
            code = PA_ERR_INTERNAL;
            return false;
        }
        pa_context_set_state_callback(context_, &PulseConnection::onContextState, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            code = pa_context_errno(context_);
            return false;
        }
        const pa_usec_t deadline = answerDeadline();
        for (;;) {
            const pa_context_state_t st = pa_context_get_state(context_);
            if (st == PA_CONTEXT_READY) {
                return true;
            }
            if (!PA_CONTEXT_IS_GOOD(st)) {
                code = pa_context_errno(context_);
                return false;
            }
            if (!wait(deadline)) {
                code = PA_ERR_TIMEOUT;
                return false;
            }
        }
    }

    // Held by the calling thread around every call into libpulse.
    class Lock {
    public:
        explicit Lock(PulseConnection& c) : loop_(c.loop_) { pa_threaded_mainloop_lock(loop_); }
        ~Lock() { pa_threaded_mainloop_unlock(loop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    bool isGood() const { return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY; }
    int lastError() const
    {
        const int code = context_ ? pa_context_errno(context_) : PA_ERR_CONNECTIONTERMINATED;
        return code ? code : PA_ERR_CONNECTIONTERMINATED;
    }

    pa_context* context() const { return context_; }
    pa_threaded_mainloop* loop() const { return loop_; }
    static pa_usec_t answerDeadline() { return pa_rtclock_now() + answerTimeoutUsec; }

    // Waits, lock held, for libpulse's thread to signal; false, without
    // waiting, once the deadline has passed. A timer signals at the deadline
    // so that a silent server cannot keep the wait going.
    bool wait(pa_usec_t deadline)
    {
        if (pa_rtclock_now() >= deadline) {
            return false;
        }
        if (!deadline_) {
            deadline_ = pa_context_rttime_new(context_, deadline, &PulseConnection::onDeadline, this);
        } else {
            pa_context_rttime_restart(context_, deadline_, deadline);
        }
        pa_threaded_mainloop_wait(loop_);
        return true;
    }
    void signal() { pa_threaded_mainloop_signal(loop_, 0); }

    // Waits, lock held, for an operation; false with code set when the
    // connection died or the server did not answer in time (the operation is
    // cancelled: its callback will not come).
    bool finish(pa_operation* op, int& code)
    {
        if (!op) {
            code = lastError();
            return false;
        }
        const pa_usec_t deadline = answerDeadline();
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
            const bool good = isGood();
            if (!good || !wait(deadline)) {
                pa_operation_cancel(op);
                pa_operation_unref(op);
                code = good ? PA_ERR_TIMEOUT : lastError();
                return false;
            }
        }
        const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_operation_unref(op);
        if (!done) {
            code = lastError();
        }
        return done;
    }

private:
    static void onContextState(pa_context*, void* u) { static_cast<PulseConnection*>(u)->signal(); }
    static void onDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* u)
    {
        static_cast<PulseConnection*>(u)->signal();
    }

    const char* clientName_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_time_event* deadline_ = nullptr;
};

}  // namespace tavisto
