/*
 * Prints the timer summary and the coming timer starts from the settings file, at the current time
 * or at a time given with --now. The simple timer and the extended timers are loaded into one
 * TimerSchedule, its starts are listed and it is then scheduled before its description is printed.
 * Each start follows on its own line as start minute, owner and period in minutes, separated by
 * tabs.
 */
#include "tool/timersCommand.h"

#include "base/dateTime.h"
#include "base/iniFileLib.h"
#include "base/lib.h"
#include "base/programFolder.h"
#include "engine/timerSchedule.h"

#include <cstdio>

namespace tavisto::tool {

namespace {

// Shows the date to the minute, zero-padded, with a space between day and time.
std::string isoMinute(double date)
{
    const DateParts p = splitDate(date);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", p.year, p.month, p.day, p.hour, p.minute);
    return text;
}

}  // namespace

int timersCommand(const std::vector<std::string>& args)
{
    double now = nowDate();
    // Only --now with a value is accepted; any other argument, or --now as the last argument,
    // prints the usage and exits 2.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--now" && i + 1 < args.size()) {
            if (!parseDate(args[++i], now)) {
                std::fprintf(stderr, "tavisto-tool timers: \"%s\" is not a date and time (YYYY-MM-DD HH:MM)\n",
                             args[i].c_str());
                return 2;
            }
        } else {
            std::fputs("usage: tavisto-tool timers [--now \"YYYY-MM-DD HH:MM\"]\n", stderr);
            return 2;
        }
    }
    const IniFile ini(settingsPathIn(resolveProgramFolder(executableFolder())));
    TimerSchedule schedule;
    loadTimerSetting(ini, schedule.simple, now);
    schedule.entries = loadExtTimers(ini);
    // Listed before scheduling: scheduling spends passed starts, which the
    // list leaves out anyway.
    const std::vector<TimerSchedule::Start> starts = schedule.scheduledStarts(now);
    schedule.scheduleTimers(now);
    std::printf("%s\n", schedule.getTimerDescription({}).c_str());
    for (const TimerSchedule::Start& s : starts) {
        // A negative index marks the simple timer; the others are named by their extended entry's
        // number.
        const std::string owner = s.index < 0 ? "simple" : "extended " + std::to_string(s.index);
        std::printf("%s\t%s\t%lld\n", isoMinute(fromTimerMinutes(s.minutes)).c_str(), owner.c_str(),
                    static_cast<long long>(s.periodMinutes));
    }
    return 0;
}

}  // namespace tavisto::tool
