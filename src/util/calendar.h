#pragma once
// The proleptic Gregorian calendar, counted in days from 1970-01-01: the one calendar under the
// time stamps' texts, the time fields and the ISO 8601 times of quaver-cli and halod. Years are
// not limited to four digits; any date whose day count fits 64 bits with room to spare converts,
// so 2038 and 2100 are ordinary years and dates before 1970 count backwards.

#include <cstdint>

/// A calendar date.
struct UtilCivilDate {
    std::int64_t year;
    int month; ///< 1..12
    int day;   ///< 1..31
};

/// True for leap years of the Gregorian calendar (every fourth, not every hundredth, but every
/// four hundredth); year 0 and the negative years follow the same rule.
bool utilIsLeapYear(std::int64_t year);
/// Days in a month of a year; 0 for a month outside 1..12.
int utilMonthLength(std::int64_t year, int month);
/// Days from 1970-01-01 to a date, negative before it. The month must be 1..12; a day past the
/// month's end counts on into the next.
std::int64_t utilDaysFromCivil(std::int64_t year, int month, int day);
/// The date that many days after 1970-01-01 (before it when negative).
UtilCivilDate utilCivilFromDays(std::int64_t days);
