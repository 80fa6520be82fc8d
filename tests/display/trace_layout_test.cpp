#include "display/trace_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "display/display_list.h"
#include "display/time_axis.h"
#include "display/trace_samples.h"

namespace {

// left, right, lower, upper
using Rect = std::array<int32_t, 4>;

Rect R(const LiftedRect &r) {
    return {r.left, r.right, r.lower, r.upper};
}

TEST(TraceLayout, BandsStackUpwardFromTheAxis) {
    std::vector<std::unique_ptr<CTrace>> traces;
    for (int i = 0; i < 3; ++i)
        traces.push_back(testdraw::MakeTrace(1.0));
    CDisplayList display;
    display.Append(2); // lowest band
    display.Append(0);
    TraceGeometry geometry;
    int32_t current = 5;
    // 900 - 34 = 866 rows for two bands of 433.
    ASSERT_EQ(LayoutTraces(traces, display, 1600, 900, 34, &geometry, &current), 2);
    EXPECT_EQ(R(traces[2]->m_bandRect), (Rect{0, 1598, 34, 466}));
    EXPECT_EQ(R(traces[2]->m_plotRect), (Rect{100, 1599, 35, 465}));
    EXPECT_EQ(R(traces[0]->m_bandRect), (Rect{0, 1598, 467, 899}));
    EXPECT_EQ(R(traces[0]->m_plotRect), (Rect{100, 1599, 468, 898}));
    EXPECT_EQ(R(traces[1]->m_bandRect), (Rect{0, 0, 0, 0})); // not displayed: untouched
    EXPECT_EQ(geometry.rightEdge, 1599);
    EXPECT_EQ(geometry.height, 900);
    EXPECT_EQ(geometry.plotLeft, 100);
    EXPECT_EQ(geometry.plotRight, 1599);
    EXPECT_EQ(current, 0); // past the last position

    display.Clear();
    EXPECT_EQ(LayoutTraces(traces, display, 1600, 900, 34, &geometry, &current), 0);
    EXPECT_EQ(current, -1);
}

TEST(TraceLayout, LeftoverRowsStayAtTheTop) {
    std::vector<std::unique_ptr<CTrace>> traces;
    CDisplayList display;
    for (int i = 0; i < 3; ++i) {
        traces.push_back(testdraw::MakeTrace(1.0));
        display.Append(i);
    }
    TraceGeometry geometry;
    int32_t current = 1;
    LayoutTraces(traces, display, 800, 434, 34, &geometry, &current); // 400 rows: bands of 133
    EXPECT_EQ(traces[2]->m_bandRect.upper, 34 + 3 * 133 - 1);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(AxisHeightFor(13), 34);
}

TEST(TimeAxis, TickStepFollowsTheViewLength) {
    struct Case {
        double span;
        int32_t step;
    };
    for (const Case &c :
         {Case{5, 1}, Case{10, 1}, Case{11, 5}, Case{100, 10}, Case{250, 30}, Case{600, 60},
          Case{3600, 600}, Case{36000, 3600}, Case{86400, 7200}, Case{864000, 86400}, Case{0, 1}})
        EXPECT_EQ(TimeTickStep(1.0e9, 1.0e9 + c.span), c.step) << c.span;
    EXPECT_EQ(TimeTickStep(0.0, std::nan("")), 0);
}

TEST(TimeAxis, TicksFallOnWholeMultiplesOfTheStep) {
    EXPECT_EQ(TickSeconds(95.5, 130.0, 10), (std::vector<int64_t>{100, 110, 120}));
    EXPECT_EQ(TickSeconds(100.0, 130.0, 10), (std::vector<int64_t>{100, 110, 120}));
    EXPECT_EQ(TickSeconds(-25.0, 5.0, 10), (std::vector<int64_t>{-20, -10, 0}));
    EXPECT_EQ(TickSeconds(3.0, 4.5, 0), (std::vector<int64_t>{3, 4}));
    EXPECT_TRUE(TickSeconds(5.0, 5.0, 1).empty());
    // Ten days from noon: ticks at 00:00:00 UTC, past 2038 without trouble.
    const double day = 86400.0, begin = 3.0e9 + 0.5 * day - std::fmod(3.0e9, day);
    const std::vector<int64_t> ticks =
        TickSeconds(begin, begin + 10 * day, TimeTickStep(begin, begin + 10 * day));
    ASSERT_EQ(ticks.size(), 10u);
    for (int64_t s : ticks)
        EXPECT_EQ(s % 86400, 0);
}

void FixedWidth(const std::string &text, int32_t *w, int32_t *h) {
    *w = int32_t(text.size()) * 6;
    *h = 13;
}

TEST(TimeAxis, LabelsOfOneDayAreTwoHoursApart) {
    const double begin = 1.6e9 - std::fmod(1.6e9, 86400.0); // 2020-09-13 00:00:00
    const std::vector<TickLabel> labels = AxisTickLabels(
        begin, begin + 86400.0, 0, 1498, TimeTickStep(begin, begin + 86400), FixedWidth);
    // The tick at the left edge would stick out to the left of the axis: it has no label.
    ASSERT_EQ(labels.size(), 11u);
    EXPECT_EQ(labels[0].time, "02:00:00");
    EXPECT_EQ(labels[0].date, "2020257");
    EXPECT_EQ(labels[0].x, 124); // 7200 · 1498 / 86400, truncated
    EXPECT_EQ(labels[10].time, "22:00:00");
    // Boxes: "02:00:00" is 48 wide, so 25 each side; the date 42, so 22.
    EXPECT_EQ(labels[0].timeBox.left, 99);
    EXPECT_EQ(labels[0].timeBox.right, 149);
    EXPECT_EQ(labels[0].timeBox.top, 2);
    EXPECT_EQ(labels[0].timeBox.bottom, 15);
    EXPECT_EQ(labels[0].dateBox.left, 102);
    EXPECT_EQ(labels[0].dateBox.top, 16);
    EXPECT_EQ(labels[0].dateBox.bottom, 29);
}

TEST(TimeAxis, OverlappingLabelsAreDropped) {
    // Ticks every 10 s, 30 pixels apart, labels 50 wide: every other one fits, starting with
    // the first that does not stick out on the left.
    const std::vector<TickLabel> labels = AxisTickLabels(0.0, 100.0, 0, 300, 10, FixedWidth);
    std::vector<int64_t> shown;
    for (const TickLabel &l : labels)
        shown.push_back(l.second);
    EXPECT_EQ(shown, (std::vector<int64_t>{10, 30, 50, 70, 90}));
    // A label touching the right edge of the last one counts as overlapping.
    int32_t step = 0;
    for (int32_t width = 1; width < 200 && step == 0; ++width) {
        auto measure = [width](const std::string &, int32_t *w, int32_t *h) {
            *w = width;
            *h = 10;
        };
        if (AxisTickLabels(-5.0, 95.0, 0, 300, 10, measure).size() < 10u)
            step = width;
    }
    // Ticks at x = 15, 45, ... with boxes x ± (w/2 + 1): they meet once w/2 + 1 reaches 15.
    EXPECT_EQ(step, 28);
}

} // namespace
