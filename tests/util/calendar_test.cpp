/*
 * Pins the conversion between day counts from 1970-01-01 and calendar dates, together with the
 * leap rule and the month lengths it rests on. Fixed pairs anchor the absolute numbers in both
 * directions, and a day-by-day walk then checks the steps in between. The walk uses
 * utilMonthLength to predict each next date, so it relies on the separate test of leap years and
 * month lengths.
 */
#include "util/calendar.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct DateCase {
    std::int64_t year;
    int month;
    int day;
    std::int64_t days; // since 1970-01-01
};

bool sameDate(const UtilCivilDate &a, const UtilCivilDate &b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

} // namespace

TEST(Calendar, DaysFromAndToDatesAcrossLeapDaysAndEras) {
    // Neighbouring pairs sit on each side of a leap boundary: 11016 and 11017 put March 1, 2000
    // right after February 29, while -25509 and -25508 leave no day between February 28 and March
    // 1, 1900.
    const DateCase cases[] = {
        {1970, 1, 1, 0},         {1969, 12, 31, -1},    {2000, 2, 29, 11016},
        {2000, 3, 1, 11017},     {1900, 2, 28, -25509}, {1900, 3, 1, -25508}, // 1900 not leap
        {2100, 2, 28, 47540},    {2100, 3, 1, 47541},   {1600, 2, 29, -135081},
        {2038, 1, 19, 24855},    {1, 1, 1, -719162},    {0, 1, 1, -719528}, // year 0 is leap
        {9999, 12, 31, 2932896}, {-1, 12, 31, -719529}, {10000, 1, 1, 2932897},
    };
    for (const DateCase &c : cases) {
        EXPECT_EQ(utilDaysFromCivil(c.year, c.month, c.day), c.days)
            << c.year << "-" << c.month << "-" << c.day;
        const UtilCivilDate d = utilCivilFromDays(c.days);
        EXPECT_TRUE(sameDate(d, {c.year, c.month, c.day}))
            << c.days << " gave " << d.year << "-" << d.month << "-" << d.day;
    }
}

// Walking day by day over two 400-year eras either side of 1970 checks every month length, the
// leap rule of each century and the step from one era to the next, negative years included.
TEST(Calendar, ConsecutiveDaysAreConsecutiveDates) {
    // Day -719468 is 0000-03-01, the table's -719528 for January 1 plus 31 + 29 days. Two eras of
    // 146097 days earlier is March 1 of year -800, where the walk starts; it ends on 2769-12-31.
    const std::int64_t first = -2 * 146097 - 719468;
    UtilCivilDate prev = utilCivilFromDays(first - 1);
    for (std::int64_t days = first; days < 2 * 146097; ++days) {
        const UtilCivilDate d = utilCivilFromDays(days);
        UtilCivilDate next = {prev.year, prev.month, prev.day + 1};
        if (next.day > utilMonthLength(prev.year, prev.month))
            next = prev.month == 12 ? UtilCivilDate{prev.year + 1, 1, 1}
                                    : UtilCivilDate{prev.year, prev.month + 1, 1};
        ASSERT_TRUE(sameDate(d, next)) << days << ": " << d.year << "-" << d.month << "-" << d.day;
        ASSERT_EQ(utilDaysFromCivil(d.year, d.month, d.day), days);
        prev = d;
    }
}

TEST(Calendar, LeapYearsAndMonthLengths) {
    const std::int64_t leap[] = {2000, 2004, 2400, 1600, 0, -4, -400};
    const std::int64_t common[] = {1900, 2100, 2023, 1, -1, -100};
    for (std::int64_t y : leap) {
        EXPECT_TRUE(utilIsLeapYear(y)) << y;
        EXPECT_EQ(utilMonthLength(y, 2), 29) << y;
    }
    for (std::int64_t y : common) {
        EXPECT_FALSE(utilIsLeapYear(y)) << y;
        EXPECT_EQ(utilMonthLength(y, 2), 28) << y;
    }
    const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(utilMonthLength(2023, m), lengths[m - 1]) << m;
    // Months outside 1 to 12 have length 0.
    EXPECT_EQ(utilMonthLength(2023, 0), 0);
    EXPECT_EQ(utilMonthLength(2023, 13), 0);
}

TEST(Calendar, DaysPastTheMonthsEndCountOn) {
    // utilComposeTime counts the day of year from January 1st this way.
    EXPECT_EQ(utilDaysFromCivil(2000, 1, 60), utilDaysFromCivil(2000, 2, 29));
    // 2100 has 365 days, so day 366 counted from January 1 is already January 1, 2101.
    EXPECT_EQ(utilDaysFromCivil(2100, 1, 366), utilDaysFromCivil(2101, 1, 1));
}
