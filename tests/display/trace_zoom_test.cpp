// The mouse arithmetic of the trace window, without a window.
#include "display/trace_zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const TimeWindow kView{1000.0, 1600.0}; // ten minutes
const PlotSpan kPlot{100, 699};         // a window 700 pixels wide: P = 599

TEST(TraceZoom, TimeAtXFollowsThePlotAndNeverDividesByZero) {
    EXPECT_DOUBLE_EQ(TimeAtX(kView, kPlot, 100), 1000.0);
    EXPECT_DOUBLE_EQ(TimeAtX(kView, kPlot, 699), 1600.0);
    EXPECT_DOUBLE_EQ(TimeAtX(kView, kPlot, 400), 1000.0 + 600.0 * 300 / 599);
    EXPECT_DOUBLE_EQ(TimeAtX(kView, kPlot, 40), 1000.0 - 600.0 * 60 / 599);
    const PlotSpan none{100, 100};
    EXPECT_DOUBLE_EQ(TimeAtX(kView, none, 300), 1000.0);
    EXPECT_DOUBLE_EQ(TimeForPixels(kView, none, 50), 0.0);
}

TEST(TraceZoom, ZoomOutPutsTheOldViewOnTheSelectedPixels) {
    for (auto [xa, xb] : {std::pair{250, 400}, {400, 250}, {101, 698}, {600, 601}}) {
        TimeWindow wider;
        ASSERT_TRUE(ZoomedOutView(kView, kPlot, xa, xb, &wider)) << xa << " " << xb;
        EXPECT_NEAR(TimeAtX(wider, kPlot, std::min(xa, xb)), kView.begin, 1e-6);
        EXPECT_NEAR(TimeAtX(wider, kPlot, std::max(xa, xb)), kView.end, 1e-6);
    }
    TimeWindow untouched{-1.0, -1.0};
    EXPECT_FALSE(ZoomedOutView(kView, kPlot, 300, 300, &untouched));
    EXPECT_FALSE(ZoomedOutView(kView, PlotSpan{100, 100}, 300, 400, &untouched));
    EXPECT_FALSE(ZoomedOutView(TimeWindow{5.0, 5.0}, kPlot, 300, 400, &untouched));
    EXPECT_EQ(untouched, (TimeWindow{-1.0, -1.0}));
}

TEST(TraceZoom, CountAtRowRoundsToTheNearestCount) {
    const PlotRows rows{40, 140, -1000, 1000}; // 20 counts per row
    EXPECT_EQ(CountAtRow(rows, 40), -999);     // -999.5 truncated toward zero
    EXPECT_EQ(CountAtRow(rows, 140), 1000);
    EXPECT_EQ(CountAtRow(rows, 90), 0);
    EXPECT_EQ(CountAtRow(PlotRows{0, 3, 0, 10}, 1), 3);   // 3.33 + 0.5
    EXPECT_EQ(CountAtRow(PlotRows{0, 3, 0, 10}, 2), 7);   // 6.67 + 0.5
    EXPECT_EQ(CountAtRow(PlotRows{50, 50, 7, 9}, 50), 7); // a plot without height
    const PlotRows wide{0, 1, INT32_MIN, INT32_MAX};
    EXPECT_EQ(CountAtRow(wide, 5), INT32_MAX); // beyond the range: held to it
}

struct AmpZoomCase {
    PlotRows rows;
    int32_t la, lb;
    int32_t inMin, inMax;   // zoom in
    int32_t outMin, outMax; // zoom out
};

class AmpZoom : public testing::TestWithParam<AmpZoomCase> {};

TEST_P(AmpZoom, GivesTheExpectedWindow) {
    const AmpZoomCase &c = GetParam();
    const AmplitudeRange in = ZoomedInWindow(c.rows, c.la, c.lb);
    EXPECT_EQ(in.min, c.inMin);
    EXPECT_EQ(in.max, c.inMax);
    const AmplitudeRange out = ZoomedOutWindow(c.rows, c.la, c.lb);
    EXPECT_EQ(out.min, c.outMin);
    EXPECT_EQ(out.max, c.outMax);
    // Whatever the input, a window at least one count wide.
    EXPECT_GT(in.max, in.min);
    EXPECT_GT(out.max, out.min);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AmpZoom,
    testing::Values(
        // The middle half of -1000 .. 1000 over rows 40 .. 140: in gives -499 .. 500 (-499.5 and
        // 500.5 truncated toward zero); out makes
        // the old window fill rows 65 .. 115 of the new one.
        AmpZoomCase{{40, 140, -1000, 1000}, 65, 115, -499, 500, -2000, 2000},
        AmpZoomCase{{40, 140, -1000, 1000}, 115, 65, -499, 500, -2000, 2000},
        // The top quarter of 0 .. 100 over rows 0 .. 100.
        AmpZoomCase{{0, 100, 0, 100}, 75, 100, 75, 100, -300, 100},
        // Two rows of a window narrower than the plot's rows: both map to one count in
        // integers; the zoom out still gives a finite window.
        AmpZoomCase{{0, 100, 0, 3}, 10, 11, 0, 1, -29, 270},
        // A plot too low to map rows: nothing changes.
        AmpZoomCase{{60, 60, -5, 5}, 60, 61, -5, 5, -5, 5}));

TEST(TraceZoom, ZoomsOfTheWidestWindowStayInRange) {
    const PlotRows rows{0, 1000, INT32_MIN, INT32_MAX};
    const AmplitudeRange out = ZoomedOutWindow(rows, 400, 401);
    EXPECT_EQ(out.min, INT32_MIN);
    EXPECT_EQ(out.max, INT32_MAX);
    const AmplitudeRange in = ZoomedInWindow(rows, 0, 1000);
    EXPECT_EQ(in.min, INT32_MIN + 1); // -2147483647.5 truncated toward zero
    EXPECT_EQ(in.max, INT32_MAX);
}

TEST(TraceZoom, TruncationHoldsToTheRange) {
    EXPECT_EQ(TruncateToInt32(2.9), 2);
    EXPECT_EQ(TruncateToInt32(-2.9), -2);
    EXPECT_EQ(TruncateToInt32(1e12), INT32_MAX);
    EXPECT_EQ(TruncateToInt32(-1e12), INT32_MIN);
    EXPECT_EQ(TruncateToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(TraceZoom, ReadoutsStayInsideTheirStrips) {
    const CSize size{60, 13};
    // Centred on the cursor along the bottom edge...
    EXPECT_EQ(TimeReadoutRect(400, size, 800, 500), (CRect{370, 485, 430, 498}));
    // ...but never left of x = 102 or right of W - 3.
    EXPECT_EQ(TimeReadoutRect(105, size, 800, 500).left, 102);
    EXPECT_EQ(TimeReadoutRect(790, size, 800, 500).right, 797);
    // In the label strip, right edge at 100, centred on the cursor's row.
    EXPECT_EQ(AmpReadoutRect(200, size, 500), (CRect{40, 294, 100, 307}));
}

} // namespace
