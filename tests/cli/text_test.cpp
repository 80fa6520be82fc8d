// Times, stream names and rates as quaver-cli writes and reads them.

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <iomanip>
#include <random>

#include "cli/cli_text.h"
#include "vex/packet.h"

namespace {

// Serves both directions: the formatting test expects text from t, the parsing test expects t from
// text.
struct Formatted {
    double t;
    const char *text;
};

// Fills the fields without parsing, so blanks and control characters get in as they are; text too
// long for a field is cut and still terminated.
VEX_STREAM_NAME name(const char *sta, const char *chn, const char *loc) {
    VEX_STREAM_NAME n;
    std::snprintf(n.sta, sizeof n.sta, "%s", sta);
    std::snprintf(n.chn, sizeof n.chn, "%s", chn);
    std::snprintf(n.loc, sizeof n.loc, "%s", loc);
    return n;
}

} // namespace

TEST(CliTimeText, FormatsUtcWithMicrosecondsRoundedToTheNearest) {
    // Rounding comes before the split into fields: 59.9999996 becomes 60.000000 and so 00:01:00,
    // never a second of 60. Times before 1970 count down from midnight, so -0.5 is 23:59:59.5 of
    // the day before. A value that is not finite has no date and gives a dash.
    const Formatted cases[] = {
        {0, "1970-01-01T00:00:00.000000Z"},
        {1267253400.069539, "2010-02-27T06:50:00.069539Z"},
        {1267253400.0695391, "2010-02-27T06:50:00.069539Z"},
        {1267253400.0695409, "2010-02-27T06:50:00.069541Z"},
        {59.9999996, "1970-01-01T00:01:00.000000Z"},    // rounding carries into the minute
        {86399.9999999, "1970-01-02T00:00:00.000000Z"}, // ... and into the next day
        {951825600.5, "2000-02-29T12:00:00.500000Z"},   // 2000 is a leap year
        {2147483648.0, "2038-01-19T03:14:08.000000Z"},  // past 32-bit seconds
        {2208988800.000001, "2040-01-01T00:00:00.000001Z"},
        {4107542399.0, "2100-02-28T23:59:59.000000Z"},
        {4107542400.0, "2100-03-01T00:00:00.000000Z"}, // 2100 is not
        {253402300799.0, "9999-12-31T23:59:59.000000Z"},
        {-0.5, "1969-12-31T23:59:59.500000Z"},
        {NAN, "-"},
        {INFINITY, "-"},
    };
    // Seventeen digits tell any two doubles apart, so a failure shows the exact input.
    for (const Formatted &c : cases)
        EXPECT_EQ(cliTimeText(c.t), c.text) << std::setprecision(17) << c.t;
}

TEST(CliTimeText, ParsesIsoFormsAndEpochSeconds) {
    const Formatted cases[] = {
        {1267253400.069539, "2010-02-27T06:50:00.069539Z"},
        {1267253400.069539, "2010-02-27T06:50:00.069539"},
        {1267253400.0, "2010-02-27T06:50:00Z"},
        {1267253400.0, "2010-02-27T06:50:00"},
        {1267253400.5, "2010-02-27T06:50:00.5"},
        {951868799.0, "2000-02-29T23:59:59Z"},
        {4107542400.0, "2100-03-01T00:00:00Z"},
        {0.0, "1970-01-01T00:00:00Z"},
        {1267253400.0, "1267253400"},
        {1267253400.25, "1267253400.25"},
        {5.0, "5."},
    };
    for (const Formatted &c : cases) {
        // No case expects -99, so a parser that returns true without storing a time fails the
        // comparison below.
        double t = -99;
        EXPECT_TRUE(cliParseTime(c.text, &t)) << c.text;
        EXPECT_NEAR(t, c.t, 5e-7) << c.text;
    }
}

TEST(CliTimeText, RefusesMalformedOrImpossibleTimes) {
    // Besides broken syntax, the list holds well-formed text that must still be refused: days the
    // calendar lacks (2100 has no 29 February), hour 24, second 60, zone offsets, times before
    // 1970, and number forms such as 1e9 and 0x10 that a general number parser would take.
    const char *bad[] = {
        "",
        "2010-02-30T00:00:00Z",
        "2100-02-29T00:00:00Z",
        "2010-13-01T00:00:00",
        "2010-00-10T00:00:00",
        "2010-02-27T24:00:00",
        "2010-02-27T06:60:00",
        "2010-02-27T06:50:60",
        "2010-02-27 06:50:00",
        "2010-02-27",
        "2010-02-27T06:50",
        "2010-02-27T06:50:00.",
        "2010-02-27T06:50:00ZZ",
        "2010-02-27T06:50:00+01:00",
        "1969-12-31T23:59:59Z",
        "-5",
        "1e9",
        "0x10",
        "inf",
        "nan",
        "12abc",
        ".",
        " 12",
    };
    for (const char *text : bad) {
        double t = -99;
        // The quotes make an empty text or a leading blank visible in the message.
        EXPECT_FALSE(cliParseTime(text, &t)) << "'" << text << "'";
    }
}

