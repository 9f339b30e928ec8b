/*
 * Turns timer dates into timer minutes: dates are rounded to whole minutes since the 1930 epoch,
 * and weekly timers are resolved to their next concrete start. scheduleTimers then keeps the
 * single earliest future start in nextTimerStart and nextTimerIndex. checkRecTimer acts at most
 * once per minute. It remembers the last minute it saw, so a start or stop that fell between two
 * checks is still caught, and it asks the caller to run scheduleTimers again after acting.
 * beginTimerRecording, recordingEnded and startUpModes track why the current recording runs. The
 * text helpers build the summary every window shows.
 */
#include "engine/timerSchedule.h"

#include "base/dateTime.h"

#include <algorithm>
#include <cmath>

namespace tavisto {
namespace {

// Minute m is now, or came between the check before (previous) and now: a
// stalled machine or a clock set forward may leave no check in it.
bool reachedSince(double previous, double now, double m)
{
    // With previous at -1 (no check yet) only an exact match counts. With previous 100 and now
    // 103, minutes 101 to 103 are reached but 100 is not.
    return now == m || (previous >= 0 && previous < m && m <= now);
}

double timerEpoch()
{
    // nextWeeklyStart returns this date when no day is set. It converts to minute 0, which every
    // now has reached, so scheduleTimers treats the timer as passed.
    return dateSerial(1930, 1, 1);
}

const char* const kDayLetters[7] = {"日", "月", "火", "水", "木", "金", "土"};

}  // namespace

std::int64_t periodOf(std::int32_t hours, std::int32_t minutes)
{
    // The hours are widened before multiplying, so a large hour count times 60 cannot overflow 32
    // bits.
    return static_cast<std::int64_t>(hours) * 60 + minutes;
}

double toTimerMinutes(double date)
{
    // Seconds first, so a stored 9:05 that is a hair below its minute in
    // binary still counts as 9:05.
    const double seconds = std::nearbyint((date - timerEpoch()) * 86400.0);
    // Every second of a clock minute floors to the same number: 9:05:00 and 9:05:59 both give
    // 9:05.
    return std::floor(seconds / 60.0);
}

double fromTimerMinutes(double minutes)
{
    return timerEpoch() + minutes / 1440.0;
}

bool parseDateFields(const std::string& year, const std::string& month, const std::string& day,
                     const std::string& hour, const std::string& minute, double& date)
{
    return parseDate(year + "/" + month + "/" + day + " " + hour + ":" + minute, date);
}

int weekdayOf(double date)
{
    // Day 0, 1899-12-30, was a Saturday.
    const long long day = static_cast<long long>(std::floor(date));
    // Day 0 gives (6 % 7) + 1 = 7, Saturday; day 1 gives 1, Sunday; day -1 gives 6. The second
    // modulo keeps negative days within 0 to 6.
    return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

double nextWeeklyStart(double now, int weekMask, double timeOfDay)
{
    const DateParts today = splitDate(now);
    const DateParts time = splitDate(timeOfDay);
    // Today's date is joined to timeOfDay's hour and minute; seconds are dropped.
    const double candidate = makeDate({today.year, today.month, today.day, time.hour, time.minute, 0});
    int d = weekdayOf(now);
    // Today counts only while its time is still ahead of now; otherwise the search moves on to the
    // following days.
    if ((weekMask & (1 << d)) != 0 && candidate > now) {
        return candidate;
    }
    // j runs up to 7, so when only today's bit is set the loop wraps back to today and returns the
    // same time a week later. Adding j whole days keeps the hour and minute.
    for (int j = 1; j <= 7; ++j) {
        d = d == 7 ? 1 : d + 1;
        if ((weekMask & (1 << d)) != 0) {
            return candidate + j;
        }
    }
    // This is reached only when no bit from 1 to 7 is set in weekMask.
    return timerEpoch();
}

std::string formatTimerDate(double date)
{
    const DateParts p = splitDate(date);
    return std::to_string(p.year) + "年" + std::to_string(p.month) + "月" + std::to_string(p.day) + "日" +
           std::to_string(p.hour) + "時" + std::to_string(p.minute) + "分";
}

std::string formatTimerPeriod(int hours, int minutes)
{
    std::string text;
    if (hours != 0) {
        text = std::to_string(hours) + "時間";
    }
    // Minutes always appear; hours appear only when nonzero.
    return text + std::to_string(minutes) + "分";
}

std::string extTimerDateText(const ExtTimerEntry& entry)
{
    if (entry.useWeeklyTimer) {
        std::string text = "毎週：";
        // Bits 1 to 7 map to letters 0 to 6 of the table, Sunday first.
        for (int d = 1; d <= 7; ++d) {
            if ((entry.weekMask & (1 << d)) != 0) {
                text += kDayLetters[d - 1];
            }
        }
        return text;
    }
    const DateParts p = splitDate(entry.startDate);
    return std::to_string(p.year) + "年" + std::to_string(p.month) + "月" + std::to_string(p.day) + "日";
}

std::string extTimerTimeText(const ExtTimerEntry& entry)
{
    const DateParts p = splitDate(entry.startDate);
    return std::to_string(p.hour) + "時" + std::to_string(p.minute) + "分";
}

double TimerSchedule::startOf(bool weekly, int weekMask, double startDate, double now) const
{
    // For a weekly timer, startDate supplies only the time of day.
    return toTimerMinutes(weekly ? nextWeeklyStart(now, weekMask, startDate) : startDate);
}

void TimerSchedule::scheduleTimers(double now)
{
    const double n = toTimerMinutes(now);
    // A fixed stop time that the current minute has reached is spent and becomes no stop.
    if (simple.recStopMode == 1 && n >= toTimerMinutes(simple.recStopDate)) {
        simple.recStopMode = 0;
    }
    // The next start is rebuilt from scratch on every call; 0 means none is pending.
    nextTimerStart = 0;
    if (simple.recStartMode == 3) {
        const double s = startOf(simple.useWeeklyTimer, simple.weekMask, simple.recStartDate, now);
        // A start at or before the current minute resets both modes instead of firing late. This
        // includes a weekly timer with no day set.
        if (n >= s) {
            simple.recStartMode = 0;
            simple.recStopMode = 0;
        } else {
            nextTimerStart = s;
            nextTimerIndex = -1;
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ExtTimerEntry& e = entries[i];
        if (!e.enabled) {
            continue;
        }
        const double s = startOf(e.useWeeklyTimer, e.weekMask, e.startDate, now);
        if (n >= s) {
            e.enabled = false;
        } else if (nextTimerStart == 0 || s < nextTimerStart) {
            nextTimerStart = s;
            nextTimerIndex = static_cast<int>(i);
        }
    }
}

TimerCheck TimerSchedule::checkRecTimer(double now, bool recording, double recStopDateRounded)
{
    TimerCheck check;
    const double n = toTimerMinutes(now);
    // Further calls within the same minute return an empty check and leave lastCheckMinute_ as it
    // is.
    if (n == lastCheckMinute_) {
        return check;
    }
    const double previous = lastCheckMinute_;
    lastCheckMinute_ = n;
    // A due start is handled first and returns at once, so a stop is not checked in the same
    // minute.
    if (nextTimerStart != 0 && reachedSince(previous, n, nextTimerStart)) {
        check.reschedule = true;
        // A start passed over between two checks still records what is left
        // of its period; one whose whole period went by is let go.
        const auto late = static_cast<std::int64_t>(n - nextTimerStart);
        const std::int64_t period = nextTimerIndex < 0 ? periodOf(simple.periodHour, simple.periodMinute)
                                                       : periodOf(entries[static_cast<std::size_t>(nextTimerIndex)].periodHour,
                                                                  entries[static_cast<std::size_t>(nextTimerIndex)].periodMinute);
        // With the start at minute 1000, now at 1003 and a 60-minute period, late is 3 < 60, so
        // the recording starts with lateMinutes 3. With a 3-minute period nothing starts, but
        // reschedule is still set. A period below 1 starts however late it is.
        if (period < 1 || late < period) {
            check.action = nextTimerIndex < 0 ? TimerCheck::startSimple : TimerCheck::startEntry;
            check.entry = nextTimerIndex;
            check.lateMinutes = late;
        }
        return check;
    }
    if (!recording) {
        return check;
    }
    // A recording's own stop minute may pass between two checks (a stalled
    // or suspended machine): it still stops, never runs on unattended.
    if (recStopDateRounded != 0 && n >= recStopDateRounded) {
        check.action = TimerCheck::stopRecording;
        // Only a recording started by the command-line option asks for its window to close.
        check.closeWindowAfter = timerRecordingKind == byStartOption;
    } else if (simple.recStopMode == 1 && reachedSince(previous, n, toTimerMinutes(simple.recStopDate))) {
        check.action = TimerCheck::stopRecording;
    }
    // Every check made during a recording asks for a reschedule, even when nothing stops.
    check.reschedule = true;
    return check;
}

void TimerSchedule::beginTimerRecording(int cause, const std::string& label)
{
    timerAutoNameLabel = label;
    timerRecordingKind = cause;
}

void TimerSchedule::recordingEnded()
{
    timerAutoNameLabel.clear();
    // Only start-option, start-up-mode and simple-timer recordings spend the stop rule. Mode 2
    // keeps it for the next start-up, and extended-timer and hand recordings leave it alone.
    if ((timerRecordingKind == byStartOption || timerRecordingKind == byStartUpMode ||
         timerRecordingKind == bySimpleTimer) &&
        simple.recStartMode != 2) {
        simple.recStopMode = 0;
    }
    timerRecordingKind = byHand;
}

StartUpRecording TimerSchedule::startUpModes(bool fromStartOption, bool tapeOpen, double now)
{
    StartUpRecording result;
    if (simple.recStartMode == 1 || simple.recStartMode == 2) {
        if (tapeOpen) {
            // Mode 1 is used once and cleared; mode 2 stays set for every later start-up.
            if (simple.recStartMode == 1) {
                simple.recStartMode = 0;
            }
            timerRecordingKind = fromStartOption ? byStartOption : byStartUpMode;
            result.action = StartUpRecording::record;
            // The added minute makes up for starting inside a running minute.
            result.periodMinutes =
                simple.recStopMode == 2 ? periodOf(simple.periodHour, simple.periodMinute) + 1 : 0;
        } else {
            result.action = StartUpRecording::noTapeMessage;
        }
    }
    // This runs whether or not a recording started, so nextTimerStart is current once start-up is
    // done.
    scheduleTimers(now);
    return result;
}

std::string TimerSchedule::getTimerDescription(const RecordingStatus& recordable) const
{
    if (recordable.recording && timerRecordingKind != byHand) {
        static const char* const kRunning[] = {"", "起動時オプションによる自動録音中", "起動時自動録音中",
                                               "基本タイマー自動録音中", "拡張タイマー自動録音中"};
        // A kind outside 1 to 4 gives an empty text, and only the stop date is added if one is
        // set.
        std::string text = timerRecordingKind >= 1 && timerRecordingKind <= 4 ? kRunning[timerRecordingKind] : "";
        if (recordable.recStopDateRounded != 0) {
            text += "、" + formatTimerDate(fromTimerMinutes(recordable.recStopDateRounded)) + "まで";
        }
        return text;
    }
    std::string text;
    if (simple.recStartMode == 1) {
        text = "次回の起動で録音開始";
    } else if (simple.recStartMode == 2) {
        text = "起動される度に録音開始";
    } else if (simple.recStopMode == 1) {
        text = formatTimerDate(simple.recStopDate) + "に録音停止";
    }
    // The period stop is shown only alongside a start-up mode, because it counts from a start.
    if ((simple.recStartMode == 1 || simple.recStartMode == 2) && simple.recStopMode == 2) {
        text += "、" + formatTimerPeriod(simple.periodHour, simple.periodMinute) + "後に録音停止";
    }
    if (nextTimerStart != 0) {
        std::string next;
        int hours = simple.periodHour;
        int minutes = simple.periodMinute;
        if (nextTimerIndex < 0) {
            next = "基本タイマー";
        } else {
            const ExtTimerEntry& e = entries[static_cast<std::size_t>(nextTimerIndex)];
            next = "拡張タイマー " + std::to_string(nextTimerIndex);
            if (!e.name.empty()) {
                next += " " + e.name;
            }
            hours = e.periodHour;
            minutes = e.periodMinute;
        }
        next += " " + formatTimerDate(fromTimerMinutes(nextTimerStart)) + "に録音開始、" +
                formatTimerPeriod(hours, minutes) + "後に停止";
        // Each part is joined with the same separator used above.
        text = text.empty() ? next : text + "、" + next;
    }
    return text.empty() ? "タイマー設定なし" : text;
}

bool TimerSchedule::startIsNear(double now) const
{
    // 1440 minutes is one day. A start that has already passed gives a negative difference and
    // also counts as near.
    return nextTimerStart != 0 && nextTimerStart - toTimerMinutes(now) < 24 * 60;
}

std::vector<TimerSchedule::Start> TimerSchedule::scheduledStarts(double now) const
{
    const double n = toTimerMinutes(now);
    std::vector<Start> starts;
    if (simple.recStartMode == 3) {
        const double s = startOf(simple.useWeeklyTimer, simple.weekMask, simple.recStartDate, now);
        if (s > n) {
            starts.push_back({s, -1, periodOf(simple.periodHour, simple.periodMinute)});
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ExtTimerEntry& e = entries[i];
        const double s = startOf(e.useWeeklyTimer, e.weekMask, e.startDate, now);
        // Unlike scheduleTimers, this leaves spent timers untouched and lists only starts strictly
        // after the current minute.
        if (e.enabled && s > n) {
            starts.push_back({s, static_cast<int>(i), periodOf(e.periodHour, e.periodMinute)});
        }
    }
    // The stable sort keeps push order on ties, so the simple timer and then lower entry indices
    // come first.
    std::stable_sort(starts.begin(), starts.end(),
                     [](const Start& a, const Start& b) { return a.minutes < b.minutes; });
    return starts;
}

}  // namespace tavisto
