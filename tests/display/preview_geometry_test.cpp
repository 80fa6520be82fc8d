// The preview panel's arithmetic: where times fall, where a click moves the view window, the
// overview's range and path, and the readout.
#include "display/preview_geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <set>

#include "display/preview_draw.h"
#include "display/trace_samples.h"
#include "util/time.h"

namespace {

using testdraw::AddSamples;
using testdraw::MakeTrace;

// The extent is 800 wide and the panel below has 800 pixels between x0 and x1, so one unit of time
// is one pixel and x = 4 + (t - 1000). The expected columns in the tests rest on this: 1400 falls
// on 404.
constexpr TimeWindow kExtent{1000.0, 1800.0};
const PreviewGeometry kPanel = MakePreviewGeometry(808, kPreviewHeight); // x0 4, x1 804

// The pixels a path draws, through the same device context the panel uses.
std::set<std::pair<int, int>> Ink(const std::vector<OverviewMove> &path, int width = 808) {
    CBitmap bitmap;
    bitmap.Create(width, kPreviewHeight);
    {
        CDC dc;
        dc.SelectObject(&bitmap);
        DrawPreviewOverview(dc, path);
        // Takes the bitmap out of the context while both still exist, so that drawing is finished
        // before the pixels are read.
        dc.SelectObject(static_cast<CBitmap *>(nullptr));
    }
    // Ink is any pixel that is not opaque black, so the comparison relies on a new bitmap starting
    // out in that colour. Only positions are kept, not colours or the order of drawing.
    std::set<std::pair<int, int>> ink;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.GetImage().pixel(x, y) != 0xFF000000u)
                ink.insert({x, y});
    return ink;
}

// The overview as the plain rule draws it: a line from every sample to the next.
std::vector<OverviewMove> SampleBySample(const CTrace &trace, TimeWindow extent,
                                         const PreviewGeometry &g, const OverviewRange &range) {
    std::vector<OverviewMove> path;
    double previous = 0.0;
    for (const auto &segment : trace.m_segments)
        for (int j = 0; j < segment->m_count; ++j) {
            // Worked out from the index rather than by adding up intervals, so rounding errors do
            // not build up along a long segment.
            const double t = segment->m_begin + j / trace.m_sampleRate;
            if (t < extent.begin || t > extent.end)
                continue;
            // Needs range.high above range.low, because their difference is the divisor; a
            // constant trace cannot go through here. The division drops the fraction, so y is
            // rounded down towards y0.
            const int64_t y = g.y0 + int64_t(g.y1 - g.y0) * (segment->m_samples[j] - range.low) /
                                         (int64_t(range.high) - range.low);
            // A new line starts at the first sample kept, after more than 1.1 sample intervals, or
            // when time runs backwards. At rate 1.0 a step of 1.05 is joined and a step of 1.2 is
            // not. Samples outside the extent never set previous, so the step is measured between
            // kept samples.
            const bool gap =
                path.empty() || t - previous > 1.1 / trace.m_sampleRate || t < previous;
            // The dereference needs an extent that maps to the panel. Rows count down from the top
            // while y counts up from the bottom, hence height - y.
            path.push_back({gap, *PreviewX(g, extent, t), g.height - int32_t(y)});
            previous = t;
        }
    return path;
}

} // namespace

TEST(PreviewGeometry, SpansAndFrameFollowTheSize) {
    // The trace area keeps a margin of 4 on all sides: 640 - 4 = 636 and 35 - 4 = 31. The frame's
    // top is greater than its bottom because these y values grow upwards.
    const PreviewGeometry g = MakePreviewGeometry(640, 35);
    EXPECT_EQ(g.x0, 4);
    EXPECT_EQ(g.x1, 636);
    EXPECT_EQ(g.y0, 4);
    EXPECT_EQ(g.y1, 31);
    EXPECT_EQ(g.frameLeft, 1);
    EXPECT_EQ(g.frameRight, 640);
    EXPECT_EQ(g.frameBottom, 0);
    EXPECT_EQ(g.frameTop, 35);
}

