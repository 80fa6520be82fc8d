/*
 * Tests turning seconds since 1970 into text chosen by a numeric code, and converting between a
 * stamp and its year, day of year, clock fields and month. Tables give exact texts for ordinary
 * stamps, carries, the far future and stamps that have no text. Random stamps are then compared
 * with texts built from the C library's gmtime_r, and are split and composed again. Other tests
 * settle where the returned text lives: in the caller's buffer, in a buffer of the formatter's, or
 * in a fixed text that is not copied.
 */
#include "util/time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "util/calendar.h"

namespace {

const std::string kUnsupported = "<UNSUPPORTED FORMAT CODE>";
constexpr std::int64_t kLastSecond = 253402300799; // 9999-12-31 23:59:59

std::string blanks(int n) {
    return std::string(static_cast<size_t>(n), ' ');
}

std::string text(double t, int code) {
    char buf[UTIL_TIMETEXT_LEN];
    // The returned pointer is converted, not buf: blank and unsupported texts live elsewhere and
    // leave buf unwritten, so reading buf would read uninitialised bytes.
    return utilTimeToText(t, code, buf);
}

struct TextCase {
    double t;
    int code;
    std::string expected;
};

// GoogleTest finds this function by argument lookup and prints a failing case through it;
// otherwise it would show the raw bytes of the struct.
void PrintTo(const TextCase &c, std::ostream *os) {
    *os << "t=" << std::to_string(c.t) << " code=" << c.code << " \"" << c.expected << "\"";
}

class TimeTextTable : public testing::TestWithParam<TextCase> {};

// Runs each case through both entry points, the caller's buffer by way of text() and the string
// that utilTimeString keeps itself, so the two can't drift apart.
TEST_P(TimeTextTable, FormatsAsExpected) {
    const TextCase &c = GetParam();
    EXPECT_EQ(text(c.t, c.code), c.expected) << "t=" << c.t << " code=" << c.code;
    EXPECT_EQ(std::string(utilTimeString(c.t, c.code)), c.expected);
}

const double kExample = 1168000496.789; // 2007-01-05 12:34:56.789, a Friday

// Codes 2 and 8 print elapsed time, not a date: 273906.007 is 3 days (259200 s) and 14706.007 s,
// hence 003-04:05:06.007. Code 9 joins the year less 2000, the day of year and the hour, so the
// example gives 07, 005 and 12, while 1970 gives -30, 001 and 00.
INSTANTIATE_TEST_SUITE_P(
    TimeExamples, TimeTextTable,
    testing::Values(TextCase{kExample, 0, "2007:005-12:34:56.789"},
                    TextCase{kExample, 1, "Jan 05, 2007 12:34:56.789"},
                    TextCase{kExample, 3, "2007005123456.789"}, TextCase{kExample, 4, "2007005"},
                    TextCase{kExample, 5, "Fri 01/05/2007"},
                    TextCase{kExample, 6, "20070105123456"},
                    TextCase{kExample, 7, "2007 01 05 12 34 56"}, TextCase{kExample, 9, "0700512"},
                    TextCase{kExample, 14, "05 Jan 2007 (005)"}, TextCase{kExample, 15, "12:34:56"},
                    TextCase{273906.007, 2, "00:003-04:05:06.007"},
                    TextCase{273906.007, 8, "003-04:05:06.007"},
                    TextCase{0.0, 0, "1970:001-00:00:00.000"}, TextCase{0.0, 15, "00:00:00"},
                    TextCase{0.0, 4, "1970001"}, TextCase{0.0, 5, "Thu 01/01/1970"},
                    TextCase{0.0, 9, "-3000100"}));

// The millisecond rounding carries into the second, the minute and the day.
INSTANTIATE_TEST_SUITE_P(TimeCarries, TimeTextTable,
                         testing::Values(TextCase{86399.9994, 8, "000-23:59:59.999"},
                                         TextCase{86399.9996, 8, "001-00:00:00.000"},
                                         TextCase{31535999.9996, 2, "01:000-00:00:00.000"},
                                         TextCase{59.9994, 0, "1970:001-00:00:59.999"},
                                         TextCase{59.9996, 0, "1970:001-00:01:00.000"},
                                         TextCase{86399.9996, 1, "Jan 02, 1970 00:00:00.000"},
                                         TextCase{31535999.9996, 3, "1971001000000.000"},
                                         TextCase{86399.9996, 15,
                                                  "23:59:59"}, // truncated, not rounded
                                         TextCase{-0.0001, 0, "1970:001-00:00:00.000"}));

// 2100 has no February 29, so 4107542400 is March 1 and day 060. Code 2 counts years of 365 days:
// 47541 days are 130 years and 91 days. The last millisecond of 9999 still prints, but
// 253402300799.9996 rounds into year 10000 and comes back blank.
INSTANTIATE_TEST_SUITE_P(TimeAfter2038, TimeTextTable,
                         testing::Values(TextCase{2147483647.0, 7, "2038 01 19 03 14 07"},
                                         TextCase{2147483648.0, 0, "2038:019-03:14:08.000"},
                                         TextCase{2147483648.0, 5, "Tue 01/19/2038"},
                                         TextCase{4107542400.0, 14, "01 Mar 2100 (060)"},
                                         TextCase{4107542400.0, 6, "21000301000000"},
                                         TextCase{4107542400.0, 9, "10006000"},
                                         TextCase{4107542400.0, 8, "091-00:00:00.000"},
                                         TextCase{4107542400.0, 2, "130:091-00:00:00.000"},
                                         TextCase{253402300799.999, 0, "9999:365-23:59:59.999"},
                                         TextCase{253402300799.999, 1, "Dec 31, 9999 23:59:59.999"},
                                         TextCase{253402300799.999, 3, "9999365235959.999"},
                                         TextCase{253402300799.999, 5, "Fri 12/31/9999"},
                                         TextCase{253402300799.999, 15, "23:59:59"},
                                         TextCase{253402300800.0, 0, blanks(21)},
                                         TextCase{253402300800.0, 14, ""},
                                         TextCase{253402300799.9996, 1, blanks(25)}));

// Adding 1000 to a code moves the zero point to 1999-01-01, 915148800 s after 1970. The range is
// judged after that shift: -915148800 gives 1970001 and one second less gives blanks. Codes 2 and
// 8 accept negative stamps and carry the sign in each nonzero field, so -90061, minus one day,
// hour, minute and second, prints -001--01:-01:-01.000.
INSTANTIATE_TEST_SUITE_P(
    TimeCodesAndNegatives, TimeTextTable,
    testing::Values(TextCase{0.0, 1004, "1999001"}, TextCase{0.0, 1000, "1999:001-00:00:00.000"},
                    TextCase{3661.5, 1015, "01:01:01"}, TextCase{-915148800.0, 1004, "1970001"},
                    TextCase{-915148801.0, 1004, blanks(7)}, TextCase{0.0, 12, kUnsupported},
                    TextCase{0.0, 10, kUnsupported}, TextCase{0.0, 13, kUnsupported},
                    TextCase{0.0, 16, kUnsupported}, TextCase{0.0, -1, kUnsupported},
                    TextCase{0.0, 999, kUnsupported}, TextCase{0.0, 1012, kUnsupported},
                    TextCase{0.0, 1016, kUnsupported}, TextCase{-1.0, 1, blanks(25)},
                    TextCase{-1.0, 15, ""}, TextCase{-1.0, 2, "00:000-00:00:-01.000"},
                    TextCase{-90061.0, 8, "-001--01:-01:-01.000"},
                    // A fraction below zero still has a whole-second count of 0.
                    TextCase{-0.5, 0, "1969:365-23:59:59.500"}, TextCase{-0.5, 4, "1970001"}));

TEST(TimeText, BlankTextsHaveTheCodesWidthsAndAreNotCopied) {
    // Codes 14 and 15 answer with an empty text instead of blanks. Codes 2 and 8 are left out
    // because they do print negative stamps.
    const struct {
        int code;
        int width;
    } widths[] = {{0, 21}, {1, 25}, {3, 16}, {4, 7},  {5, 16},
                  {6, 14}, {7, 19}, {9, 7},  {14, 0}, {15, 0}};
    for (double t : {-1.0, -2147483648.0, 253402300800.0, std::nan("")}) {
        for (const auto &w : widths) {
            char buf[UTIL_TIMETEXT_LEN] = "untouched";
            const char *r = utilTimeToText(t, w.code, buf);
            EXPECT_EQ(std::string(r), blanks(w.width)) << "t=" << t << " code=" << w.code;
            // Pointers are compared here, not texts: the blanks come from outside buf, so a caller
            // has to use the returned pointer and not its own buffer.
            EXPECT_NE(r, buf);
            EXPECT_STREQ(buf, "untouched");
        }
    }
    char buf[UTIL_TIMETEXT_LEN] = "untouched";
    EXPECT_NE(utilTimeToText(0.0, 12, buf), buf);
    EXPECT_STREQ(buf, "untouched");
}

TEST(TimeText, NullBufferUsesTheFormattersOwnBuffer) {
    const char *a = utilTimeToText(kExample, 15, nullptr);
    EXPECT_STREQ(a, "12:34:56");
    // This call overwrites the first text, as the equal addresses below show, so a had to be
    // checked before it.
    const char *b = utilTimeToText(0.0, 15, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_STREQ(b, "00:00:00");
    EXPECT_NE(utilTimeString(0.0, 15), b);
}

// Out-of-range, huge and non-finite stamps never overrun the 26-character string buffer.
TEST(TimeText, EveryTextFitsTheStringBuffer) {
    const double inf = std::numeric_limits<double>::infinity();
    // NaN, the infinities, 1e300 and 9.3e18 don't fit a 64-bit integer, and converting them to one
    // is undefined, so the formatter has to sort them out first.
    const double stamps[] = {
        std::nan(""),    inf,           -inf,          1e300,         -1e300,
        9.3e18,          -9.3e18,       9.0e15,        -9.0e15,       253402300800.0,
        -253402300800.0, -3153599999.0, -3153600000.0, -2147483649.0, 3e9};
    for (double t : stamps) {
        for (int base : {0, 1000}) {
            for (int code = 0; code <= 15; ++code) {
                const char *r = utilTimeString(t, base + code);
                // Strictly less leaves room for the terminating zero.
                EXPECT_LT(std::strlen(r), static_cast<size_t>(UTIL_TIMESTRING_LEN))
                    << "t=" << t << " code=" << base + code;
                EXPECT_EQ(std::string(r), text(t, base + code));
            }
        }
    }
    // Code 2 has room for two digits of years: 100 years of 365 days are 3153600000 s, so one
    // second short of that still prints and the full amount gives blanks.
    EXPECT_EQ(text(-3153599999.0, 2), "-99:-364--23:-59:-59.000");
    EXPECT_EQ(text(-3153600000.0, 2), blanks(19));
    EXPECT_EQ(text(std::nan(""), 8), blanks(16));
    EXPECT_EQ(text(3e9, 2), "95:047-05:20:00.000"); // past 2^31 seconds: no wrap to negative
}

// Entries 2, 8 and 10 to 13 of byCode stay empty; the comparison loop leaves those codes out.
struct Expected {
    std::string byCode[16];
    int year, yday, hour, minute, second, ms;
};

// Texts built from the C library's own UTC breakdown, for comparison with the formatter's.
Expected expectedFor(std::int64_t s, int ms) {
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const time_t tt = static_cast<time_t>(s);
    struct tm tm {};
    // gmtime_r breaks the time down in UTC whatever the local time zone, and fills tm instead of a
    // shared buffer.
    gmtime_r(&tt, &tm);
    const int y = tm.tm_year + 1900, yd = tm.tm_yday + 1, mo = tm.tm_mon + 1;
    char b[64];
    Expected e;
    // Copies what b holds at that moment, so each put must follow its own snprintf before the next
    // one overwrites b.
    auto put = [&](int code) { e.byCode[code] = b; };
    std::snprintf(b, sizeof b, "%04d:%03d-%02d:%02d:%02d.%03d", y, yd, tm.tm_hour, tm.tm_min,
                  tm.tm_sec, ms);
    put(0);
    std::snprintf(b, sizeof b, "%s %02d, %04d %02d:%02d:%02d.%03d", months[tm.tm_mon], tm.tm_mday,
                  y, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    put(1);
    std::snprintf(b, sizeof b, "%04d%03d%02d%02d%02d.%03d", y, yd, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  ms);
    put(3);
    std::snprintf(b, sizeof b, "%04d%03d", y, yd);
    put(4);
    std::snprintf(b, sizeof b, "%s %02d/%02d/%04d", weekdays[tm.tm_wday], mo, tm.tm_mday, y);
    put(5);
    std::snprintf(b, sizeof b, "%04d%02d%02d%02d%02d%02d", y, mo, tm.tm_mday, tm.tm_hour, tm.tm_min,
                  tm.tm_sec);
    put(6);
    std::snprintf(b, sizeof b, "%04d %02d %02d %02d %02d %02d", y, mo, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    put(7);
    // The precision asks for at least two digits, not at most two: 2007 gives 07, 2100 gives 100
    // and 1970 gives -30.
    std::snprintf(b, sizeof b, "%2.2d%03d%02d", y - 2000, yd, tm.tm_hour);
    put(9);
    std::snprintf(b, sizeof b, "%02d %s %04d (%03d)", tm.tm_mday, months[tm.tm_mon], y, yd);
    put(14);
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    put(15);
    e.year = y;
    e.yday = yd;
    e.hour = tm.tm_hour;
    e.minute = tm.tm_min;
    e.second = tm.tm_sec;
    e.ms = ms;
    return e;
}

TEST(TimeText, AgreesWithTheCLibraryOverYears1970To9999) {
    std::mt19937_64 rng(20070105);
    std::uniform_int_distribution<std::int64_t> seconds(0, kLastSecond);
    std::uniform_int_distribution<int> millis(0, 999);
    for (int i = 0; i < 20000; ++i) {
        const std::int64_t s = seconds(rng);
        const int ms = millis(rng);
        // Near year 9999 a double steps by about 3e-5 s, well under half a millisecond, so
        // rounding to milliseconds still recovers ms.
        const double t = static_cast<double>(s) + ms / 1000.0;
        const Expected e = expectedFor(s, ms);
        for (int code : {0, 1, 3, 4, 5, 6, 7, 9, 14, 15})
            ASSERT_EQ(text(t, code), e.byCode[code]) << "s=" << s << " ms=" << ms;

        int f[6];
        utilSplitTime(t, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
        const int want[6] = {e.year, e.yday, e.hour, e.minute, e.second, e.ms};
        for (int k = 0; k < 6; ++k)
            ASSERT_EQ(f[k], want[k]) << "field " << k << " s=" << s << " ms=" << ms;

        // Whole seconds up to 59 are exact in single precision, so with 0 milliseconds the result
        // must be equal and not just near.
        ASSERT_EQ(utilComposeTime(e.year, e.yday, e.hour, e.minute, e.second, 0),
                  static_cast<double>(s));
        const double back = utilComposeTime(f[0], f[1], f[2], f[3], f[4], f[5]);
        // Composing joins seconds and milliseconds in a float, which can be off by about 2e-6 s.
        // The tolerance of 1e-4 s stays below the half millisecond at which the second split would
        // round to other fields.
        ASSERT_NEAR(back, t, 1e-4) << "s=" << s << " ms=" << ms;
        int g[6];
        utilSplitTime(back, &g[0], &g[1], &g[2], &g[3], &g[4], &g[5]);
        for (int k = 0; k < 6; ++k)
            ASSERT_EQ(g[k], f[k]) << "round trip field " << k << " s=" << s;
    }
}

TEST(TimeText, ConcurrentThreadsKeepTheirOwnBuffers) {
    constexpr int kStamps = 200;
    std::vector<double> stamps[2];
    std::vector<std::string> wanted[2];
    for (int th = 0; th < 2; ++th) {
        for (int i = 0; i < kStamps; ++i) {
            // One thread gets stamps from 2001 and the other from 2128, so their texts never
            // coincide and a shared buffer would show up as a mismatch. The wanted texts are made
            // before the second thread starts.
            const double t = (th == 0 ? 1.0e9 : 5.0e9) + i * 3671.123;
            stamps[th].push_back(t);
            wanted[th].push_back(text(t, 1));
        }
    }
    const char *seen[2] = {};
    int mismatches[2] = {};
    // Each thread writes just its own slot of mismatches and seen, so no lock is needed; the other
    // thread's slots are read after join.
    auto run = [&](int th) {
        for (int round = 0; round < 50; ++round) {
            for (int i = 0; i < kStamps; ++i) {
                const double t = stamps[th][static_cast<size_t>(i)];
                const char *a = utilTimeToText(t, 1, nullptr);
                if (wanted[th][static_cast<size_t>(i)] != a)
                    ++mismatches[th];
                const char *b = utilTimeString(t, 1);
                if (wanted[th][static_cast<size_t>(i)] != b)
                    ++mismatches[th];
                seen[th] = b;
            }
        }
    };
    std::thread other(run, 1);
    run(0);
    other.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
    // Compares addresses, not characters: the two threads must have been given different buffers.
    EXPECT_NE(seen[0], seen[1]);
}

TEST(TimeSplit, RoundsMillisecondsAndCarries) {
    int y, d, h, m, s, ms;
    utilSplitTime(59.9996, &y, &d, &h, &m, &s, &ms);
    EXPECT_EQ((std::vector<int>{y, d, h, m, s, ms}), (std::vector<int>{1970, 1, 0, 1, 0, 0}));
    utilSplitTime(59.9994, &y, &d, &h, &m, &s, &ms);
    EXPECT_EQ((std::vector<int>{y, d, h, m, s, ms}), (std::vector<int>{1970, 1, 0, 0, 59, 999}));
    utilSplitTime(31535999.9996, &y, &d, &h, &m, &s, &ms);
    EXPECT_EQ((std::vector<int>{y, d, h, m, s, ms}), (std::vector<int>{1971, 1, 0, 0, 0, 0}));
    utilSplitTime(2147483648.5, &y, &d, &h, &m, &s, &ms);
    EXPECT_EQ((std::vector<int>{y, d, h, m, s, ms}), (std::vector<int>{2038, 19, 3, 14, 8, 500}));
    utilSplitTime(253402300799.999, &y, &d, &h, &m, &s, &ms);
    EXPECT_EQ((std::vector<int>{y, d, h, m, s, ms}),
              (std::vector<int>{9999, 365, 23, 59, 59, 999}));
    // A negative stamp is split from the second below it: -1.5 is 23:59:58 plus 500 ms, so the
    // milliseconds stay positive.
    utilSplitTime(-1.5, &y, &d, &h, &m, &s, &ms);
    EXPECT_EQ((std::vector<int>{y, d, h, m, s, ms}),
              (std::vector<int>{1969, 365, 23, 59, 58, 500}));
    // A stamp with no calendar date gives zeros, and day of year 0 belongs to no real date. The
    // call after it shows that fields the caller doesn't want may be null.
    utilSplitTime(std::nan(""), &y, &d, &h, &m, &s, &ms);
    EXPECT_EQ((std::vector<int>{y, d, h, m, s, ms}), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    utilSplitTime(1e300, &y, nullptr, nullptr, nullptr, nullptr, &ms);
    EXPECT_EQ(y, 0);
}

TEST(TimeCompose, DaysAndTheFloatSecondsTerm) {
    // Day 0 and day 1 both give January 1 here, so a day left at 0 does not slip into the previous
    // year.
    EXPECT_EQ(utilComposeTime(1970, 0, 0, 0, 0, 0), 0.0);
    EXPECT_EQ(utilComposeTime(1970, 1, 0, 0, 0, 0), 0.0);
    EXPECT_EQ(utilComposeTime(1969, 365, 23, 59, 59, 0), -1.0);
    EXPECT_EQ(utilComposeTime(1900, 1, 0, 0, 0, 0), -2208988800.0);
    EXPECT_EQ(utilComposeTime(2038, 19, 3, 14, 8, 0), 2147483648.0);
    EXPECT_EQ(utilComposeTime(2100, 60, 0, 0, 0, 0), 4107542400.0);
    EXPECT_EQ(utilComposeTime(9999, 365, 23, 59, 59, 0), static_cast<double>(kLastSecond));
    // The seconds and milliseconds are joined in single precision: 56.789 is not exact in it.
    const double composed = utilComposeTime(2007, 5, 12, 34, 56, 789);
    // 1168000440 is 12:34:00 of that day. As a float, 56.789 is off by about 1.5e-6 s, more than
    // the 2.4e-7 s step of a double of this size, so the error survives the sum and composed times
    // need a tolerance when compared.
    EXPECT_EQ(composed, 1168000440.0 + static_cast<double>(56.789f));
    EXPECT_NE(composed, kExample);
}

// Day-of-year conversions checked against the C library's calendar for every day of many years.
TEST(TimeCalendar, MonthConversionsAgreeWithTheCLibrary) {
    std::vector<int> years = {1900, 1999, 2000, 2004, 2100, 2400, 9999};
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> anyYear(1, 9999);
    for (int i = 0; i < 60; ++i)
        years.push_back(anyYear(rng));
    for (int year : years) {
        // The zeroed month means January, and timegm reads the fields as UTC, so start is midnight
        // of January 1.
        struct tm jan1 {};
        jan1.tm_year = year - 1900;
        jan1.tm_mday = 1;
        const time_t start = timegm(&jan1);
        struct tm dec31 {};
        // Puts utilIsLeapYear itself to the test: wrongly answering common would land on December
        // 30, and wrongly answering leap on January 1 of the next year. The check below stops the
        // test in either case.
        const time_t lastDay =
            start + static_cast<time_t>(364) * 86400 + (utilIsLeapYear(year) ? 86400 : 0);
        gmtime_r(&lastDay, &dec31);
        ASSERT_TRUE(dec31.tm_mon == 11 && dec31.tm_mday == 31) << "leap year rule, " << year;
        const int length = dec31.tm_yday + 1;
        for (int yday = 1; yday <= length; ++yday) {
            const time_t day = start + static_cast<time_t>(yday - 1) * 86400;
            struct tm tm {};
            gmtime_r(&day, &tm);
            int month = 0, mday = 0;
            ASSERT_EQ(utilYdayToMonthDay(year, yday, &month, &mday), 0);
            ASSERT_EQ(month, tm.tm_mon + 1) << year << " day " << yday;
            ASSERT_EQ(mday, tm.tm_mday) << year << " day " << yday;
            // The inverse must lead back to the same day, which ties the two conversions together
            // for each day of the year.
            ASSERT_EQ(utilMonthDayToYday(year, month, mday), yday);
        }
    }
}

TEST(TimeCalendar, LeapYearsAndFebruary) {
    EXPECT_TRUE(utilIsLeapYear(2000));
    EXPECT_TRUE(utilIsLeapYear(2004));
    EXPECT_TRUE(utilIsLeapYear(2400));
    EXPECT_FALSE(utilIsLeapYear(1900));
    EXPECT_FALSE(utilIsLeapYear(2100));
    EXPECT_FALSE(utilIsLeapYear(2023));
    int month = 0, mday = 0;
    // Day 60 depends on the leap rule: it is 31 + 29 in 2000, so February 29, but 31 + 28 + 1 in
    // 2100, so March 1.
    utilYdayToMonthDay(2000, 60, &month, &mday);
    EXPECT_EQ(month, 2);
    EXPECT_EQ(mday, 29);
    utilYdayToMonthDay(2100, 60, &month, &mday);
    EXPECT_EQ(month, 3);
    EXPECT_EQ(mday, 1);
    EXPECT_EQ(utilMonthDayToYday(2000, 12, 31), 366);
    EXPECT_EQ(utilMonthDayToYday(2100, 12, 31), 365);
    EXPECT_EQ(utilMonthDayToYday(2100, 1, 17), 17);
    // Month 0 adds no days, so the day comes back unchanged, as for January.
    EXPECT_EQ(utilMonthDayToYday(2100, 0, 17), 17);
    // Out-of-range days stay within the month table.
    utilYdayToMonthDay(2001, 400, &month, &mday);
    EXPECT_EQ(month, 12);
    // December follows 334 days of a common year and takes whatever is left, so day 400 gives 66.
    // A caller can't count on a day of month within 31 unless the day of year was in range.
    EXPECT_EQ(mday, 400 - 334);
}

} // namespace
