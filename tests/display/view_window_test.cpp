/*
 * Tests the arithmetic of time windows, the extent computed from loaded traces, and the trace
 * model that joins the two. TraceWith builds traces whose segments carry times but no samples,
 * since the extent depends on times alone. The model tests count or log its callbacks, which shows
 * that a refused operation calls for no redraw and that Fit redraws before it reports the changed
 * view.
 */
#include "display/view_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "display/trace.h"
#include "display/trace_model.h"
#include "vex/packet.h"

namespace {

// A trace holding segments with the given begin and end times and no samples.
std::unique_ptr<CTrace> TraceWith(std::vector<std::pair<double, double>> spans) {
    auto trace = std::make_unique<CTrace>("ABC", "BHZ", "00", 1.0);
    for (auto [begin, end] : spans) {
        VEX_GENERIC_TS packet;
        // An empty packet of 32-bit type is accepted as a segment, so no sample fields need to be
        // set.
        packet.desc = {1, 3, 0, 0};
        packet.tofs.seconds = begin;
        packet.tols.seconds = end;
        EXPECT_TRUE(trace->AddSegment(&packet));
    }
    return trace;
}

TEST(ViewWindow, MenuOperations) {
    const TimeWindow view{1000.0, 1600.0};
    // The half width of 300 shrinks to 200 about the centre 1300, giving 1100 .. 1500;
    // ContractedView goes the other way, from 300 to 450.
    EXPECT_EQ(ExpandedView(view), (TimeWindow{1300.0 - 300.0 * 0.6666666666666666,
                                              1300.0 + 300.0 * 0.6666666666666666}));
    EXPECT_EQ(ContractedView(view), (TimeWindow{850.0, 1750.0}));
    // A shift moves by a fifth of the width: 600 / 5 = 120.
    EXPECT_EQ(ShiftedLeft(view), (TimeWindow{880.0, 1480.0}));
    EXPECT_EQ(ShiftedRight(view), (TimeWindow{1120.0, 1720.0}));
}

TEST(ViewWindow, ShiftLeftThenRightReturnsUpToRounding) {
    const TimeWindow view{1.7e9 + 0.123, 1.7e9 + 86400.456};
    TimeWindow back = ShiftedRight(ShiftedLeft(view));
    // Near 1.7e9 neighbouring doubles lie about 2.4e-7 apart, so exact equality can't be asked of
    // the shifted times.
    EXPECT_NEAR(back.begin, view.begin, 1e-5);
    EXPECT_NEAR(back.end, view.end, 1e-5);
    EXPECT_DOUBLE_EQ(back.end - back.begin, view.end - view.begin);
}

TEST(ViewWindow, WideningTakesInTheViewOnly) {
    EXPECT_EQ(WidenedExtent({100, 200}, {50, 150}), (TimeWindow{50, 200}));
    EXPECT_EQ(WidenedExtent({100, 200}, {150, 250}), (TimeWindow{100, 250}));
    EXPECT_EQ(WidenedExtent({100, 200}, {120, 180}), (TimeWindow{100, 200}));
    EXPECT_EQ(WidenedExtent({100, 200}, {50, 250}), (TimeWindow{50, 250}));
}

TEST(ViewWindow, OperationsNeedViewAndExtentSet) {
    EXPECT_TRUE(ViewOperationsAllowed({0, 10}, {0, 10}));
    EXPECT_FALSE(ViewOperationsAllowed({-1, -1}, {0, 10}));
    EXPECT_FALSE(ViewOperationsAllowed({0, 10}, {-2, 0})); // the extent of an empty load
    EXPECT_FALSE(ViewOperationsAllowed({0, 10}, {5, -1}));
}

TEST(TimeExtent, SpansAllSegmentsOfAllTracesPlusOneSecond) {
    std::vector<std::unique_ptr<CTrace>> traces;
    traces.push_back(TraceWith({{500, 510}, {400, 405}})); // segments out of time order
    traces.push_back(TraceWith({}));
    traces.push_back(TraceWith({{450, 700}}));
    // The earliest begin, 400, and the latest end, 700, come from different traces.
    EXPECT_EQ(TimeExtentOf(traces), (TimeWindow{399, 701}));
}

TEST(TimeExtent, NothingLoadedGivesMinusTwoToZero) {
    std::vector<std::unique_ptr<CTrace>> traces;
    EXPECT_EQ(TimeExtentOf(traces), (TimeWindow{-2.0, 0.0}));
    traces.push_back(TraceWith({}));
    EXPECT_EQ(TimeExtentOf(traces), (TimeWindow{-2.0, 0.0}));
}

TEST(TimeExtent, SegmentBeginningAtMinusOneAndGarbledTimes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::unique_ptr<CTrace>> traces;
    // The segment with NaN times must not count, and a begin of -1 is a real time here: -1 - 1 =
    // -2 and 5 + 1 = 6.
    traces.push_back(TraceWith({{nan, nan}, {-1.0, 3.0}, {2.0, 5.0}}));
    EXPECT_EQ(TimeExtentOf(traces), (TimeWindow{-2.0, 6.0}));
}

TEST(TraceModelView, MenuOperationsDoNothingBeforeData) {
    CTraceModel model;
    int redraws = 0;
    model.m_onRedraw = [&] { ++redraws; };
    // This call comes before any view or extent is given; for the later ones the view is set and
    // the extent alone blocks them.
    EXPECT_FALSE(model.ShiftLeft());
    model.SetView({100, 200});
    model.SetExtent({-2.0, 0.0}); // an empty load
    EXPECT_FALSE(model.ExpandHorizontal());
    EXPECT_FALSE(model.ContractHorizontal());
    EXPECT_FALSE(model.ShiftRight());
    EXPECT_EQ(model.View(), (TimeWindow{100, 200}));
    EXPECT_FALSE(model.IsLoading());
    EXPECT_EQ(redraws, 0);
}

TEST(TraceModelView, FitComputesExtentRedrawsAndNotifies) {
    CTraceModel model;
    std::vector<std::string> calls;
    model.m_onRedraw = [&] { calls.push_back("redraw"); };
    model.m_onViewChanged = [&] { calls.push_back("10000"); };
    model.m_onRepaint = [&] { calls.push_back("10001"); };
    model.AddTrace(TraceWith({{10, 20}}));
    model.Fit();
    EXPECT_EQ(model.Extent(), (TimeWindow{9, 21}));
    // The repaint callback would log 10001, so its absence is checked too.
    EXPECT_EQ(calls, (std::vector<std::string>{"redraw", "10000"}));
}

} // namespace