TEST(PreviewGeometry, TimesMapToXRoundedAndBack) {
    EXPECT_EQ(PreviewX(kPanel, kExtent, kExtent.begin), 4);
    EXPECT_EQ(PreviewX(kPanel, kExtent, kExtent.end), 804);
    EXPECT_EQ(PreviewX(kPanel, kExtent, 1400.0), 404);
    EXPECT_EQ(PreviewX(kPanel, kExtent, 1000.5), 5);  // 4.5 rounds up
    EXPECT_EQ(PreviewX(kPanel, kExtent, 1000.49), 4); // 4.49 rounds down
    EXPECT_DOUBLE_EQ(*PreviewTimeAt(kPanel, kExtent, 404), 1400.0);
    // A position left of x0 is extrapolated, not clamped: x 0 is four pixels before x0 and so
    // gives 1000 - 4 = 996.
    EXPECT_DOUBLE_EQ(*PreviewTimeAt(kPanel, kExtent, 0), 996.0);

    // A view far outside the extent (after a pan) stays a few widths off the panel.
    const int32_t far = *PreviewX(kPanel, kExtent, 1e15);
    // Without a limit the scale of one pixel per unit would ask for an x near 1e15, which int32_t
    // cannot hold.
    EXPECT_GT(far, 808);
    EXPECT_LT(far, 10 * 808);
    EXPECT_LT(*PreviewX(kPanel, kExtent, -1e15), 0);
}

