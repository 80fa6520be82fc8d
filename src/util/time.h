#pragma once
// Time stamps are doubles: seconds since 1970-01-01 00:00:00 UTC, fractions allowed, no leap
// seconds. This file converts them to and from calendar fields (on the calendar of
// util/calendar.h) and formats them by numeric format code (0..15, and 1000..1015 for times
// counted from 1999-01-01). Calendar texts cover 1970-01-01 to 9999-12-31; whole seconds are
// counted in 64 bits, so 2038 is no limit.

#include <cstdint>

/// Now, by the system clock, as a time stamp: what live data is late against.
double utilWallClock();

inline constexpr int UTIL_TIMETEXT_LEN = 42; ///< room utilTimeToText needs in its buffer
inline constexpr int UTIL_TIMESTRING_LEN =
    26; ///< utilTimeString's buffer; no text is longer than 25

/// Formats t by code into buf (UTIL_TIMETEXT_LEN bytes; null: a per-thread static buffer).
/// Returns buf, or a constant text: "<UNSUPPORTED FORMAT CODE>" for codes outside 0..15 (after
/// removing 1000) and 10..13, and the code's blank text when t has no calendar breakdown (before
/// 1970, after 9999, not finite; codes 14 and 15 give "").
const char *utilTimeToText(double t, int code, char *buf);
/// Formats t by code into a per-thread static buffer valid until the thread's next call.
const char *utilTimeString(double t, int code);
/// Breaks t down into year, day of year (1-based), hour, minute, second, millisecond (rounded
/// half up, carried into the second). Times outside years 1..9999 and NaN give all fields 0.
/// Null out-parameters are skipped.
void utilSplitTime(double t, int *year, int *yday, int *hour, int *minute, int *second, int *msec);
/// The time stamp of a calendar moment; a day of year of 0 counts as 1. The seconds and
/// milliseconds are joined as a 32-bit float.
double utilComposeTime(int year, int yday, int hour, int minute, int second, int msec);
/// Month (1..12) and day of month of a day of year; days past the end stay in December.
/// Returns 0.
int utilYdayToMonthDay(int year, int yday, int *month, int *mday);
/// Day of year of a month and day of month; month 1 or less gives mday.
int utilMonthDayToYday(int year, int month, int mday);
