#include "engine/timerSchedule.h"

#include "base/dateTime.h"
#include "base/iniFileLib.h"
#include "support/tempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace tavisto {
namespace {

double at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return makeDate({y, mo, d, h, mi, s});
}

// 2026-12-13 is a Sunday.
#define kSunday10 at(2026, 12, 13, 10, 0, 20)
constexpr int kSun = 1 << 1, kMon = 1 << 2, kWed = 1 << 4, kFri = 1 << 6;

TEST(TimerMinutes, EveryMomentOfAClockMinuteCountsTheSame)
{
    EXPECT_EQ(toTimerMinutes(at(1930, 1, 1, 0, 0)), 0);
    const double m = toTimerMinutes(at(2026, 12, 13, 9, 5, 0));
    EXPECT_EQ(toTimerMinutes(at(2026, 12, 13, 9, 5, 59)), m);
    EXPECT_EQ(toTimerMinutes(at(2026, 12, 13, 9, 6, 0)), m + 1);
    double parsed = 0;
    ASSERT_TRUE(parseDateFields("2026", "12", "13", "9", "5", parsed));
    EXPECT_EQ(toTimerMinutes(parsed), m);
    EXPECT_EQ(toTimerMinutes(fromTimerMinutes(m)), m);
    EXPECT_FALSE(parseDateFields("2026", "2", "30", "9", "5", parsed));
    EXPECT_FALSE(parseDateFields("2026", "", "3", "9", "5", parsed));
    EXPECT_FALSE(parseDateFields("2026", "1", "3", "25x", "5", parsed));
}

