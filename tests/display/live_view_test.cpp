#include "display/live_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "display/trace_columns.h"

namespace {

constexpr double kGrid = 1.0 / 1048576.0; // 2^-20 s

bool OnGrid(double t, double step) {
    const double n = t / step;
    return n == std::floor(n);
}

ColumnMapper Mapper(TimeWindow view, int32_t columns) {
    ColumnGeometry g;
    g.x0 = 100;
    g.x1 = 100 + columns;
    g.viewBegin = view.begin;
    g.viewEnd = view.end;
    return ColumnMapper(g);
}

TEST(LiveView, ColumnSecondsAreWholeStepsOfTheGrid) {
    struct Case {
        double width;
        int32_t columns;
        double expected;
    };
    const Case cases[] = {
        {3600.0, 1499, std::round(3600.0 / 1499 / kGrid) * kGrid},
        {1.0, 4, 0.25},
        {1e-9, 1000, kGrid}, // never below one step
        {0.0, 10, kGrid},
        {-5.0, 10, kGrid},
        {NAN, 10, kGrid},
        {60.0, 0, 60.0}, // no columns counts as one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const double d = ColumnSeconds(c.width, c.columns);
        EXPECT_EQ(d, c.expected);
        EXPECT_TRUE(OnGrid(d, kGrid));
    }
}

TEST(LiveView, FollowingViewEndsOnTheFirstColumnEdgeAtOrAfterTheNewestSample) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> epoch(1.2e9, 2.1e9);
    for (int32_t columns : {1499, 599, 1000, 37}) {
        for (double width : {3600.0, 600.0, 86400.0, 1.7}) {
            const double d = ColumnSeconds(width, columns);
            for (int i = 0; i < 200; ++i) {
                double newest = epoch(random);
                if (i % 4 == 0) // exactly on an edge: the view ends there
                    newest = std::floor(newest / d) * d;
                const TimeWindow v = FollowingView(newest, width, columns);
                ASSERT_GE(v.end, newest);
                ASSERT_LT(v.end - d, newest);
                ASSERT_TRUE(OnGrid(v.end, d));
                ASSERT_EQ(v.end - v.begin, double(columns) * d);
                ASSERT_EQ(ScrollColumns(v, v, columns), 0);
            }
        }
    }
    EXPECT_EQ(FollowingView(NAN, 60.0, 10), TimeWindow{});
    EXPECT_EQ(FollowingView(INFINITY, 60.0, 10), TimeWindow{});
}

TEST(LiveView, ScrollColumnsCountsWholeForwardMovesOnly) {
    const int32_t n = 1499;
    const TimeWindow from = FollowingView(1.7e9 + 0.123, 3600.0, n);
    const double d = (from.end - from.begin) / n;
    auto moved = [&](double columns, double stretch = 0.0) {
        return TimeWindow{from.begin + columns * d, from.end + columns * d + stretch};
    };
    EXPECT_EQ(ScrollColumns(from, moved(1), n), 1);
    EXPECT_EQ(ScrollColumns(from, moved(700), n), 700);
    EXPECT_EQ(ScrollColumns(from, moved(5000), n), 5000); // past the whole view still counts
    EXPECT_EQ(ScrollColumns(from, moved(-1), n), -1);     // backwards
    EXPECT_EQ(ScrollColumns(from, moved(0.5), n), -1);    // half a column
    EXPECT_EQ(ScrollColumns(from, moved(1, d), n), -1);   // another span
    EXPECT_EQ(ScrollColumns(from, moved(1), n + 1), -1);  // another column count
    EXPECT_EQ(ScrollColumns(from, moved(1), 0), -1);
    // Before 2004: doubles are no longer all on the grid the argument needs.
    const TimeWindow old = FollowingView(1.0e9, 3600.0, n);
    EXPECT_EQ(ScrollColumns(old, {old.begin + d, old.end + d}, n), -1);
    // A column time off the grid.
    const TimeWindow odd{1.7e9, 1.7e9 + 3600.0};
    EXPECT_EQ(ScrollColumns(odd, {odd.begin + 3600.0 / 1499, odd.end + 3600.0 / 1499}, n), -1);
}

// The column of every sample computed from the old view and from the view k columns on differs
// by exactly k, samples on column edges included.
TEST(LiveView, ASampleLandsInTheSameColumnFromTheOldAndTheNewView) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> epoch(1.1e9, 2.1e9);
    std::uniform_int_distribution<int32_t> shift(1, 900);
    int edges = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int32_t n = trial % 2 ? 1499 : 1000;
        const double width = trial % 3 ? 3600.0 : 600.0;
        const TimeWindow from = FollowingView(epoch(random), width, n);
        const double d = (from.end - from.begin) / n;
        const int32_t k = shift(random);
        const TimeWindow to{from.begin + k * d, from.end + k * d};
        ASSERT_EQ(ScrollColumns(from, to, n), k);
        const ColumnMapper a = Mapper(from, n), b = Mapper(to, n);
        // Column edges (where truncation decides) and the samples of a 100 Hz stream whose
        // first sample sits a fraction of a second off them.
        for (int32_t j = k; j < n; ++j) {
            const double edge = from.begin + (j + 0.5) * d;
            for (double t : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, 3e9)}) {
                ASSERT_EQ(a.ColumnOf(t) - k, b.ColumnOf(t)) << std::fixed << t;
                edges += t == edge && a.ColumnOf(t) == 100 + j + 1;
            }
        }
        const double s = to.begin + 0.0123456;
        for (int32_t i = 0; SampleTime(i, 0.01, s) <= from.end; i += i < 2000 ? 1 : 89) {
            const double t = SampleTime(i, 0.01, s);
            ASSERT_EQ(a.ColumnOf(t) - k, b.ColumnOf(t)) << std::fixed << t;
        }
    }
    // The edges were exact: each opened the next column.
    EXPECT_GT(edges, 100000);
}

} // namespace
