// The page geometry and the footer text, from the numbers alone.

#include "app/print_layout.h"

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <tuple>

namespace {

// A page with a round scale, so that expected positions can be worked out by hand. The two scales
// are set first because MmX and MmY convert with them: 20 mm becomes 240 pixels and 30 mm becomes
// 360.
PrintMetrics TwelvePixelsPerMm() {
    PrintMetrics m;
    m.pxPerMmX = 12.0f;
    m.pxPerMmY = 12.0f;
    m.pageWidth = 3960;
    m.pageHeight = 2800;
    m.topMargin = m.MmY(20);
    m.bottomMargin = m.MmY(30);
    m.leftMargin = m.MmX(30);
    return m;
}

} // namespace

TEST(PrintLayout, MetricsComeFromTheDeviceSizeAndRefuseAnEmptyPage) {
    PrintMetrics m;
    ASSERT_TRUE(PrintMetricsOf(3508, 2480, 297, 210, &m)); // A4 landscape at 300 pixels per inch
    EXPECT_FLOAT_EQ(m.pxPerMmX, 3508.0f / 297.0f);
    EXPECT_FLOAT_EQ(m.pxPerMmY, 2480.0f / 210.0f);
    EXPECT_EQ(m.pageWidth, 3508);
    EXPECT_EQ(m.pageHeight, 2480);
    EXPECT_EQ(m.topMargin, 236);    // 20 x 11.81
    EXPECT_EQ(m.bottomMargin, 354); // 30 x 11.81
    EXPECT_EQ(m.leftMargin, 354);   // 30 x 11.81

    // A refused call must leave the caller's metrics as they were, so the good values from above
    // are kept for comparison.
    const PrintMetrics before = m;
    // Each row spoils one input: a width or height of 0 mm, which would otherwise be divided by,
    // then a pixel width of 0 and a negative pixel height.
    for (auto [w, h, wmm, hmm] : {std::tuple{3508, 2480, 0, 210}, std::tuple{3508, 2480, 297, 0},
                                  std::tuple{0, 2480, 297, 210}, std::tuple{3508, -1, 297, 210}}) {
        EXPECT_FALSE(PrintMetricsOf(w, h, wmm, hmm, &m))
            << w << "x" << h << " " << wmm << "x" << hmm;
        EXPECT_EQ(m.pageWidth, before.pageWidth);
    }
}

TEST(PrintLayout, FourBandsOnAPage2800PixelsHighAt12PixelsPerMm) {
    const PrintMetrics m = TwelvePixelsPerMm();
    ASSERT_EQ(m.topMargin, 240);
    ASSERT_EQ(m.bottomMargin, 360);
    EXPECT_EQ(PrintBandHeight(m, 96, 4), 526); // (2800 - 360 - 240 - 96) / 4

    const std::vector<PrintBand> bands = PrintBands(m, 96, 4);
    ASSERT_EQ(bands.size(), 4u);
    for (size_t i = 0; i < bands.size(); ++i) {
        const PrintBand &b = bands[i];
        // Positions count upwards from the time axis while the vector runs from the top of the
        // page down. For i = 0, o is 3, so yb = 360 + 3 x 526 = 1938 and yt = 1938 + 526 - 60 =
        // 2404.
        const int o = 3 - int(i); // the highest position comes first
        EXPECT_EQ(b.position, o);
        EXPECT_EQ(b.yb, 360 + o * 526);
        EXPECT_EQ(b.yt, b.yb + 526 - 60) << "the top 5 mm of every band stay empty";
        EXPECT_EQ(b.plot.left, 360);
        EXPECT_EQ(b.plot.right, 3960);
        EXPECT_EQ(b.plot.lower, b.yb + 1);
        EXPECT_EQ(b.plot.upper, b.yt - 1);
        EXPECT_EQ(b.band.left, 0);
        EXPECT_EQ(b.band.right, 3959);
        EXPECT_EQ(b.band.lower, b.yb);
        EXPECT_EQ(b.band.upper, b.yt);
        // Bands are measured up from the bottom of the page, the bars down from its top, hence the
        // subtraction from 2800. Each end is drawn in by 8 pixels: the top band's bar runs from
        // 404 to 854.
        EXPECT_EQ(b.barTop, 2800 - b.yt + 8);
        EXPECT_EQ(b.barBottom, 2800 - b.yb - 8);
    }
    // Position 0 sits directly on the time axis; the top band ends right under the header.
    EXPECT_EQ(bands.back().yb, m.bottomMargin);
    // In numbers: 2800 - (1938 + 526) = 336 = 240 + 96.
    EXPECT_EQ(m.pageHeight - (bands.front().yb + 526), m.topMargin + 96);
}

TEST(PrintLayout, NoDisplayedTraceGivesNoBand) {
    const PrintMetrics m = TwelvePixelsPerMm();
    // The height is shared out by the number of traces, so a count of 0 needs an answer of its own
    // instead of a division.
    EXPECT_EQ(PrintBandHeight(m, 96, 0), 0);
    EXPECT_TRUE(PrintBands(m, 96, 0).empty());
    EXPECT_TRUE(PrintBands(m, 96, -1).empty());
}

TEST(PrintLayout, FooterNamesFilterModeAndPrintTime) {
    // The footer shows local time with day and month names from the locale, so both are pinned to
    // make the text the same on every machine. tzset() makes the C library take up the changed TZ.
    setenv("TZ", "UTC", 1);
    tzset();
    // The name is copied because a later setlocale call may overwrite the string returned here.
    const std::string oldLocale = std::setlocale(LC_TIME, nullptr);
    std::setlocale(LC_TIME, "C");
    const std::time_t t = 1797239100; // 2026-12-14 09:05:00 UTC, a Monday
    struct Case {
        int32_t filter;
        AmplitudeMode mode;
        const char *first;
    } cases[] = {
        {-1, AmplitudeMode::Fixed, "Filter:none, Amp:Fixed"},
        {3, AmplitudeMode::Auto, "Filter:1.0 LP, Amp:Auto"},
        {0, AmplitudeMode::Auto0, "Filter:0.02 LP, Amp:Auto0"},
        {6, AmplitudeMode::Auto1, "Filter:0.1-1.0 BP, Amp:Auto1"},
        {10, AmplitudeMode::AutoA, "Filter:5.0-10.0 BP, Amp:AutoA"},
        {11, AmplitudeMode::Auto, "Filter:none, Amp:Auto"}, // past the table: no row to name
    };
    for (const Case &c : cases) {
        DisplaySettings settings;
        settings.filterIndex = c.filter;
        settings.ampMode = c.mode;
        // The time and the weekday are separated by two blanks.
        EXPECT_EQ(PrintFooterText(settings, t),
                  std::string(c.first) + "\nFile: 09:05:00  Monday, December 14, 2026");
    }
    std::setlocale(LC_TIME, oldLocale.c_str());
    unsetenv("TZ");
    tzset();
}