TEST(CliTimeText, ReadsBackWhatItWritesToTheMicrosecond) {
    // The fixed seed repeats the same times on each run with the same library, so a failure can be
    // reproduced.
    std::mt19937_64 rng(7);
    // The range runs past 2147483648, where signed 32-bit seconds end, and past 1 March 2100
    // (4107542400).
    std::uniform_real_distribution<double> any(0, 4.2e9);
    for (int i = 0; i < 20000; ++i) {
        const double t = any(rng);
        double back = -1;
        ASSERT_TRUE(cliParseTime(cliTimeText(t).c_str(), &back)) << cliTimeText(t);
        // Half a microsecond is for the rounding in the text, the other half for the double: near
        // 4.2e9 neighbouring doubles lie about 0.48 microseconds apart.
        ASSERT_NEAR(back, t, 5e-7 + 1e-6 * 0.5) << cliTimeText(t);
    }
}

TEST(CliStreamText, TrimsBlanksAndWritesABlankLocationAsDashes) {
    EXPECT_EQ(cliStreamText(name("COLA", "LHZ", "00")), "COLA.LHZ.00");
    EXPECT_EQ(cliStreamText(name("ABC", "BHZ", "  ")), "ABC.BHZ.--");
    EXPECT_EQ(cliStreamText(name("ABC", "BHZ", "")), "ABC.BHZ.--");
    EXPECT_EQ(cliStreamText(name("AB  ", "BH ", "1 ")), "AB.BH.1");
    EXPECT_EQ(cliStreamText(name("ABCDEFG", "BHZ", "10")), "ABCDEFG.BHZ.10");
}

TEST(CliStreamText, EscapesEverythingButPrintableAscii) {
    // The backslash is doubled so that escaped output cannot be mistaken for text that held a
    // backslash already. Newline and tab have short forms; other control bytes and those from 0x7f
    // up become two hex digits.
    const std::pair<const char *, const char *> cases[] = {
        {"COLA.LHZ 00 -_*?", "COLA.LHZ 00 -_*?"}, {"line\nforged", "line\\nforged"},
        {"tab\tcr\r", "tab\\tcr\\x0d"},           {"\x1b[2J\x07", "\\x1b[2J\\x07"},
        {"\x7f\x80\xff", "\\x7f\\x80\\xff"},      {"back\\slash", "back\\\\slash"},
    };
    for (const auto &[raw, shown] : cases)
        EXPECT_EQ(cliEscapeText(raw), shown) << shown;
    // Each field is escaped; a field that fills its width without a terminator is still cut there.
    VEX_STREAM_NAME full = name("A\nB", "C\x1b", "\t");
    EXPECT_EQ(cliStreamText(full), "A\\nB.C\\x1b.\\t");
    // Overwrites the terminator as well, so only the field's width of 8 can end the station; the
    // nine characters compared are eight letters and the dot.
    std::memset(full.sta, 'S', sizeof full.sta);
    EXPECT_EQ(cliStreamText(full).substr(0, 9), "SSSSSSSS.");
}

TEST(CliRateText, IsTheShortestTextOfTheRate) {
    auto rate = [](int16_t factor, int16_t multiplier) {
        return cliRateText(vexSampleInterval(VEX_SRATE{factor, multiplier}));
    };
    // A positive factor is divided by the size of the multiplier: 1 and -10 give 0.1, 100 and 2
    // give 50. A negative factor is a divisor instead, so -10 and 1 also give 0.1.
    EXPECT_EQ(rate(20, 1), "20");
    EXPECT_EQ(rate(1, -10), "0.1");
    EXPECT_EQ(rate(-10, 1), "0.1");
    EXPECT_EQ(rate(100, 2), "50");
    EXPECT_EQ(rate(1, 1), "1");
    EXPECT_EQ(rate(40, 1), "40");
    // Rates that are no short decimal still read back to the same double.
    const double interval = vexSampleInterval(VEX_SRATE{1, 3});
    // Compared exactly, not within a tolerance: the text must carry enough digits to restore every
    // bit of the rate.
    EXPECT_EQ(std::stod(cliRateText(interval)), 1.0 / interval);
}

TEST(CliRateText, ARecordWithoutARateShowsItsCodes) {
    // A zero in either place leaves no rate to compute, so both codes are shown with their signs.
    // Two negative codes are still a rate: -10 and -2 give 2/10, or 0.2.
    const std::pair<VEX_SRATE, const char *> cases[] = {
        {{0, 0}, "srate(0,0)"},   {{0, 1}, "srate(0,1)"},   {{1, 0}, "srate(1,0)"},
        {{0, -5}, "srate(0,-5)"}, {{-1, 0}, "srate(-1,0)"}, {{20, 1}, "20"},
        {{1, -10}, "0.1"},        {{-10, -2}, "0.2"},
    };
    for (const auto &[srate, text] : cases)
        EXPECT_EQ(cliSrateText(srate), text) << srate.factor << "," << srate.multiplier;
}
