#pragma once
// The keep-awake lock from systemd-logind: one "sleep:idle" inhibitor,
// taken when the first deck asks and dropped (its descriptor closed) when
// the last one lets go. Without logind or a system bus nothing is held and
// the decks record on regardless.

#include "engine/sleepInhibitor.h"

#include <string>

namespace tavisto {

class LogindSleepInhibitor : public SleepInhibitor {
public:
    LogindSleepInhibitor() = default;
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

    int fd_ = -1;
    int holders_ = 0;
    std::string lastError_;
};

}  // namespace tavisto
