/*
 * Tests writing a time as ISO text and reading it back. The formatter is held to exact strings,
 * including carries, negative years and the stamps it answers with a dash. The reader is tried
 * with the default rules, then with one rule switched on at a time, then with the rules combined,
 * which shows what each one admits and what stays refused. A random round trip joins the two
 * halves.
 */
#include "util/iso_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <random>
#include <string>

namespace {

struct TimeText {
    double t;
    const char *text;
};

// Also checks that the returned length is that of the text. EXPECT is used because ASSERT can't
// stand in a function that returns a value.
std::string formatted(double t) {
    char buf[UTIL_ISO_TIME_LEN];
    const size_t n = utilFormatIsoTime(t, buf);
    EXPECT_EQ(n, std::string(buf).size());
    return buf;
}

// halod's rules: everything the strict reader refuses on principle switched on.
UtilIsoTimeRules allRules() {
    UtilIsoTimeRules rules;
    rules.beforeEpoch = true;
    rules.noUpperBound = true;
    rules.dateAlone = true;
    rules.blankForT = true;
    rules.scanfFields = true;
    return rules;
}

} // namespace

TEST(IsoTime, FormatsToTheMicrosecondWithCarriesAndNegativeTimes) {
    // 1e15 seconds either way is still printed; a fraction of a second above it gives a dash, as
    // NaN and minus infinity do. Years past 9999 take as many digits as they need.
    const TimeText cases[] = {
        {0, "1970-01-01T00:00:00.000000Z"},
        {951782400.0, "2000-02-29T00:00:00.000000Z"},
        {946684799.9999996, "2000-01-01T00:00:00.000000Z"}, // rounding carries into the year
        {1230767999.9999995, "2009-01-01T00:00:00.000000Z"},
        {-0.5, "1969-12-31T23:59:59.500000Z"},
        {-86400.25, "1969-12-30T23:59:59.750000Z"},
        {-1e-7, "1970-01-01T00:00:00.000000Z"}, // rounds up to 1970 from below
        {-62167219200.0, "0000-01-01T00:00:00.000000Z"},
        {-62167219201.0, "-1-12-31T23:59:59.000000Z"},
        {253402300800.0, "10000-01-01T00:00:00.000000Z"},
        {1e15, "31690708-07-05T01:46:40.000000Z"},
        {-1e15, "-31686769-06-29T22:13:20.000000Z"},
        {1.0000000000000002e15, "-"},
        {NAN, "-"},
        {-INFINITY, "-"},
    };
    for (const TimeText &c : cases)
        EXPECT_EQ(formatted(c.t), c.text) << std::setprecision(17) << c.t;
}

TEST(IsoTime, StrictRulesReadCalendarTimesAndSecondsSince1970) {
    const TimeText cases[] = {
        {1267253400.069539, "2010-02-27T06:50:00.069539Z"},
        {1267253400.0, "2010-02-27T06:50:00"},
        {951868799.0, "2000-02-29T23:59:59Z"},
        {946684800.0, "2000-01-01T00:00:00Z"},
        {946684799.5, "1999-12-31T23:59:59.5"},
        {253402300799.0, "9999-12-31T23:59:59Z"},
        {1267253400.25, "1267253400.25"},
        {0.5, ".5"},
        {5.0, "5."},
        {1e15, "1000000000000000"},
    };
    for (const TimeText &c : cases) {
        // No case expects -99, so a parse that returns true without storing a time shows up.
        double t = -99;
        EXPECT_TRUE(utilParseIsoTime(c.text, UtilIsoTimeRules{}, &t)) << c.text;
        EXPECT_DOUBLE_EQ(t, c.t) << c.text;
    }
}

TEST(IsoTime, StrictRulesRefuseAndLeaveTheTimeAlone) {
    // A dot in a calendar time needs digits after it, although plain seconds may end in one, as
    // "5." does above. 1000000000000001 is one past the largest accepted count of seconds.
    const char *bad[] = {
        "",
        "1900-02-29T00:00:00",
        "2023-04-31T00:00:00",
        "2010-02-27T23:59:60",
        "2010-02-27T24:00:00",
        "2010-02-27T06:50:00.",
        "2010-02-27T06:50:00.5e1",
        "2010-02-27 06:50:00",
        "2010-02-27",
        "2010-2-27T06:50:00",
        "+010-02-27T06:50:00",
        "2010-02-27T 6:50:00",
        "1969-12-31T23:59:59.9Z",
        "-1",
        "+1",
        "1000000000000001",
        "1e3",
        "0x10",
        "inf",
        " 1",
    };
    for (const char *text : bad) {
        double t = -99;
        EXPECT_FALSE(utilParseIsoTime(text, UtilIsoTimeRules{}, &t)) << "'" << text << "'";
        EXPECT_EQ(t, -99) << text;
    }
    double t = -99;
    EXPECT_FALSE(utilParseIsoTime(nullptr, UtilIsoTimeRules{}, &t));
}

