/*
 * Converts between calendar fields and the serial-day doubles, using integer day counts on the
 * proleptic Gregorian calendar. The day counts are measured from 1970-01-01 and then moved by a
 * constant to the 1899-12-30 epoch. makeDate and splitDate are opposite paths through
 * daysFromCivil and civilFromDays, and the time of day is added or subtracted according to the
 * sign of the day. parseDate and the two formatters are built on these two functions.
 */
#include "base/dateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace tavisto {
namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // The year is counted from March, so the leap day is the last day of the year; January and
    // February count as part of the previous year.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. The division rounds toward minus infinity for negative
    // years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from March 1. For example, March 1 gives 0, and January 1 gives
    // (153*10+2)/5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& year, int& month, int& day)
{
    // The inverse of daysFromCivil: it moves the count so that day 0 is 0000-03-01 and then splits
    // it into era, year of the era and day of the year.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February move back into the calendar year that follows the March-based year.
    year = static_cast<int>(y + (month <= 2));
}

// A constant, so that dates computed while other files are initialised are right.
constexpr long long kEpochOffset = daysFromCivil(1899, 12, 30);
static_assert(kEpochOffset == -25569, "the serial date epoch is 1899-12-30");

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be between 1 and 12. parseDate checks the month before it calls this.
    return m == 2 && isLeapYear(y) ? 29 : days[m - 1];
}

}  // namespace

double dateSerial(int year, int month, int day)
{
    // Example: dateSerial(1899,12,30) gives 0, and dateSerial(1970,1,1) gives 25569.
    return static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochOffset);
}

double makeDate(const DateParts& p)
{
    const double day = dateSerial(p.year, p.month, p.day);
    const double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
    // For a negative day the time is subtracted. For example, day -1 at 06:00 is -1.25.
    return day < 0 ? day - time : day + time;
}

DateParts splitDate(double date)
{
    DateParts p;
    // A value that is not finite, or more than 3e6 days from the epoch, gives the default parts
    // (1899-12-30 00:00). This keeps the integer conversions below in range.
    if (!std::isfinite(date) || std::fabs(date) > 3e6) {
        return p;
    }
    long long day = static_cast<long long>(std::trunc(date));
    // The fraction is rounded to the nearest second. Its magnitude is used, which matches the way
    // makeDate stores negative days.
    long long seconds = std::llround(std::fabs(date - static_cast<double>(day)) * 86400.0);
    // Example: 0.9999999 rounds to 86400 seconds and becomes the next day at 00:00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        day += date < 0 ? -1 : 1;
    }
    civilFromDays(day + kEpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int>(seconds / 3600);
    p.minute = static_cast<int>(seconds / 60 % 60);
    p.second = static_cast<int>(seconds % 60);
    return p;
}

double nowDate()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    // localtime_r gives local time, not UTC, as the stored form requires.
    localtime_r(&t, &local);
    DateParts p;
    p.year = local.tm_year + 1900;
    p.month = local.tm_mon + 1;
    p.day = local.tm_mday;
    p.hour = local.tm_hour;
    p.minute = local.tm_min;
    p.second = local.tm_sec;
    return makeDate(p);
}

bool parseDate(const std::string& text, double& date)
{
    DateParts p;
    int consumed = 0;
    char sep1 = 0;
    char sep2 = 0;
    const char* s = text.c_str();
    while (*s == ' ') {
        ++s;
    }
    bool haveDate = false;
    // Because of the separator check, "9:05:30" goes to the time branch, even though it also scans
    // as five fields. consumed is only applied when the date is accepted.
    if (std::sscanf(s, "%d%c%d%c%d%n", &p.year, &sep1, &p.month, &sep2, &p.day, &consumed) == 5 &&
        sep1 == sep2 && (sep1 == '/' || sep1 == '-')) {
        // Years below 100 are rejected, so a two-digit year never parses. The day is checked
        // against the month's length, so "2015/2/29" fails.
        if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
            p.day > daysInMonth(p.year, p.month)) {
            return false;
        }
        haveDate = true;
        s += consumed;
        while (*s == ' ') {
            ++s;
        }
    }
    // Hours and minutes are required and seconds are optional. Trailing spaces are allowed, and
    // anything else after them fails.
    if (*s != '\0') {
        consumed = 0;
        int fields = std::sscanf(s, "%d:%d%n", &p.hour, &p.minute, &consumed);
        if (fields != 2) {
            return false;
        }
        s += consumed;
        if (*s == ':') {
            int more = 0;
            if (std::sscanf(s, ":%d%n", &p.second, &more) != 1) {
                return false;
            }
            s += more;
        }
        while (*s == ' ') {
            ++s;
        }
        if (*s != '\0' || p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 ||
            p.second > 59) {
            return false;
        }
    } else if (!haveDate) {
        return false;
    }
    // date is only written here, so every failure leaves the caller's value unchanged.
    date = makeDate(p);
    return true;
}

std::string formatIniDate(double date)
{
    const DateParts p = splitDate(date);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d %d:%d", p.year, p.month, p.day, p.hour, p.minute);
    return buffer;
}

}  // namespace tavisto

namespace tavisto {

std::string formatDateTime(double date, bool fourDigitYear)
{
    const DateParts d = splitDate(date);
    char text[48];
    // The two-digit year is kept in 0..99 even for negative years.
    std::snprintf(text, sizeof text, "%0*d/%02d/%02d %02d:%02d:%02d", fourDigitYear ? 4 : 2,
                  fourDigitYear ? d.year : ((d.year % 100) + 100) % 100, d.month, d.day, d.hour, d.minute, d.second);
    return text;
}

}  // namespace tavisto
