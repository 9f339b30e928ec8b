#pragma once
// The timer machinery every window shares: when the next timed recording
// starts, what the minute-by-minute check of the recordable window must do,
// and the one-line summary every window shows. Time comes in as an argument
// (a local day count, base/dateTime.h), so tests move the clock themselves.
//
// Timer minutes: whole minutes since 1930/1/1 0:00 local wall-clock time;
// every moment of one clock minute gives the same number; 0 means none.

#include "engine/timerSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavisto {

double toTimerMinutes(double date);
double fromTimerMinutes(double minutes);

// year "/" month "/" day " " hour ":" minute as the date parser reads it;
// false, leaving date alone, when the five texts make no date.
bool parseDateFields(const std::string& year, const std::string& month, const std::string& day,
                     const std::string& hour, const std::string& minute, double& date);

// Sunday 1 … Saturday 7.
int weekdayOf(double date);

// The next moment after now on a day of weekMask at the hour and minute of
// timeOfDay (a week later when only today is set and its time has passed);
// 1930/1/1 0:00 when no day is set, so the timer counts as passed.
double nextWeeklyStart(double now, int weekMask, double timeOfDay);

// "yyyy年m月d日h時n分", without leading zeros.
std::string formatTimerDate(double date);
// "1時間30分", "30分", "2時間0分".
std::string formatTimerPeriod(int hours, int minutes);
// A period of the timers in minutes; 64 bits hold every hour count a field takes.
std::int64_t periodOf(std::int32_t hours, std::int32_t minutes);
// The extended timer list's date column: "毎週：月水金" or "2000年10月10日".
std::string extTimerDateText(const ExtTimerEntry& entry);
// The start column: "20時10分".
std::string extTimerTimeText(const ExtTimerEntry& entry);

// Why the running recording started.
enum TimerRecordingKind : int {
    byHand = 0,
    byStartOption = 1,    // -r on the command line
    byStartUpMode = 2,    // the simple timer's start-up modes
    bySimpleTimer = 3,
    byExtendedTimer = 4,
};

// What the recordable window's minute check asks the window to do.
struct TimerCheck {
    enum Action { nothing, startSimple, startEntry, stopRecording } action = nothing;
    int entry = -1;                 // startEntry: the entry's index
    std::int64_t lateMinutes = 0;   // a start: minutes past its start minute
    bool closeWindowAfter = false;  // stopRecording of a -r recording: the window closes
    bool reschedule = false;        // scheduleTimers is due once the action ran
};

// What the start-up modes ask for once the first window has opened.
struct StartUpRecording {
    enum Action { nothing, record, noTapeMessage } action = nothing;
    std::int64_t periodMinutes = 0;  // 0: no stop
};

// The recordable window's recording as the summary needs it.
struct RecordingStatus {
    bool recording = false;
    double recStopDateRounded = 0;  // timer minutes, 0 for none
};

class TimerSchedule {
public:
    TimerSetting simple;
    std::vector<ExtTimerEntry> entries;

    double nextTimerStart = 0;  // timer minutes of the next start, 0 for none
    int nextTimerIndex = -1;    // -1 the simple timer, else an entry
    int timerRecordingKind = byHand;
    std::string timerAutoNameLabel;

    // Passed one-time starts reset their modes or disable their entries; the
    // earliest future start wins, the simple timer then the earlier entry on a tie.
    void scheduleTimers(double now);

    // Once a minute at most (later calls in the same minute do nothing).
    TimerCheck checkRecTimer(double now, bool recording, double recStopDateRounded);

    // A timer recording starts for this cause with this label.
    void beginTimerRecording(int cause, const std::string& label);

    // Any recording ended: the timer's label and cause are cleared and a
    // one-shot stop rule is spent.
    void recordingEnded();

    // The start-up modes, run once when the first window has opened;
    // fromStartOption: -r asked for it (it has set modes 1 and 2 and the period).
    StartUpRecording startUpModes(bool fromStartOption, bool tapeOpen, double now);

    // The summary shown in every window's timer label.
    std::string getTimerDescription(const RecordingStatus& recordable) const;

    // The machine should stay awake: the next start is less than a day away.
    bool startIsNear(double now) const;

    // The scheduled starts in order (simple first on a tie), each with its
    // start in timer minutes, its owner (-1 simple) and its period in minutes.
    struct Start {
        double minutes;
        int index;
        std::int64_t periodMinutes;
    };
    std::vector<Start> scheduledStarts(double now) const;

private:
    double startOf(bool weekly, int weekMask, double startDate, double now) const;

    double lastCheckMinute_ = -1;
};

}  // namespace tavisto
