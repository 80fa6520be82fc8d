#pragma once
// Time stamps are doubles: seconds since 1970-01-01 00:00:00 UTC, fractions allowed, no leap
// seconds. This file converts them to and from calendar fields and formats them by numeric
// format code (0..15, and 1000..1015 for times counted from 1999-01-01).

#include <cstdint>

inline constexpr int UTIL_TIMETEXT_LEN = 42;   ///< room utilTimeToText needs in its buffer
inline constexpr int UTIL_TIMESTRING_LEN = 26; ///< utilTimeString's buffer

/// Formats t by code into buf (UTIL_TIMETEXT_LEN bytes; null: a static buffer). Returns buf, or a
/// constant text for blank results and "<UNSUPPORTED FORMAT CODE>".
const char *utilTimeToText(double t, int code, char *buf);
/// Formats t by code into a static buffer valid until the next call.
const char *utilTimeString(double t, int code);
/// Breaks t down into year, day of year (1-based), hour, minute, second, millisecond (rounded).
void utilSplitTime(double t, int *year, int *yday, int *hour, int *minute, int *second, int *msec);
/// The time stamp of a calendar moment; a day of year of 0 counts as 1.
double utilComposeTime(int year, int yday, int hour, int minute, int second, int msec);
/// Month (1..12) and day of month of a day of year; returns 0.
int utilYdayToMonthDay(int year, int yday, int *month, int *mday);
/// Day of year of a month and day of month.
int utilMonthDayToYday(int year, int month, int mday);
/// True for leap years of the Gregorian calendar.
bool utilIsLeapYear(int year);