// Each rule lets in one more form; the strict reader refuses every text of this table.
TEST(IsoTime, EachRuleAdmitsItsForm) {
    struct Case {
        // Pointer to the member under test, so the loop can switch on exactly that rule in a fresh
        // set.
        bool UtilIsoTimeRules::*rule;
        const char *text;
        double t;
    };
    // With scanfFields the seconds may carry an exponent: .5e1 is 5.0, so 06:50:00.5e1 reads as
    // 06:50:05, or 1267253405.
    const Case cases[] = {
        {&UtilIsoTimeRules::beforeEpoch, "1969-12-31T23:59:59.75Z", -0.25},
        {&UtilIsoTimeRules::beforeEpoch, "0000-03-01T00:00:00", -62162035200.0},
        {&UtilIsoTimeRules::beforeEpoch, "-10.5", -10.5},
        {&UtilIsoTimeRules::beforeEpoch, "+5", 5.0},
        {&UtilIsoTimeRules::noUpperBound, "1000000000000001", 1000000000000001.0},
        {&UtilIsoTimeRules::dateAlone, "2010-02-27", 1267228800.0},
        {&UtilIsoTimeRules::dateAlone, "2010-02-27Z", 1267228800.0},
        {&UtilIsoTimeRules::blankForT, "2010-02-27 06:50:00", 1267253400.0},
        {&UtilIsoTimeRules::scanfFields, "2010-02-27T 6:50:00", 1267253400.0},
        {&UtilIsoTimeRules::scanfFields, "2010-2-27T06:50:00", -1}, // the date is 9 characters
        {&UtilIsoTimeRules::scanfFields, "2010- 2-27T06:50:00", 1267253400.0},
        {&UtilIsoTimeRules::scanfFields, "2010-02-27T06:50:00.", 1267253400.0},
        {&UtilIsoTimeRules::scanfFields, "2010-02-27T06:50:00.5e1", 1267253405.0},
    };
    for (const Case &c : cases) {
        double t = -99;
        EXPECT_FALSE(utilParseIsoTime(c.text, UtilIsoTimeRules{}, &t)) << c.text;
        UtilIsoTimeRules rules;
        rules.*c.rule = true;
        // A time of -1 in the table marks a text that stays refused with its rule on, so no case
        // may expect the stamp -1 itself.
        const bool ok = c.t != -1;
        EXPECT_EQ(utilParseIsoTime(c.text, rules, &t), ok) << c.text;
        if (ok) {
            EXPECT_DOUBLE_EQ(t, c.t) << c.text;
        }
    }
}

TEST(IsoTime, AllRulesStillRefuseImpossibleFields) {
    // The long run of nines rounds to 1 as a double, which would make the seconds 60. An exponent
    // stays refused in plain seconds, even though scanfFields admits one in a calendar time.
    const char *bad[] = {
        "2001-02-29",
        "2010-13-01",
        "2010-00-01T00:00:00",
        "2010-02-27T-1:00:00",
        "2010-02-27T06:50:60",
        "2010-02-27T06:50:59.99999999999999999",
        "2010-02-27T06:50",
        "2010-02-27T06:50:00+01",
        "2010-02-27T06:50:00ZZ",
        "1e9",
        "--5",
        "inf",
    };
    for (const char *text : bad) {
        double t = -99;
        EXPECT_FALSE(utilParseIsoTime(text, allRules(), &t)) << "'" << text << "'";
    }
}

// Printed and read back, a time keeps its microsecond, before 1970 too, in every year that
// prints with four digits.
TEST(IsoTime, ReadsBackWhatItWrites) {
    std::mt19937_64 rng(11);
    // From the start of year 0 to the last second of 9999; the negative part is why beforeEpoch is
    // switched on.
    std::uniform_real_distribution<double> any(-62167219200.0, 253402300799.0);
    UtilIsoTimeRules rules;
    rules.beforeEpoch = true;
    for (int i = 0; i < 20000; ++i) {
        const double t = any(rng);
        const std::string text = formatted(t);
        double back = 0;
        ASSERT_TRUE(utilParseIsoTime(text.c_str(), rules, &back)) << text;
        // Half a microsecond covers the formatter's rounding. The relative term covers the double
        // itself, whose spacing near year 9999 is about 3e-5 s, far more than a microsecond.
        ASSERT_NEAR(back, t, 5e-7 + std::fabs(t) * 1e-15) << text;
    }
}
