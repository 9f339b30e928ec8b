/*
 * Holds one systemd-logind sleep and idle inhibitor shared through a holder count. acquire asks
 * logind over the system D-Bus only when there is no holder yet, and release closes the inhibitor
 * descriptor when the count drops back to zero. A refused request is remembered, and each further
 * first acquisition fails at once until retryAfter has passed.
 */
#include "engine/logindSleepInhibitor.h"

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavisto {

LogindSleepInhibitor::~LogindSleepInhibitor()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool LogindSleepInhibitor::takeLock(const std::string& why)
{
    sd_bus* bus = nullptr;
    int r = sd_bus_open_system(&bus);
    if (r < 0) {
        lastError_ = std::strerror(-r);
        return false;
    }
    sd_bus_error error{};  // SD_BUS_ERROR_NULL, without its C-only compound literal
    sd_bus_message* reply = nullptr;
    // Inhibit answers with a file descriptor, and the inhibition lasts while any copy of that
    // descriptor stays open.
    r = sd_bus_call_method(bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                           "Inhibit", &error, &reply, "ssss", "sleep:idle", "Tavisto", why.c_str(), "block");
    int fd = -1;
    if (r < 0) {
        lastError_ = error.message ? error.message : std::strerror(-r);
    } else if ((r = sd_bus_message_read(reply, "h", &fd)) < 0) {
        lastError_ = std::strerror(-r);
    } else {
        // The reply owns its descriptor; the lock lasts as long as our copy.
        fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        lastError_ = fd_ < 0 ? std::strerror(errno) : "";
    }
    // The reply, the error and the bus are freed on every path; only the duplicated descriptor
    // outlives them.
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return fd_ >= 0;
}

bool LogindSleepInhibitor::acquire(const std::string& why)
{
    if (holders_ == 0) {
        const auto now = std::chrono::steady_clock::now();
        // With no holder and a refusal younger than retryAfter_, acquire fails without opening a
        // bus.
        if (lastRefusal_ && now - *lastRefusal_ < retryAfter_) {
            return false;
        }
        if (!takeLock(why)) {
            lastRefusal_ = now;
            return false;
        }
        lastRefusal_.reset();
    }
    // Later acquisitions only raise the count and never take a second lock.
    ++holders_;
    return true;
}

void LogindSleepInhibitor::release()
{
    // A release with no holders is ignored.
    if (holders_ > 0 && --holders_ == 0 && fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace tavisto
