#pragma once
// The keep-awake lock from systemd-logind: one "sleep:idle" inhibitor,
// taken when the first deck asks and dropped (its descriptor closed) when
// the last one lets go. Without logind or a system bus nothing is held and
// the decks record on regardless, and a refused request is not repeated
// for a while: the decks ask on every tick, and each request opens a bus.

#include "engine/sleepInhibitor.h"

#include <chrono>
#include <optional>
#include <string>

namespace tavisto {

class LogindSleepInhibitor : public SleepInhibitor {
public:
    explicit LogindSleepInhibitor(std::chrono::steady_clock::duration retryAfter = std::chrono::minutes(1))
        : retryAfter_(retryAfter)
    {
    }
    ~LogindSleepInhibitor() override;
    LogindSleepInhibitor(const LogindSleepInhibitor&) = delete;
    LogindSleepInhibitor& operator=(const LogindSleepInhibitor&) = delete;

    bool acquire(const std::string& why) override;
    void release() override;

    bool held() const { return fd_ >= 0; }
    // Why the last request was refused ("" after a success).
    const std::string& lastError() const { return lastError_; }

private:
    bool takeLock(const std::string& why);

    std::chrono::steady_clock::duration retryAfter_;
    std::optional<std::chrono::steady_clock::time_point> lastRefusal_;
    int fd_ = -1;
    int holders_ = 0;
    std::string lastError_;
};

}  // namespace tavisto
