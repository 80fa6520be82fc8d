/*
 * Checks the list of pen moves DrawTraceColumns issues when it reduces a trace's samples to
 * vertical strokes on pixel columns. A test builds a trace with MakeTrace and AddSamples, sets the
 * picture with Plot, and lets Draw collect the moves in a MoveRecorder. The expected moves come
 * from numbers worked by hand, from a ColumnMapper on the same geometry, or from ReferenceMoves,
 * which applies the rule sample by sample. The filter functions take no handle and share one
 * selection, so a test that filters by itself has to release it before drawing.
 */
#include "display/trace_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>

#include "display/reference_moves.h"
#include "display/trace_samples.h"
#include "filters/filter.h"

namespace {

using testdraw::AddSamples;
using testdraw::MakeTrace;
using testdraw::MoveRecorder;
using testdraw::PenMove;
using testdraw::ReferenceMoves;

// Returns the moves in the order they were issued, so comparing two results also checks stroke
// direction and repeated points. A filterIndex of -1 draws unfiltered.
std::vector<PenMove> Draw(const CTrace &trace, const ColumnGeometry &g, bool invert = false,
                          int filterIndex = -1) {
    MoveRecorder recorder;
    DrawTraceColumns(trace, g, invert, filterIndex, recorder);
    return recorder.moves;
}

// A plot from x 100 to x1, lifted rows 11 .. 110 in a 200-row picture with a 10-row axis.
ColumnGeometry Plot(double vb, double ve, int x1, int32_t mn = -1000, int32_t mx = 1000) {
    ColumnGeometry g;
    g.x0 = 100;
    g.x1 = x1;
    // Lifted y counts upwards from the bottom of the picture and lands on row height - y: 11 is
    // row 189 and 110 is row 90. The amplitude window is spread over the 99 rows between them.
    g.y0 = 11;
    g.y1 = 110;
    g.height = 200;
    g.axisHeight = 10;
    g.ampMin = mn;
    g.ampMax = mx;
    g.viewBegin = vb;
    g.viewEnd = ve;
    return g;
}

// The set drops repeated visits and sorts the columns, so begin() is the leftmost column touched
// and rbegin() the rightmost.
std::set<int> Columns(const std::vector<PenMove> &moves) {
    std::set<int> xs;
    for (const PenMove &m : moves)
        xs.insert(m.x);
    return xs;
}

// A move with line false lifts the pen, so the count is the number of separate pieces of curve,
// the first one included.
int CountJumps(const std::vector<PenMove> &moves) {
    return int(std::count_if(moves.begin(), moves.end(), [](const PenMove &m) { return !m.line; }));
}

TEST(TraceColumns, TenSamplesAcrossAThousandPixelsAreTenJoinedPoints) {
    auto trace = MakeTrace(1.0);
    AddSamples(*trace, 1000.0, {0, 500, -500, 1000, -1000, 250, -250, 750, -750, 100});
    // Nine intervals span 1099 - 100 = 999 pixels, so neighbouring samples lie 111 columns apart
    // and no column holds two of them.
    const ColumnGeometry g = Plot(1000.0, 1009.0, 1099);
    const std::vector<PenMove> moves = Draw(*trace, g);
    ASSERT_EQ(moves.size(), 21u); // one jump to the first point, then one stroke per column
    // The first sample, 0, lies at 11 + 1000·99/2000 = 60.5, cut to 60. Writing the row as a
    // number checks the mapping itself, which a row taken from ColumnMapper would not.
    EXPECT_EQ(moves[0], (PenMove{false, 100, 200 - 60}));
    EXPECT_EQ(CountJumps(moves), 1);
    const std::set<int> xs = Columns(moves);
    EXPECT_EQ(xs.size(), 10u);
    EXPECT_EQ(*xs.begin(), 100);
    EXPECT_EQ(*xs.rbegin(), 1099); // the last sample, at the view end, is drawn
    // The point of sample 3 (1000, the window's top) on column 100 + 3·111.
    EXPECT_EQ(moves[1 + 2 * 3], (PenMove{true, 433, 200 - 110}));
    EXPECT_EQ(moves.back(), (PenMove{true, 1099, 200 - 65})); // 100: 11 + 1100·99/2000
}

TEST(TraceColumns, TenThousandSamplesInAHundredPixelsGiveOneStrokePerColumn) {
    auto trace = MakeTrace(100.0);
    std::vector<int32_t> samples(10000);
    std::mt19937 rng(7);
    for (int32_t &v : samples)
        v = int32_t(rng() % 2001) - 1000;
    AddSamples(*trace, 0.0, samples);
    const ColumnGeometry g = Plot(0.0, 99.99, 199);
    const std::vector<PenMove> moves = Draw(*trace, g);
    ASSERT_EQ(moves.size(), 1u + 2 * 100);
    EXPECT_EQ(CountJumps(moves), 1);
    // Each column's stroke runs from its largest value's row to its smallest value's row.
    const ColumnMapper map(g);
    // The samples are grouped by the mapper's own ColumnOf, so rounding at a column border cannot
    // put one in a different column here than in the drawing.
    for (int column = 0; column < 100; ++column) {
        int32_t lo = INT32_MAX, hi = INT32_MIN;
        for (int i = 0; i < 10000; ++i) {
            if (map.ColumnOf(i * 0.01) == 100 + column) {
                lo = std::min(lo, samples[size_t(i)]);
                hi = std::max(hi, samples[size_t(i)]);
            }
        }
        // Without a sample lo and hi would still hold their starting extremes, and the rows
        // computed from them would mean nothing.
        ASSERT_LE(lo, hi) << "column " << column << " has no sample";
        // Move 0 is the jump, so a column's pair starts at 1 + 2 * column: column 3 owns moves 7
        // and 8, the largest value first.
        EXPECT_EQ(moves[size_t(1 + 2 * column)], (PenMove{true, 100 + column, map.RowOf(hi)}));
        EXPECT_EQ(moves[size_t(2 + 2 * column)], (PenMove{true, 100 + column, map.RowOf(lo)}));
    }
}

TEST(TraceColumns, SampleAtViewEndIsDrawnAndOneIntervalBeyondIsNot) {
    auto trace = MakeTrace(10.0);
    // At ten samples a second from 50.0, index 10 falls on 51.0, the view end, and index 11 on
    // 51.1.
    AddSamples(*trace, 50.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 900, -900});
    // The view ends on the sample of 900; -900 lies one interval beyond.
    const std::vector<PenMove> moves = Draw(*trace, Plot(50.0, 51.0, 299));
    ASSERT_FALSE(moves.empty());
    const ColumnMapper map(Plot(50.0, 51.0, 299));
    EXPECT_EQ(moves.back(), (PenMove{true, 299, map.RowOf(900)}));
    for (const PenMove &m : moves)
        EXPECT_NE(m.y, map.RowOf(-900)) << m;
}

