// The column passes of a redraw, one per displayed trace, on one thread or several.
#include "display/scene_columns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "display/display_list.h"
#include "display/parallel_for.h"
#include "display/trace_draw.h"
#include "display/trace_layout.h"
#include "display/trace_samples.h"

namespace {

using testdraw::AddSamples;
using testdraw::MakeTrace;

TEST(ParallelFor, RunsEveryTaskOnceOnAnyNumberOfThreads) {
    for (size_t count : {0, 1, 7, 300}) {
        for (unsigned threads : {0u, 1u, 3u, 64u}) {
            std::vector<std::atomic<int>> runs(count);
            ParallelFor(count, threads, [&](size_t i) { runs[i].fetch_add(1); });
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i].load(), 1) << count << " tasks, " << threads << " threads, " << i;
        }
    }
    EXPECT_GE(AvailableCores(), 1u);
}

struct Scene {
    std::vector<std::unique_ptr<CTrace>> traces;
    CDisplayList display;
    TraceScene scene;
    int n = 0;

    explicit Scene(int32_t samplesPerTrace) {
        for (int c = 0; c < 7; ++c) {
            traces.push_back(MakeTrace(20.0 + 10.0 * c));
            CTrace &trace = *traces.back();
            double t = 100.0 - c;
            for (int k = 0; k < 4; ++k) { // packets with a gap between the second and third
                std::vector<int32_t> v(size_t(samplesPerTrace / 4));
                for (size_t i = 0; i < v.size(); ++i)
                    v[i] = int32_t(3000 * std::sin(0.01 * double(i) * (c + 1))) + 97 * k;
                AddSamples(trace, t, v);
                t += double(v.size()) / trace.m_sampleRate + (k == 1 ? 5.0 : 0.0);
            }
            display.Append(c);
        }
        display.Append(99); // a position whose trace is gone
        scene.traces = traces;
        scene.display = &display;
        scene.view = {110.0, 100.0 + double(samplesPerTrace) / 15.0}; // into every packet
        scene.settings.filterIndex = 8;
        scene.settings.invert = true;
        TraceGeometry geometry;
        int32_t current = -1;
        n = LayoutTraces(traces, display, 1200, 700, 30, &geometry, &current);
    }
};

TEST(SceneColumns, EachPositionGetsTheColumnsOfItsOwnPassOnAnyNumberOfThreads) {
    Scene s(40000);
    ASSERT_EQ(s.n, 8);
    std::vector<TraceColumns> alone;
    for (int p = 0; p < s.n; ++p) {
        const CTrace *trace = DisplayedTrace(s.traces, s.display, p);
        alone.push_back(
            trace ? ScanPlotColumns(*trace, trace->m_plotRect, s.scene.view, s.scene.settings)
                  : TraceColumns{});
    }
    ASSERT_GT(alone[0].columns.size(), 500u);
    EXPECT_TRUE(alone[7].columns.empty());
    EXPECT_GT(alone[7].lo, alone[7].hi); // nothing measured where no trace is
    for (unsigned threads : {1u, 2u, 3u, 8u, 20u}) {
        const std::vector<TraceColumns> columns = ScanSceneColumns(s.scene, s.n, threads);
        ASSERT_EQ(columns.size(), alone.size());
        for (size_t p = 0; p < alone.size(); ++p) {
            EXPECT_EQ(columns[p].columns, alone[p].columns) << threads << " threads, " << p;
            EXPECT_EQ(columns[p].lo, alone[p].lo);
            EXPECT_EQ(columns[p].hi, alone[p].hi);
        }
    }
}

TEST(SceneColumns, ThreadsAreSpentOnlyOnLargeRedraws) {
    EXPECT_EQ(ColumnPassThreads(Scene(4000).scene, 8), 1u);
    // Seven traces, each with enough samples for a thread of its own: as many threads as
    // traces or cores, whichever is fewer.
    Scene large(int32_t(kColumnSamplesPerThread) + 4000);
    EXPECT_EQ(ColumnPassThreads(large.scene, large.n), std::min(AvailableCores(), 7u));
    EXPECT_EQ(ColumnPassThreads(large.scene, 1), 1u);
    // A view that reaches into no packet.
    large.scene.view = {1.0e6, 1.1e6};
    EXPECT_EQ(ColumnPassThreads(large.scene, large.n), 1u);
}

} // namespace
