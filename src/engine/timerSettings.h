#pragma once
// The simple timer (section "Timer") and the extended timer's entries
// (sections "ExtTimer" and "ExtTimer0" …) as the settings file keeps them.
// Dates are day counts in local time (base/dateTime.h).

#include <cstdint>
#include <string>
#include <vector>

namespace tavisto {

class IniFile;

struct TimerSetting {
    std::int16_t recStartMode = 0;  // 0 none, 1 next start-up, 2 every start-up, 3 at a date and time
    std::int16_t recStopMode = 0;   // 0 none, 1 at a date and time, 2 a period after the start
    double recStartDate = 0;        // for a weekly timer only its hour and minute count
    double recStopDate = 0;
    std::int32_t periodHour = 0;
    std::int32_t periodMinute = 0;
    bool useWeeklyTimer = false;
    std::int16_t weekMask = 0;  // bit 2^d for weekday d, Sunday 1 … Saturday 7
};

struct ExtTimerEntry {
    bool enabled = false;
    bool useWeeklyTimer = false;
    std::string name;
    std::int16_t weekMask = 0;
    double startDate = 0;
    std::int32_t periodHour = 1;
    std::int32_t periodMinute = 0;
    std::string tapeFName;      // "" records into the recordable window's tape
    std::string autoNameLabel;  // "" keeps the window's own label
    // What the entry records from: "" the recording device of the settings,
    // else a device's name or a stream's URL (a weekly programme's station).
    std::string recSource;
};

constexpr int maxExtTimers = 100;

// Missing keys keep what timer holds; dates still 0 afterwards become now
// (to the minute), so a dialog never starts from 1899. A stop after a period
// read with no start becomes no stop.
void loadTimerSetting(const IniFile& ini, TimerSetting& timer, double now);
bool saveTimerSetting(IniFile& ini, const TimerSetting& timer);

// At most maxExtTimers entries, whatever "NumExtTimers" says.
std::vector<ExtTimerEntry> loadExtTimers(const IniFile& ini);
bool saveExtTimers(IniFile& ini, const std::vector<ExtTimerEntry>& entries);

}  // namespace tavisto