TEST(PreviewGeometry, NothingMapsWithoutAUsableExtent) {
    struct Case {
        const char *what;
        TimeWindow extent;
        PreviewGeometry g;
    };
    // In the last case the extent is good but the panel is not: at width 8, x0 and x1 are both 4,
    // which leaves no width to divide by.
    const Case cases[] = {
        {"unset", {-1.0, -1.0}, kPanel},
        {"no data loaded", {-2.0, 0.0}, kPanel},
        {"empty", {1000.0, 1000.0}, kPanel},
        {"reversed", {1000.0, 900.0}, kPanel},
        {"infinite", {1000.0, HUGE_VAL}, kPanel},
        {"panel narrower than its margins", kExtent, MakePreviewGeometry(8, 35)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The predicate and the three conversions have to agree, so a caller may rely on the empty
        // result without asking PreviewMapsTime first.
        EXPECT_FALSE(PreviewMapsTime(c.g, c.extent));
        EXPECT_FALSE(PreviewX(c.g, c.extent, 1000.0));
        EXPECT_FALSE(PreviewTimeAt(c.g, c.extent, 100));
        EXPECT_FALSE(PreviewClickView(c.g, {1000.0, 1100.0}, c.extent, 100));
    }
}

TEST(PreviewGeometry, AClickCentresTheViewAndKeepsItInsideTheExtent) {
    struct Case {
        const char *what;
        TimeWindow view;
        int32_t x;
        TimeWindow moved;
    };
    // The width of the view is kept and only its position changes. Clicking x 404 means time 1400,
    // and 50 to either side gives 1350 to 1450. Clicking x 0 means 996, whose window 946 to 1046
    // is shifted to start at 1000. A view 2000 wide cannot fit, and then the extent's begin wins
    // over its end: 1000 to 3000.
    const Case cases[] = {
        {"middle", {1100.0, 1200.0}, 404, {1350.0, 1450.0}},
        {"at x0, half the extent wide", {1000.0, 1400.0}, 4, {1000.0, 1400.0}},
        {"at x1, half the extent wide", {1000.0, 1400.0}, 804, {1400.0, 1800.0}},
        {"left of the frame", {1100.0, 1200.0}, 0, {1000.0, 1100.0}},
        {"right of the frame", {1100.0, 1200.0}, 807, {1700.0, 1800.0}},
        {"view wider than the extent", {500.0, 2500.0}, 404, {1000.0, 3000.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TimeWindow> moved = PreviewClickView(kPanel, c.view, kExtent, c.x);
        ASSERT_TRUE(moved);
        EXPECT_DOUBLE_EQ(moved->begin, c.moved.begin);
        EXPECT_DOUBLE_EQ(moved->end, c.moved.end);
    }
    // Before any channel was chosen a click moves nothing.
    EXPECT_FALSE(PreviewClickView(kPanel, {-1.0, -1.0}, kExtent, 404));
}

TEST(PreviewOverview, RangeTakesOnlySamplesWithinTheExtent) {
    auto trace = MakeTrace(1.0);
    AddSamples(*trace, 990.0, {-500, 7, 8});    // 990 and 991 lie before the extent
    AddSamples(*trace, 1000.0, {3, -2, 9});     // all inside, ends included
    AddSamples(*trace, 1799.0, {4, 5, 100000}); // 1801 lies after it
    // The fields are valid, high and low, in that order. The last segment contributes 4 and 5, at
    // 1799 and at exactly 1800, but not 100000, so 9 and -2 from the middle segment remain the
    // extremes.
    EXPECT_EQ(ScanOverviewRange(*trace, kExtent), (OverviewRange{true, 9, -2}));

    auto empty = MakeTrace(1.0);
    AddSamples(*empty, 1000.0, {});
    EXPECT_FALSE(ScanOverviewRange(*empty, kExtent).valid);
    // A default range is not valid, and the path built from it is empty rather than an error.
    EXPECT_TRUE(OverviewPath(*empty, kExtent, kPanel, {}).empty());

    auto outside = MakeTrace(1.0);
    AddSamples(*outside, 2000.0, {1, 2, 3});
    EXPECT_FALSE(ScanOverviewRange(*outside, kExtent).valid);

    // Without a rate the sample times are unknown: no overview rather than a guess.
    for (double rate : {0.0, -1.0, std::nan("")}) {
        auto norate = MakeTrace(rate);
        AddSamples(*norate, 1000.0, {1, 2, 3});
        EXPECT_FALSE(ScanOverviewRange(*norate, kExtent).valid) << rate;
        // The range passed here is a valid one, so the unusable rate alone must keep the path
        // empty.
        EXPECT_TRUE(OverviewPath(*norate, kExtent, kPanel, {true, 3, 1}).empty()) << rate;
    }
}

TEST(PreviewOverview, AConstantTraceRunsAlongTheMiddle) {
    auto trace = MakeTrace(1.0);
    // One sample per unit from 1000 to 1800 with both ends included makes 801, so the line must
    // reach from x0 to x1.
    AddSamples(*trace, 1000.0, std::vector<int32_t>(801, 42));
    const OverviewRange range = ScanOverviewRange(*trace, kExtent);
    ASSERT_EQ(range, (OverviewRange{true, 42, 42}));
    const std::vector<OverviewMove> path = OverviewPath(*trace, kExtent, kPanel, range);
    ASSERT_FALSE(path.empty());
    // High equals low here, so there is no spread to scale by and the centre of the span is used
    // instead. The integer division gives 35 / 2 = 17, counted up from the bottom.
    const int32_t middle = kPreviewHeight - (4 + 31) / 2;
    for (const OverviewMove &m : path)
        EXPECT_EQ(m.row, middle);
    EXPECT_EQ(path.front(), (OverviewMove{true, 4, middle}));
    EXPECT_EQ(path.back(), (OverviewMove{false, 804, middle}));
}

TEST(PreviewOverview, ExtremesReachTheSpanEndsWithoutOverflow) {
    auto trace = MakeTrace(1.0);
    // The spread of these values is 2^32 - 1, which does not fit int32_t, so both the difference
    // and its product with the span of 27 need 64 bits.
    AddSamples(*trace, 1000.0, {INT32_MIN, INT32_MAX, 0});
    const OverviewRange range = ScanOverviewRange(*trace, kExtent);
    const std::vector<OverviewMove> path = OverviewPath(*trace, kExtent, kPanel, range);
    // The samples fall on columns 4, 5 and 6, one in each, so no column has several to merge and
    // the path has one entry per sample.
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0].row, kPreviewHeight - 4);  // lowest value at y0
    EXPECT_EQ(path[1].row, kPreviewHeight - 31); // highest at y1
    EXPECT_EQ(path[2].row, kPreviewHeight - 17); // 4 + 27 * 2^31 / (2^32 - 1) = 17
}

TEST(PreviewOverview, GapsAndBackwardSegmentsStartNewLines) {
    auto trace = MakeTrace(1.0);
    AddSamples(*trace, 1000.0, {0, 10});
    AddSamples(*trace, 1002.05, {0}); // 1.05 intervals after the last sample: joined
    AddSamples(*trace, 1400.0, {10}); // a gap
    AddSamples(*trace, 1200.0, {0});  // back in time
    const OverviewRange range = ScanOverviewRange(*trace, kExtent);
    const std::vector<OverviewMove> path = OverviewPath(*trace, kExtent, kPanel, range);
    std::vector<bool> moves;
    for (const OverviewMove &m : path)
        moves.push_back(m.move);
    // Each of the five samples has a column of its own (4, 5, 6, 404, 204), so the flags line up
    // with the samples in the order they were added.
    EXPECT_EQ(moves, (std::vector<bool>{true, false, false, true, true}));
}

TEST(PreviewOverview, ColumnStrokesDrawWhatALineThroughEverySampleDraws) {
    // The fixed seed makes a failure repeat with the same samples.
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> value(-5000, 5000);
    for (double rate : {0.05, 1.0, 20.0}) {
        SCOPED_TRACE(rate);
        auto trace = MakeTrace(rate);
        // Each segment lasts a little over 200, so the second starts after a gap and the third
        // starts before the second has ended. At rate 1.0 they cover 1000 to 1202, 1300 to 1502
        // and 1351.05 to 1553.05.
        for (double begin : {1000.0, 1300.0, 1300.0 + 1.05 / rate + 50.0}) {
            std::vector<int32_t> samples(size_t(200 * rate) + 3);
            for (int32_t &s : samples)
                s = value(random);
            AddSamples(*trace, begin, samples);
        }
        const OverviewRange range = ScanOverviewRange(*trace, kExtent);
        const std::vector<OverviewMove> path = OverviewPath(*trace, kExtent, kPanel, range);
        const std::vector<OverviewMove> plain = SampleBySample(*trace, kExtent, kPanel, range);
        // The two paths may differ in their entries, so the pixels they leave are compared
        // instead.
        EXPECT_EQ(Ink(path), Ink(plain));
        // At rate 20 about twenty samples share a column, and merging them must shorten the path
        // to under a quarter of one entry per sample.
        if (rate > 1.0) {
            EXPECT_LT(path.size(), plain.size() / 4);
        }
    }
}

TEST(PreviewReadout, AmplitudeFollowsTheOverviewRange) {
    // A range of 270 over the 27 pixels from y0 to y1 makes one row worth 10.
    const OverviewRange range{true, 270, 0};
    EXPECT_EQ(PreviewReadoutAmplitude(kPanel, range, kPreviewHeight - 4), 0);    // at y0
    EXPECT_EQ(PreviewReadoutAmplitude(kPanel, range, kPreviewHeight - 31), 270); // at y1
    EXPECT_EQ(PreviewReadoutAmplitude(kPanel, range, 17), 140); // 14 * 270 / 27 + 0.5
    // With high equal to low the answer is that value at any row, here even one above y1, with no
    // division by the spread.
    EXPECT_EQ(PreviewReadoutAmplitude(kPanel, {true, 5, 5}, 3), 5);
    EXPECT_FALSE(PreviewReadoutAmplitude(kPanel, {}, 17));
}

TEST(PreviewReadout, TextShowsAmplitudeAndTimeOnceDataIsThere) {
    const TimeWindow view{1100.0, 1200.0};
    // Column 404 stands for 1400.0 in kExtent. The view does not enter into the time shown, only
    // into whether there is a text at all.
    const std::string time = utilTimeString(1400.0, 1);
    EXPECT_EQ(PreviewReadoutText(kPanel, view, kExtent, {true, 270, 0}, 404, 17),
              "A:140 T:" + time);
    EXPECT_EQ(PreviewReadoutText(kPanel, view, kExtent, {}, 404, 17), "T:" + time);
    EXPECT_FALSE(PreviewReadoutText(kPanel, {-1.0, -1.0}, {-1.0, -1.0}, {}, 404, 17));
    EXPECT_FALSE(PreviewReadoutText(kPanel, view, {-1.0, -1.0}, {}, 404, 17));
    // A usable extent is not enough: a view that begins at -1.0 still gives no text.
    EXPECT_FALSE(PreviewReadoutText(kPanel, {-1.0, 5.0}, kExtent, {}, 404, 17));
}
