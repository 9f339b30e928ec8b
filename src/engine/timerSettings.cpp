/*
 * Loads and saves the simple timer and the extended timer list in the settings file. Each record's
 * keys are listed once, in forEachTimerKey and forEachEntryKey. Those lists are walked with a
 * Reader or a Writer, whose overloads pick the typed ini call for each field, so loading and
 * saving always use the same keys. Saves run inside an IniFile::Batch and return what its commit
 * returns.
 */
#include "engine/timerSettings.h"

#include "base/iniFileLib.h"

#include <algorithm>
#include <cmath>

namespace tavisto {
namespace {

// One key list per record, shared by loading and saving.
template <typename T, typename Visit>
void forEachTimerKey(T& t, Visit visit)
{
    visit("RecStartMode", t.recStartMode);
    visit("RecStopMode", t.recStopMode);
    visit.date("RecStartDate", t.recStartDate);
    visit.date("RecStopDate", t.recStopDate);
    visit("PeriodHour", t.periodHour);
    visit("PeriodMinute", t.periodMinute);
    visit("UseWeeklyTimer", t.useWeeklyTimer);
    visit("WeekMask", t.weekMask);
}

template <typename E, typename Visit>
void forEachEntryKey(E& e, Visit visit)
{
    visit("Enabled", e.enabled);
    visit("UseWeeklyTimer", e.useWeeklyTimer);
    visit("Name", e.name);
    visit("WeekMask", e.weekMask);
    visit.date("StartDate", e.startDate);
    visit("PeriodHour", e.periodHour);
    visit("PeriodMinute", e.periodMinute);
    visit("TapeFName", e.tapeFName);
    visit("AutoNameLabel", e.autoNameLabel);
    visit("RecSource", e.recSource);
}

// Reader is bound to one section. Dates go through a separate date member because they are doubles
// handled by readIniDate, not a plain overload.
struct Reader {
    const IniFile& ini;
    std::string section;
    void operator()(const char* key, bool& v) const { ini.readIniBoolean(section, key, v); }
    void operator()(const char* key, std::int16_t& v) const { ini.readIniInt16(section, key, v); }
    void operator()(const char* key, std::int32_t& v) const { ini.readIniInt32(section, key, v); }
    void operator()(const char* key, std::string& v) const { ini.readIniString(section, key, v); }
    void date(const char* key, double& v) const { ini.readIniDate(section, key, v); }
};

struct Writer {
    IniFile& ini;
    std::string section;
    void operator()(const char* key, bool v) const { ini.writeIniBoolean(section, key, v); }
    // Both 16- and 32-bit integers are written with writeIniNumber.
    void operator()(const char* key, std::int16_t v) const { ini.writeIniNumber(section, key, v); }
    void operator()(const char* key, std::int32_t v) const { ini.writeIniNumber(section, key, v); }
    void operator()(const char* key, const std::string& v) const { ini.writeIniString(section, key, v); }
    void date(const char* key, double v) const { ini.writeIniDate(section, key, v); }
};

std::string entrySection(int index)
{
    // Sections are numbered from 0, so entry 0 lives in ExtTimer0.
    return "ExtTimer" + std::to_string(index);
}

double toTheMinute(double date)
{
    // The 1e-6 minute guard keeps a value a hair below a whole minute in binary from flooring to
    // the minute before. A now of 9:05:30 becomes 9:05:00.
    return std::floor(date * 1440.0 + 1e-6) / 1440.0;
}

// The period dialogs take whole numbers from 0 on; a hand-edited file gets
// no negative period.
template <typename T>
void clampPeriod(T& t)
{
    t.periodHour = std::max<std::int32_t>(t.periodHour, 0);
    t.periodMinute = std::max<std::int32_t>(t.periodMinute, 0);
}

}  // namespace

void loadTimerSetting(const IniFile& ini, TimerSetting& timer, double now)
{
    forEachTimerKey(timer, Reader{ini, "Timer"});
    clampPeriod(timer);
    // A zero date is treated as unset and replaced by the current minute.
    if (timer.recStartDate == 0) {
        timer.recStartDate = toTheMinute(now);
    }
    if (timer.recStopDate == 0) {
        timer.recStopDate = toTheMinute(now);
    }
    // Stop mode 2 counts from a start, so with start mode 0 it is turned into no stop.
    if (timer.recStopMode == 2 && timer.recStartMode == 0) {
        timer.recStopMode = 0;
    }
}

bool saveTimerSetting(IniFile& ini, const TimerSetting& timer)
{
    IniFile::Batch batch(ini);
    forEachTimerKey(timer, Writer{ini, "Timer"});
    return batch.commit();
}

std::vector<ExtTimerEntry> loadExtTimers(const IniFile& ini)
{
    std::int16_t count = 0;
    ini.readIniInt16("ExtTimer", "NumExtTimers", count);
    // A negative or oversized count is clamped to 0 to maxExtTimers before the vector is sized, so
    // entries 0 to count-1 each get a section read.
    count = std::clamp<std::int16_t>(count, 0, maxExtTimers);
    std::vector<ExtTimerEntry> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        forEachEntryKey(entries[static_cast<std::size_t>(i)], Reader{ini, entrySection(i)});
        clampPeriod(entries[static_cast<std::size_t>(i)]);
    }
    return entries;
}

bool saveExtTimers(IniFile& ini, const std::vector<ExtTimerEntry>& entries)
{
    IniFile::Batch batch(ini);
    // Only the first maxExtTimers entries are written, and the stored count matches them, so a
    // reload finds a section for each.
    const int count = static_cast<int>(std::min<std::size_t>(entries.size(), maxExtTimers));
    ini.writeIniNumber("ExtTimer", "NumExtTimers", count);
    for (int i = 0; i < count; ++i) {
        forEachEntryKey(entries[static_cast<std::size_t>(i)], Writer{ini, entrySection(i)});
    }
    return batch.commit();
}

}  // namespace tavisto