TEST(TraceColumns, GapsBeyondOnePointOneIntervalsBreakTheLine) {
    // The two gaps lie on either side of the limit of 1.1 intervals: 1.05 is still joined, 1.2 is
    // not.
    for (double gap : {1.05, 1.2}) {
        auto trace = MakeTrace(1.0);
        AddSamples(*trace, 0.0, {100, 300});
        AddSamples(*trace, 1.0 + gap, {-200, 0});
        const ColumnGeometry g = Plot(0.0, 10.0, 1100);
        const std::vector<PenMove> moves = Draw(*trace, g);
        const ColumnMapper map(g);
        const int before = map.ColumnOf(1.0), after = map.ColumnOf(1.0 + gap);
        // A column with a single sample still gets both ends of its stroke, here on the same row,
        // which is why points appear twice.
        std::vector<PenMove> expected = {{false, 100, map.RowOf(100)},
                                         {true, 100, map.RowOf(100)},
                                         {true, 100, map.RowOf(100)},
                                         {true, before, map.RowOf(300)},
                                         {true, before, map.RowOf(300)}};
        if (gap > 1.1) // jump to the next column at the top of the last one before the gap
            expected.push_back({false, after, map.RowOf(300)});
        for (PenMove m : {PenMove{true, after, map.RowOf(-200)},
                          {true, after, map.RowOf(-200)},
                          {true, map.ColumnOf(2.0 + gap), map.RowOf(0)},
                          {true, map.ColumnOf(2.0 + gap), map.RowOf(0)}})
            expected.push_back(m);
        EXPECT_EQ(moves, expected) << "gap " << gap;
    }
}

