/*
 * Turns SIGTERM and SIGHUP into a call on the Qt event loop. The handler writes one byte into a
 * nonblocking pipe, and a QSocketNotifier on the read end drains the pipe and runs onSignal_.
 * Several signals that arrive before the loop gets to the notifier are drained together and give
 * one call. The destructor puts back default handling before it closes both ends of the pipe.
 */
#include "ui/program/endSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tavisto {
namespace {

// The write end, for the handler; a signal handler may touch nothing else.
volatile sig_atomic_t writeEnd = -1;

extern "C" void onEndSignal(int)
{
    // Saved and restored because the write can change errno, which the interrupted code may be
    // about to read.
    const int saved = errno;
    const char byte = 1;
    if (writeEnd >= 0) {
        // With the pipe full the nonblocking write fails at once instead of blocking the handler;
        // a byte already waiting will wake the loop anyway.
        [[maybe_unused]] const ssize_t ignored = ::write(writeEnd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

EndSignals::EndSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal))
{
    int fds[2];
    // If the pipe cannot be made, no handler is installed, notifier_ stays null, installed()
    // reports false and the destructor does nothing.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    writeEnd = fds[1];
    notifier_ = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // The loop stops when the nonblocking read finds the pipe empty.
        while (::read(static_cast<int>(notifier_->socket()), bytes, sizeof bytes) > 0) {
        }
        if (onSignal_) {
            onSignal_();
        }
    });
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts are restarted instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

EndSignals::~EndSignals()
{
    if (!notifier_) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    // Default handling is already back, and writeEnd is cleared before the close, so the handler
    // cannot write to a closed or reused descriptor.
    const int w = writeEnd;
    writeEnd = -1;
    ::close(w);
    ::close(static_cast<int>(notifier_->socket()));
}

}  // namespace tavisto
