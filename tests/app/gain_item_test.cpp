// Reading the factor back from a gain item's text.

#include "app/gain_item.h"

#include <gtest/gtest.h>

namespace {

struct GainCase {
    const char *text;
    bool marker;
    double factor;
};

TEST(GainItem, ReadsTheFactorAfterTheMarker) {
    const GainCase cases[] = {
        {"GAINx2", true, 2.0},      {"GAIN/2", true, 0.5},
        {"GAINx1.5", true, 1.5},    {"GAINx1.05", true, 1.05},
        {"GAINx0.1", true, 0.1},    {"GAINx1,5", true, 1.5},
        {"GAINX3", true, 3.0},      {"GAIN/10", true, 0.1},
        {"GAINx1..25", true, 1.25}, // a run of separators
        {"GAINx1 ,.5", true, 1.5},  // blanks belong to the run
        {"GAINx 2", true, 2.0},     // blanks before the number
        {"GAINx7.", true, 7.0},     // no fraction digits
        {"GAINx7abc", true, 7.0},   // the number ends at the first other character
        {"GAINx", true, 0.0},       // no number reads as 0
        {"GAINxabc", true, 0.0},    {"GAINx.5", true, 0.0}, // no integer part: no number
        {"GAIN/0", true, 0.0},                              // not divided by zero
        {"GAIN/", true, 0.0},       {"GAINx-2", true, 0.0}, // no sign
        {"GAIN/4,0", true, 0.25},
    };
    for (const GainCase &c : cases) {
        SCOPED_TRACE(c.text);
        double factor = -1.0;
        ASSERT_EQ(ParseGainItem(QString::fromLatin1(c.text), &factor), c.marker);
        EXPECT_EQ(factor, c.factor);
    }
}

TEST(GainItem, AnyOtherCharacterAtTheMarkerDoesNothing) {
    for (const char *text : {"GAIN2", "GAIN*2", "GAIN 2", "GAIN", "", "GAI", "GAIN-2", "GAIN\\2"}) {
        SCOPED_TRACE(text);
        double factor = -1.0;
        EXPECT_FALSE(ParseGainItem(QString::fromLatin1(text), &factor));
        EXPECT_EQ(factor, -1.0) << "left unchanged";
    }
}

TEST(GainItem, LongDigitRunsStayFinite) {
    double factor = -1.0;
    ASSERT_TRUE(ParseGainItem(QStringLiteral("GAINx") + QString(400, QLatin1Char('9')), &factor));
    EXPECT_EQ(factor, 0.0) << "a number beyond double reads as no number";
    ASSERT_TRUE(ParseGainItem(QStringLiteral("GAINx2.") + QString(400, QLatin1Char('5')), &factor));
    EXPECT_DOUBLE_EQ(factor, 2.5555555555555555);
}

} // namespace