TEST(TraceColumns, TimeRunningBackwardsBreaksTheLine) {
    auto trace = MakeTrace(1.0);
    AddSamples(*trace, 5.0, {10, 20});
    AddSamples(*trace, 1.0, {30, 40});
    const std::vector<PenMove> moves = Draw(*trace, Plot(0.0, 10.0, 1100));
    // One jump starts the curve at 5 s, the other starts the second segment, which steps back from
    // 6 s to 1 s.
    EXPECT_EQ(CountJumps(moves), 2);
}

TEST(TraceColumns, ClippingKeepsValuesInTheBandOrLetsThemOutToTheWindowEdges) {
    auto trace = MakeTrace(1.0);
    // The two billion values make the product with the 99 rows far larger than 32 bits hold, so
    // they also test the mapping for overflow.
    AddSamples(*trace, 0.0, {5000, -5000, 2000000000, -2000000000});
    ColumnGeometry g = Plot(0.0, 3.0, 400);
    std::set<int> rows;
    for (const PenMove &m : Draw(*trace, g))
        rows.insert(m.y);
    EXPECT_EQ(rows, (std::set<int>{200 - 110, 200 - 11})); // the plot rectangle's top and bottom
    g.clipOff = true;
    rows.clear();
    for (const PenMove &m : Draw(*trace, g))
        rows.insert(m.y);
    // 5000 falls at lifted y 11 + 6000·99/2000 = 308, above the picture: row 0. -5000 maps
    // below the axis top and stays there, at row 190; so do the extreme values.
    EXPECT_EQ(rows, (std::set<int>{0, 190}));
    // With the wider window 5000 fits inside the picture: 15000·99/20000 = 74, plus 11 is 85, so
    // row 115.
    g.ampMin = -10000;
    g.ampMax = 10000;
    rows.clear();
    for (const PenMove &m : Draw(*trace, g))
        rows.insert(m.y);
    EXPECT_TRUE(rows.count(200 - (15000 * 99 / 20000 + 11))); // 5000 drawn where it falls
}

TEST(TraceColumns, FilteredDrawingEqualsDrawingThePreFilteredSamples) {
    constexpr int kRow = 8; // "1.0-5.0 BP"
    auto trace = MakeTrace(40.0);
    std::vector<int32_t> a(400), b(300);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = int32_t(3000 * std::sin(0.3 * double(i)) + 500);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = int32_t(800 * std::cos(0.05 * double(i)) - 200 + int(i % 7) * 40);
    AddSamples(*trace, 10.0, a);
    AddSamples(*trace, 20.5, b);
    const ColumnGeometry g = Plot(12.0, 26.0, 900, -2000, 2000);

    // The same samples filtered beforehand, from the first one in view, in stored order.
    auto filtered = MakeTrace(40.0);
    // Selecting comes first, since filterStart and filterSample work on the selected filter. The
    // interval passed is that of the trace, 1/40 s.
    filterSelect(1.0 / 40.0, kRow);
    bool started = false;
    auto prefilter = [&](const std::vector<int32_t> &in, double begin) {
        std::vector<int32_t> out(in.size()); // samples outside the view are never drawn
        for (size_t i = 0; i < in.size(); ++i) {
            const double t = double(i) * (1.0 / 40.0) + begin;
            if (t < g.viewBegin || t > g.viewEnd)
                continue;
            // The direct drawing inverts, so the sign is turned before filtering, and the filtered
            // trace is later drawn without inversion.
            float f = float(-in[i]);
            // The filter starts once, on the first sample in view, and its state runs on across
            // the gap from 19.975 s to 20.5 s. Starting it again for b would change the values
            // after the gap.
            if (!started)
                filterStart(&f);
            started = true;
            filterSample(&f);
            out[i] = int32_t(f);
        }
        AddSamples(*filtered, begin, out);
    };
    prefilter(a, 10.0);
    prefilter(b, 20.5);
    filterRelease();
    const std::vector<PenMove> direct = Draw(*trace, g, true, kRow);
    EXPECT_EQ(direct, Draw(*filtered, g));
    EXPECT_NE(direct, Draw(*trace, g, true)); // the filter did change the curve
    EXPECT_EQ(filterCurrent(), nullptr);      // released after drawing
}