TEST(NextWeeklyStart, FindsTheNextCheckedDayAtItsTime)
{
    struct Case {
        const char* what;
        int mask;
        int hour, minute;
        double expected;
    } cases[] = {
        {"today, later", kSun, 11, 0, at(2026, 12, 13, 11, 0)},
        {"today only, passed: a week later", kSun, 9, 0, at(2026, 12, 20, 9, 0)},
        {"today passed, next checked day", kSun | kWed, 9, 0, at(2026, 12, 16, 9, 0)},
        {"the current minute has passed", kSun, 10, 0, at(2026, 12, 20, 10, 0)},
        {"saturday wraps to the next week", kMon | kFri, 8, 30, at(2026, 12, 14, 8, 30)},
        {"no day: passed", 0, 9, 0, at(1930, 1, 1, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(nextWeeklyStart(kSunday10, c.mask, at(2000, 1, 1, c.hour, c.minute)), c.expected) << c.what;
    }
}

TEST(NextWeeklyStart, KeepsItsWallClockTimeAcrossADaylightSavingChange)
{
    // Berlin's clocks go forward in the night to Sunday 2027-03-28.
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const double saturday = at(2027, 3, 27, 10, 0);
    EXPECT_DOUBLE_EQ(nextWeeklyStart(saturday, kSun, at(2000, 1, 1, 9, 0)), at(2027, 3, 28, 9, 0));
    EXPECT_DOUBLE_EQ(nextWeeklyStart(at(2027, 3, 28, 9, 30), kSun, at(2000, 1, 1, 9, 0)), at(2027, 4, 4, 9, 0));
    ::unsetenv("TZ");
    ::tzset();
}

class Schedule : public ::testing::Test {
protected:
    TimerSchedule t;

    void simpleAt(double start, int hours, int minutes)
    {
        t.simple.recStartMode = 3;
        t.simple.recStopMode = 2;
        t.simple.recStartDate = start;
        t.simple.periodHour = hours;
        t.simple.periodMinute = minutes;
    }

    ExtTimerEntry& entryAt(double start, const std::string& name = "")
    {
        ExtTimerEntry e;
        e.enabled = true;
        e.startDate = start;
        e.name = name;
        t.entries.push_back(e);
        return t.entries.back();
    }
};

TEST_F(Schedule, AStartInTheCurrentMinuteHasPassedAndResetsBothModes)
{
    simpleAt(at(2026, 12, 13, 10, 0), 1, 0);
    t.scheduleTimers(kSunday10);
    EXPECT_EQ(t.simple.recStartMode, 0);
    EXPECT_EQ(t.simple.recStopMode, 0);
    EXPECT_EQ(t.nextTimerStart, 0);
    EXPECT_EQ(t.getTimerDescription({}), "タイマー設定なし");
}

TEST_F(Schedule, TheEarliestStartWinsAndTheSimpleTimerWinsATie)
{
    simpleAt(at(2026, 12, 13, 12, 0), 0, 30);
    entryAt(at(2026, 12, 13, 12, 0), "same minute");
    entryAt(at(2026, 12, 13, 11, 0), "earlier");
    entryAt(at(2026, 12, 13, 9, 0), "passed");
    t.scheduleTimers(kSunday10);
    EXPECT_EQ(t.nextTimerIndex, 1);
    EXPECT_FALSE(t.entries[2].enabled);

    t.entries[1].enabled = false;
    t.scheduleTimers(kSunday10);
    EXPECT_EQ(t.nextTimerIndex, -1);
    EXPECT_EQ(t.nextTimerStart, toTimerMinutes(at(2026, 12, 13, 12, 0)));
}

TEST_F(Schedule, AStoredMaskOfZeroPassesAtTheNextScheduling)
{
    simpleAt(at(2026, 12, 13, 12, 0), 1, 0);
    t.simple.useWeeklyTimer = true;
    t.simple.weekMask = 0;
    t.scheduleTimers(kSunday10);
    EXPECT_EQ(t.simple.recStartMode, 0);
}

TEST_F(Schedule, TheMinuteCheckStartsStopsAndActsOncePerMinute)
{
    entryAt(at(2026, 12, 13, 10, 1), "radio");
    t.scheduleTimers(kSunday10);

    TimerCheck c = t.checkRecTimer(at(2026, 12, 13, 10, 0, 30), false, 0);
    EXPECT_EQ(c.action, TimerCheck::nothing);
    EXPECT_FALSE(c.reschedule) << "an idle window reschedules nothing";

    c = t.checkRecTimer(at(2026, 12, 13, 10, 1, 0), false, 0);
    EXPECT_EQ(c.action, TimerCheck::startEntry);
    EXPECT_EQ(c.entry, 0);
    EXPECT_TRUE(c.reschedule);
    EXPECT_EQ(t.checkRecTimer(at(2026, 12, 13, 10, 1, 40), false, 0).action, TimerCheck::nothing);

    t.beginTimerRecording(byStartOption, "");
    const double stop = toTimerMinutes(at(2026, 12, 13, 11, 31));
    EXPECT_EQ(t.checkRecTimer(at(2026, 12, 13, 11, 30), true, stop).action, TimerCheck::nothing);
    c = t.checkRecTimer(at(2026, 12, 13, 11, 31, 5), true, stop);
    EXPECT_EQ(c.action, TimerCheck::stopRecording);
    EXPECT_TRUE(c.closeWindowAfter) << "a -r recording ends the window with it";
}

TEST_F(Schedule, AStartNoCheckFellInStillRecordsWhatIsLeftOfItsPeriod)
{
    struct Case {
        const char* what;
        bool simple;
        int periodMinutes;       // 0: no stop
        double lateCheck;        // the first check after the stall
        TimerCheck::Action action;
        std::int64_t late;
    } cases[] = {
        {"two minutes late", false, 60, at(2026, 12, 13, 10, 32, 10), TimerCheck::startEntry, 2},
        {"the simple timer, late", true, 60, at(2026, 12, 13, 10, 35), TimerCheck::startSimple, 5},
        {"the whole period went by", false, 60, at(2026, 12, 13, 11, 30), TimerCheck::nothing, 0},
        {"no stop: however late", false, 0, at(2026, 12, 13, 15, 0), TimerCheck::startEntry, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t = TimerSchedule();
        if (c.simple) {
            simpleAt(at(2026, 12, 13, 10, 30), 0, c.periodMinutes);
        } else {
            ExtTimerEntry& e = entryAt(at(2026, 12, 13, 10, 30));
            e.periodHour = 0;
            e.periodMinute = c.periodMinutes;
        }
        t.scheduleTimers(kSunday10);
        EXPECT_EQ(t.checkRecTimer(at(2026, 12, 13, 10, 29, 50), false, 0).action, TimerCheck::nothing);
        // The machine stalled, or the clock was set forward, over the start.
        const TimerCheck check = t.checkRecTimer(c.lateCheck, false, 0);
        EXPECT_EQ(check.action, c.action);
        EXPECT_EQ(check.lateMinutes, c.late);
        EXPECT_TRUE(check.reschedule) << "the timer moves on either way";
    }
}

TEST_F(Schedule, ARecordingStopsEvenWhenNoCheckFellInItsStopMinute)
{
    t.scheduleTimers(kSunday10);
    const double stop = toTimerMinutes(at(2026, 12, 13, 11, 31));
    EXPECT_EQ(t.checkRecTimer(at(2026, 12, 13, 11, 30, 50), true, stop).action, TimerCheck::nothing);
    // The machine stalled for two minutes.
    EXPECT_EQ(t.checkRecTimer(at(2026, 12, 13, 11, 32, 50), true, stop).action, TimerCheck::stopRecording);
}

TEST_F(Schedule, TheSimpleTimersStopDateStopsARecording)
{
    t.simple.recStopMode = 1;
    t.simple.recStopDate = at(2026, 12, 13, 10, 5);
    t.scheduleTimers(kSunday10);
    EXPECT_EQ(t.getTimerDescription({}), "2026年12月13日10時5分に録音停止");
    EXPECT_EQ(t.checkRecTimer(at(2026, 12, 13, 10, 5, 1), true, 0).action, TimerCheck::stopRecording);
    t.scheduleTimers(at(2026, 12, 13, 10, 5, 1));
    EXPECT_EQ(t.simple.recStopMode, 0);
}

TEST_F(Schedule, TheSimpleTimersStopDateStopsARecordingWhenNoCheckFellInItsMinute)
{
    t.simple.recStopMode = 1;
    t.simple.recStopDate = at(2026, 12, 13, 10, 5);
    t.scheduleTimers(kSunday10);
    EXPECT_EQ(t.checkRecTimer(at(2026, 12, 13, 10, 3, 50), true, 0).action, TimerCheck::nothing);
    // The machine stalled for two minutes.
    EXPECT_EQ(t.checkRecTimer(at(2026, 12, 13, 10, 6, 10), true, 0).action, TimerCheck::stopRecording);
    // Once passed, the date stops nothing more: a recording started by hand
    // afterwards runs on.
    EXPECT_EQ(t.checkRecTimer(at(2026, 12, 13, 10, 8, 0), true, 0).action, TimerCheck::nothing);
}

TEST_F(Schedule, StartUpModes)
{
    // Every start-up with a period: period + 1 minutes, and the mode stays.
    t.simple.recStartMode = 2;
    t.simple.recStopMode = 2;
    t.simple.periodHour = 1;
    t.simple.periodMinute = 30;
    StartUpRecording r = t.startUpModes(false, true, kSunday10);
    EXPECT_EQ(r.action, StartUpRecording::record);
    EXPECT_EQ(r.periodMinutes, 91);
    EXPECT_EQ(t.simple.recStartMode, 2);
    EXPECT_EQ(t.timerRecordingKind, byStartUpMode);
    t.recordingEnded();
    EXPECT_EQ(t.simple.recStopMode, 2) << "every start-up keeps its period";

    // Next start-up only: spent once used, and its stop rule goes with it.
    t.simple.recStartMode = 1;
    r = t.startUpModes(true, true, kSunday10);
    EXPECT_EQ(r.periodMinutes, 91);
    EXPECT_EQ(t.simple.recStartMode, 0);
    EXPECT_EQ(t.timerRecordingKind, byStartOption);
    t.recordingEnded();
    EXPECT_EQ(t.simple.recStopMode, 0);
    EXPECT_EQ(t.timerRecordingKind, byHand);

    t.simple.recStartMode = 1;
    EXPECT_EQ(t.startUpModes(false, false, kSunday10).action, StartUpRecording::noTapeMessage);
}

TEST_F(Schedule, TheSummaryNamesWhatRunsAndWhatComesNext)
{
    EXPECT_EQ(t.getTimerDescription({}), "タイマー設定なし");

    t.simple.recStartMode = 2;
    t.simple.recStopMode = 2;
    t.simple.periodHour = 0;
    t.simple.periodMinute = 30;
    ExtTimerEntry& e = entryAt(at(2026, 12, 14, 8, 30), "朝のラジオ");
    e.periodHour = 2;
    e.periodMinute = 0;
    t.scheduleTimers(kSunday10);
    EXPECT_EQ(t.getTimerDescription({}),
              "起動される度に録音開始、30分後に録音停止、拡張タイマー 0 朝のラジオ 2026年12月14日8時30分に録音開始、2時間0分後に停止");

    t.beginTimerRecording(byExtendedTimer, "朝");
    EXPECT_EQ(t.getTimerDescription({true, toTimerMinutes(at(2026, 12, 14, 10, 31))}),
              "拡張タイマー自動録音中、2026年12月14日10時31分まで");
    EXPECT_EQ(t.getTimerDescription({false, 0}).rfind("起動される度に録音開始、", 0), 0u) << "not recording: the schedule";
}

TEST_F(Schedule, StaysAwakeOnlyWhileTheNextStartIsLessThanADayAway)
{
    entryAt(at(2026, 12, 14, 9, 0));
    t.scheduleTimers(kSunday10);
    EXPECT_TRUE(t.startIsNear(kSunday10));
    EXPECT_FALSE(t.startIsNear(at(2026, 12, 13, 8, 59)));
    t.entries.clear();
    t.scheduleTimers(kSunday10);
    EXPECT_FALSE(t.startIsNear(kSunday10));
}

TEST(ExtTimerTexts, ListColumns)
{
    ExtTimerEntry e;
    e.useWeeklyTimer = true;
    e.weekMask = kMon | kWed | kFri;
    e.startDate = at(2000, 10, 10, 20, 10);
    EXPECT_EQ(extTimerDateText(e), "毎週：月水金");
    EXPECT_EQ(extTimerTimeText(e), "20時10分");
    e.useWeeklyTimer = false;
    EXPECT_EQ(extTimerDateText(e), "2000年10月10日");
    EXPECT_EQ(formatTimerPeriod(23, 10), "23時間10分");
    EXPECT_EQ(formatTimerPeriod(0, 30), "30分");
}

TEST(TimerSettings, RoundTripAndTheHundredEntryLimit)
{
    test::TempDir dir;
    IniFile ini(dir.file("Tavisto.ini"));
    TimerSetting simple;
    simple.recStartMode = 3;
    simple.recStopMode = 2;
    simple.recStartDate = at(2026, 12, 20, 9, 0);
    simple.periodHour = 0;
    simple.periodMinute = 55;
    simple.useWeeklyTimer = true;
    simple.weekMask = kSun;
    ASSERT_TRUE(saveTimerSetting(ini, simple));
    std::vector<ExtTimerEntry> entries(2);
    entries[1].enabled = true;
    entries[1].name = "夜";
    entries[1].tapeFName = "/home/a/夜.tap";
    entries[1].startDate = at(2026, 12, 20, 22, 15);
    ASSERT_TRUE(saveExtTimers(ini, entries));

    TimerSetting read;
    loadTimerSetting(ini, read, kSunday10);
    EXPECT_EQ(read.recStartMode, 3);
    EXPECT_EQ(read.periodMinute, 55);
    EXPECT_EQ(read.weekMask, kSun);
    EXPECT_EQ(toTimerMinutes(read.recStartDate), toTimerMinutes(simple.recStartDate));
    const std::vector<ExtTimerEntry> back = loadExtTimers(ini);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_TRUE(back[1].enabled);
    EXPECT_EQ(back[1].name, "夜");
    EXPECT_EQ(back[1].tapeFName, "/home/a/夜.tap");
    EXPECT_EQ(toTimerMinutes(back[1].startDate), toTimerMinutes(entries[1].startDate));

    ini.writeIniNumber("ExtTimer", "NumExtTimers", 250);
    EXPECT_EQ(loadExtTimers(ini).size(), 100u);

    // A period stop without a start is no stop.
    ini.writeIniNumber("Timer", "RecStartMode", 0);
    loadTimerSetting(ini, read, kSunday10);
    EXPECT_EQ(read.recStopMode, 0);
}

}  // namespace
}  // namespace tavisto
