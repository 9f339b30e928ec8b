/*
 * Runs the tool's timers subcommand against a Tavisto.ini written into a temporary config home,
 * and checks its standard output. The output is a Japanese summary line for the next start, then
 * one tab-separated line per start giving the local date and time, which timer it is, and its
 * period in minutes. The first test covers ordering, a disabled extended timer and a clock change.
 * The second covers period values taken from a hand-edited file.
 */
#include "support/tempDir.h"
#include "support/toolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace tavisto {
namespace {

TEST(TimersCommand, PrintsTheSummaryAndEveryStartInOrderAcrossADaylightSavingChange)
{
    test::TempDir dir;
    ::mkdir(dir.file("config").c_str(), 0700);
    ::mkdir(dir.file("config/tavisto").c_str(), 0700);
    std::ofstream(dir.file("config/tavisto/Tavisto.ini"))
        << "[Timer]\nRecStartMode= 3\nRecStopMode= 2\nRecStartDate=2027/3/1 9:0\nPeriodHour= 0\n"
           "PeriodMinute= 55\nUseWeeklyTimer=True\nWeekMask= 2\n"
           "[ExtTimer]\nNumExtTimers= 3\n"
           "[ExtTimer0]\nEnabled=True\nName=夜\nStartDate=2027/3/28 9:0\nPeriodHour= 1\nPeriodMinute= 0\n"
           "[ExtTimer1]\nEnabled=False\nStartDate=2027/3/27 12:0\n"
           "[ExtTimer2]\nEnabled=True\nStartDate=2027/3/27 20:30\nPeriodHour= 0\nPeriodMinute= 45\n";
    // Berlin's clocks go forward in the night to Sunday 28 March 2027: the
    // weekly start stays at nine on the wall clock.
    const std::string env = "TZ=Europe/Berlin XDG_CONFIG_HOME=" + dir.file("config");
    // XDG_CONFIG_HOME points at the temporary config directory, where the tool reads
    // tavisto/Tavisto.ini, and --now fixes the moment from which starts are counted.
    const test::ToolRun r = test::runTool(env, "timers --now '2027-03-27 10:00'", dir);
    // Stops before comparing output when the run failed, and shows its error output.
    ASSERT_EQ(r.status, 0) << r.err;
    // Extended timer 1 is disabled and does not appear. The summary names extended 2, the earliest
    // start. The simple timer and extended 0 tie at 09:00, and the simple one is listed first.
    // Extended 0's period of 1 hour 0 minutes is listed as 60.
    EXPECT_EQ(r.out,
              "拡張タイマー 2 2027年3月27日20時30分に録音開始、45分後に停止\n"
              "2027-03-27 20:30\textended 2\t45\n"
              "2027-03-28 09:00\tsimple\t55\n"
              "2027-03-28 09:00\textended 0\t60\n");

    // A --now value that is not a date and time ends with status 2 and prints nothing to standard
    // output.
    const test::ToolRun bad = test::runTool(env, "timers --now tomorrow", dir);
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.out.empty());
}

// Hand-edited periods: hours beyond what minutes of 32 bits hold are counted
// in 64 bits, negative ones read as 0, in the summary and in the list.
TEST(TimersCommand, PeriodsOfAHandEditedFileNeitherWrapNorGoNegative)
{
    struct Case {
        const char* hour;
        const char* minute;
        std::string summary;
        std::string listed;
    };
    // In the first row, 2147483647 hours × 60 gives 128849018820 minutes, and adding 59 gives
    // 128849018879, more than a 32-bit int holds. In the second row both negatives read as 0. In
    // the third only the hour does, so 30 minutes remain.
    const Case cases[] = {
        {"2147483647", "59", "2147483647時間59分", "128849018879"},
        {"-1", "-60", "0分", "0"},
        {"-5", "30", "30分", "30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hour) + " " + c.minute);
        // Each case gets a fresh directory, so no file from an earlier case is read.
        test::TempDir dir;
        ::mkdir(dir.file("config").c_str(), 0700);
        ::mkdir(dir.file("config/tavisto").c_str(), 0700);
        std::ofstream(dir.file("config/tavisto/Tavisto.ini"))
            << "[Timer]\nRecStartMode= 3\nRecStopMode= 2\nRecStartDate=2027/3/1 9:0\nPeriodHour=" << c.hour
            << "\nPeriodMinute=" << c.minute
            << "\n[ExtTimer]\nNumExtTimers= 1\n"
               "[ExtTimer0]\nEnabled=True\nStartDate=2027/3/2 9:0\nPeriodHour="
            << c.hour << "\nPeriodMinute=" << c.minute << "\n";
        // TZ=UTC keeps clock changes out, and --now lies before both starts, so both are listed.
        const test::ToolRun r =
            test::runTool("TZ=UTC XDG_CONFIG_HOME=" + dir.file("config"), "timers --now '2027-02-27 10:00'", dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "基本タイマー 2027年3月1日9時0分に録音開始、" + c.summary + "後に停止\n" +
                             "2027-03-01 09:00\tsimple\t" + c.listed + "\n" +
                             "2027-03-02 09:00\textended 0\t" + c.listed + "\n");
    }
}

}  // namespace
}  // namespace tavisto