TEST(TraceColumns, NothingIsDrawnWithoutARateOrAView) {
    auto trace = MakeTrace(0.0);
    AddSamples(*trace, 0.0, {1, 2, 3});
    EXPECT_TRUE(Draw(*trace, Plot(0.0, 3.0, 400)).empty());
    trace->m_sampleRate = 1.0;
    EXPECT_TRUE(Draw(*trace, Plot(3.0, 3.0, 400)).empty());
    EXPECT_TRUE(Draw(*trace, Plot(-1.0, std::nan(""), 400)).empty());
    // The same trace with a proper rate and view does draw, so the empty results above come from
    // the rate and the views.
    EXPECT_FALSE(Draw(*trace, Plot(0.0, 3.0, 400)).empty());
}

TEST(TraceColumns, AnEmptyAmplitudeWindowIsDrawnOneCountWide) {
    auto trace = MakeTrace(1.0);
    AddSamples(*trace, 0.0, {7, 8, 6});
    ColumnGeometry g = Plot(0.0, 2.0, 300, 7, 7);
    const std::vector<PenMove> moves = Draw(*trace, g);
    // The window 7 .. 7 has no height to scale by; it must draw exactly like 7 .. 8.
    g.ampMax = 8;
    EXPECT_EQ(moves, Draw(*trace, g));
}

// Random traces of every shape the loader can produce, against the sample-by-sample rule.
TEST(TraceColumns, MatchesTheSampleBySampleRule) {
    // The fixed seed makes a failing round come back under the same number when the same build
    // runs again.
    std::mt19937 rng(12345);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    for (int round = 0; round < 400; ++round) {
        const double rate = std::array<double, 5>{1.0, 20.0, 40.0, 100.0, 0.1}[size_t(pick(5))];
        auto trace = MakeTrace(rate);
        const double T = 1.0 / rate;
        // Near 1.6e9 a double resolves about 2.4e-7 s, so column and gap decisions are tested with
        // the rounding that times of this size bring.
        double t = 1.6e9 + uniform(0, 100);
        const int segments = pick(6);
        for (int s = 0; s < segments; ++s) {
            // A third of the segments have 0 to 4 samples, so empty and single-sample segments
            // occur.
            std::vector<int32_t> samples(size_t(pick(3) == 0 ? pick(5) : pick(3000)));
            const int style = pick(4);
            for (size_t i = 0; i < samples.size(); ++i) {
                // Style 0 covers the whole int32_t range, style 1 is noise within ±2000, and the
                // others are smooth sines.
                if (style == 0)
                    samples[i] = int32_t(rng());
                else if (style == 1)
                    samples[i] = int32_t(pick(4001)) - 2000;
                else
                    samples[i] = int32_t(1500 * std::sin(0.01 * double(i) * (style + 1)));
            }
            AddSamples(*trace, t, samples);
            const int next = pick(5); // contiguous, small gap, big gap, overlap, backwards
            const double n = double(samples.size());
            // The steps count from the end of this segment, n * T after its start. With n * T = 10
            // s, the overlap starts the next one 5 s after this one's start, the last choice 10 s
            // before it.
            t += n * T + std::array<double, 5>{0.0, 0.05 * T, 3 * T, -0.5 * n * T,
                                               -2.0 * n * T}[size_t(next)];
        }
        const double start = 1.6e9 + uniform(-20, 80) * T * 40;
        // The view may miss the data, span less than one interval or be a single column wide, and
        // both amplitude limits may be 0.
        ColumnGeometry g =
            Plot(start, start + uniform(0.1, 3000) * T, 100 + pick(1600), -pick(5000), pick(5000));
        g.clipOff = pick(2) == 0;
        if (pick(4) == 0)
            std::swap(g.y0, g.y1); // a band too small for its rectangle
        const bool invert = pick(3) == 0;
        const int filterIndex = pick(3) == 0 ? pick(kFilterCount) : -1;
        ASSERT_EQ(Draw(*trace, g, invert, filterIndex),
                  ReferenceMoves(*trace, g, invert, filterIndex))
            << "round " << round;
    }
}

} // namespace
