#include "display/sample_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

#include "display/amplitude.h"
#include "display/trace_columns.h"
#include "display/trace_samples.h"

namespace {

using testdraw::AddSamples;
using testdraw::MakeTrace;
using testdraw::MoveRecorder;
using testdraw::PenMove;

std::vector<int32_t> Wave(size_t n, double a, double b, int32_t offset) {
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = int32_t(3000.0 * std::sin(a * double(i)) + 700.0 * std::sin(b * double(i))) + offset;
    return v;
}

// One pass over samples, with its inversion and filter row for sample interval T.
struct Pass {
    bool invert;
    int32_t row;
    double T;
    std::vector<int32_t> samples;
};

// Advances a pass by one step from position at: the first sample through Process, later ones in
// runs of run samples through Widen. Appends what the step gives (the value, or the run's
// extremes) to out; returns false when the pass is done.
bool Step(SampleProcessor &proc, const Pass &p, size_t &at, size_t run, std::vector<int32_t> &out) {
    if (at >= p.samples.size())
        return false;
    if (at == 0) {
        out.push_back(proc.Process(p.samples[at++]));
        return true;
    }
    const size_t n = std::min(run, p.samples.size() - at);
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    proc.Widen(p.samples.data() + at, int32_t(n), lo, hi);
    out.push_back(lo);
    out.push_back(hi);
    at += n;
    return true;
}

std::vector<int32_t> RunAlone(const Pass &p) {
    SampleProcessor proc(p.invert, p.row, p.T);
    std::vector<int32_t> out;
    size_t at = 0;
    for (size_t run = 1; Step(proc, p, at, run % 9 + 1, out); ++run) {
    }
    return out;
}

// Two passes with different filters, advanced in turn on one thread, each give what they give
// alone: neither sees the other's filter or state.
TEST(SamplePipeline, InterleavedPassesKeepTheirOwnFilters) {
    const Pass a{false, 8, 1.0 / 40.0, Wave(900, 0.3, 0.05, 500)};
    const Pass b{true, 2, 1.0 / 100.0, Wave(700, 0.02, 1.7, -200)};
    const std::vector<int32_t> aloneA = RunAlone(a), aloneB = RunAlone(b);

    SampleProcessor procA(a.invert, a.row, a.T);
    SampleProcessor procB(b.invert, b.row, b.T);
    std::vector<int32_t> gotA, gotB;
    size_t atA = 0, atB = 0;
    for (size_t run = 1;; ++run) {
        const bool moreA = Step(procA, a, atA, run % 9 + 1, gotA);
        const bool moreB = Step(procB, b, atB, run % 9 + 1, gotB);
        if (!moreA && !moreB)
            break;
    }
    EXPECT_EQ(gotA, aloneA);
    EXPECT_EQ(gotB, aloneB);
    // The filters did act: without them the values differ.
    EXPECT_NE(aloneA, RunAlone({a.invert, -1, a.T, a.samples}));
}

// A trace drawn on one thread while another is scaled on a second, each many times over, with
// different filters: every drawing and every range equals the one made alone.
TEST(SamplePipeline, PassesOnTwoThreadsAtOnceKeepTheirOwnFilters) {
    auto drawn = MakeTrace(40.0);
    AddSamples(*drawn, 0.0, Wave(20000, 0.3, 0.011, 500));
    AddSamples(*drawn, 501.0, Wave(8000, 0.07, 0.9, -300));
    ColumnGeometry g;
    g.x0 = 100;
    g.x1 = 1100;
    g.y0 = 11;
    g.y1 = 410;
    g.height = 500;
    g.axisHeight = 10;
    g.ampMin = -4000;
    g.ampMax = 4000;
    g.viewBegin = 2.0;
    g.viewEnd = 690.0;

    auto scanned = MakeTrace(100.0);
    AddSamples(*scanned, 0.0, Wave(30000, 0.02, 1.3, 1000));
    const TimeWindow view{1.0, 290.0};
    DisplaySettings settings;
    settings.invert = true;
    settings.filterIndex = 3;

    auto draw = [&] {
        MoveRecorder recorder;
        DrawTraceColumns(*drawn, g, false, 9, recorder);
        return recorder.moves;
    };
    const std::vector<PenMove> drawnAlone = draw();
    const AmplitudeRange scannedAlone = ScanRange(*scanned, view, settings);

    constexpr int kRounds = 20;
    std::vector<std::vector<PenMove>> drawings(kRounds);
    std::vector<AmplitudeRange> ranges(kRounds);
    std::latch go(2);
    std::thread drawer([&] {
        go.arrive_and_wait();
        for (auto &moves : drawings)
            moves = draw();
    });
    std::thread scanner([&] {
        go.arrive_and_wait();
        for (auto &range : ranges)
            range = ScanRange(*scanned, view, settings);
    });
    drawer.join();
    scanner.join();
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(drawings[i], drawnAlone) << i;
        EXPECT_EQ(ranges[i].min, scannedAlone.min) << i;
        EXPECT_EQ(ranges[i].max, scannedAlone.max) << i;
    }
}

} // namespace
