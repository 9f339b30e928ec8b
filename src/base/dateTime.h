#pragma once
// Dates as the tape and the settings keep them: a double counting days since
// 1899-12-30 00:00 local time, the fraction being the time of day. Before that
// day the fraction counts forward from the (negative) day, as the stored form has
// always done.

#include <string>

namespace tavisto {

struct DateParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Day count of a calendar date; month and day are not checked.
double dateSerial(int year, int month, int day);

// The date as a day count with its time of day.
double makeDate(const DateParts& parts);

// Calendar fields of a day count, rounded to the nearest second.
DateParts splitDate(double date);

// The local time now, to the second.
double nowDate();

// "2016/10/31 9:05", "2016-10-31", "2016/10/31 9:05:30" or "9:05" (a time alone
// falls on day 0). False, leaving date alone, for anything else or an
// impossible date.
bool parseDate(const std::string& text, double& date);

// "2016/10/31 09:05:30", or "16/10/31 09:05:30" with a two-digit year.
std::string formatDateTime(double date, bool fourDigitYear);

// "2016/10/31 9:5": no leading zeros, seconds left out.
std::string formatIniDate(double date);

}  // namespace tavisto
