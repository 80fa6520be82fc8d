// One step of live data in the trace window: twelve 100 Hz channels arriving in packets of one
// second, an hour's view in a 1600 x 900 window, the view moved one column on (2.4 s) with
// 2.25 s of new samples in every trace:
//  - BM_FullRedraw: the full Auto Redraw of the view after the step (layout, one pass over the
//    4.3 M samples in view, windows, labels, axis, every trace), the baseline;
//  - BM_ScrollStep: ScrollRedraw of the same step from the picture before it.
// Each iteration starts from the same picture and the same traces (restored outside the
// timing), so every step is the same. Both report the CPU time of the whole process and the
// wall time per step ("cpu_ms", "wall_ms"); the step also reports its share of the redraw's
// ("x_redraw", "x_redraw_wall"). Target: a step takes at most a tenth of the redraw's time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "display/display_list.h"
#include "display/live_view.h"
#include "display/trace.h"
#include "display/trace_draw.h"
#include "display/trace_redraw.h"
#include "display/trace_scroll.h"

namespace {

constexpr int kChannels = 12;
constexpr double kRate = 100.0;
constexpr int32_t kPacket = 100; // samples: one second
constexpr double kSpan = 3600.0;
constexpr int32_t kWidth = 1600, kHeight = 900;
constexpr int32_t kColumns = kWidth - 1 - 100;
constexpr int32_t kStepSamples[] = {100, 100, 25}; // 2.25 s
constexpr double kFirstNewest = 1.7e9 + 0.37;

struct Spent {
    double cpu = 0.0;
    double wall = 0.0;
    Spent operator-(const Spent &o) const { return {cpu - o.cpu, wall - o.wall}; }
    Spent &operator+=(const Spent &o) {
        cpu += o.cpu;
        wall += o.wall;
        return *this;
    }
};

double Seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
}

Spent Now() {
    return {Seconds(CLOCK_PROCESS_CPUTIME_ID), Seconds(CLOCK_MONOTONIC)};
}

int32_t Sample(int c, double t, uint32_t &noise) {
    noise = noise * 1664525u + 1013904223u;
    return int32_t(4000.0 * std::sin(t * 7e-3 * (c + 1)) + int32_t(noise >> 22) - 512);
}

// The traces up to the picture before the step, and the step's packets kept aside.
struct Live {
    std::vector<std::unique_ptr<CTrace>> traces;
    std::vector<std::vector<int32_t>> stepSamples; // per trace, the step's packets end to end
    CDisplayList display;
    TraceScene scene;
    TimeWindow before, after;
    std::vector<double> dirtyFrom;
    double next = 0.0; // the first sample of the step

    Live() {
        before = FollowingView(kFirstNewest, kSpan, kColumns);
        const double d = ColumnSeconds(kSpan, kColumns);
        after = {before.begin + d, before.end + d};
        // The samples are due up to a little before the view's end, from a minute before it.
        const double first = before.begin - 60.0;
        const int32_t packets = int32_t((before.end - 0.5 * d - first) / (kPacket / kRate));
        next = first + packets * (kPacket / kRate);
        uint32_t noise = 12345;
        for (int c = 0; c < kChannels; ++c) {
            auto trace = std::make_unique<CTrace>("STA" + std::to_string(c), "HHZ", "00", kRate);
            for (int32_t p = 0; p < packets; ++p)
                Append(*trace, first + p * (kPacket / kRate), kPacket, c, noise);
            std::vector<int32_t> step;
            for (int32_t i = 0; i < 225; ++i)
                step.push_back(Sample(c, next + i / kRate, noise));
            stepSamples.push_back(std::move(step));
            traces.push_back(std::move(trace));
            display.Append(c);
        }
        dirtyFrom.assign(kChannels, next);
        scene.traces = traces;
        scene.display = &display;
        scene.view = before;
        scene.settings.ampMode = AmplitudeMode::Auto;
        scene.axisHeight = TraceAxisHeight();
    }

    static void Append(CTrace &trace, double begin, int32_t count, int c, uint32_t &noise) {
        auto segment = std::make_unique<CTraceSegment>();
        segment->m_begin = begin;
        segment->m_end = begin + (count - 1) / kRate;
        segment->m_count = count;
        segment->m_samples = trace.Arena().Allocate(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            segment->m_samples[i] = Sample(c, begin + i / kRate, noise);
        trace.m_segments.push_back(std::move(segment));
    }

    // The step's packets arrive (their samples stay in stepSamples) and the view moves on.
    void Step() {
        for (size_t c = 0; c < traces.size(); ++c) {
            int32_t offset = 0;
            for (int32_t count : kStepSamples) {
                auto segment = std::make_unique<CTraceSegment>();
                segment->m_begin = next + offset / kRate;
                segment->m_end = segment->m_begin + (count - 1) / kRate;
                segment->m_count = count;
                segment->m_samples = stepSamples[c].data() + offset;
                traces[c]->m_segments.push_back(std::move(segment));
                offset += count;
            }
        }
        scene.view = after;
    }

    void Unstep() {
        for (auto &trace : traces)
            trace->m_segments.resize(trace->m_segments.size() - std::size(kStepSamples));
        scene.view = before;
    }
};

Live &live() {
    static Live data;
    return data;
}

Spent g_redraw; // per step, this run

// The figures per step; with the redraw's beside them when baseline is set.
Spent Report(benchmark::State &state, Spent spent, int64_t runs, bool baseline) {
    const Spent per{spent.cpu / double(runs), spent.wall / double(runs)};
    state.counters["cpu_ms"] = 1e3 * per.cpu;
    state.counters["wall_ms"] = 1e3 * per.wall;
    if (baseline && g_redraw.wall > 0.0) {
        state.counters["x_redraw"] = per.cpu / g_redraw.cpu;
        state.counters["x_redraw_wall"] = per.wall / g_redraw.wall;
    }
    return per;
}

void BM_FullRedraw(benchmark::State &state) {
    Live &l = live();
    l.Step();
    TraceGeometry geometry;
    TraceBitmaps bitmaps;
    int32_t current = -1;
    Spent spent;
    int64_t runs = 0;
    for (auto _ : state) {
        const Spent start = Now();
        Redraw(l.scene, kWidth, kHeight, &geometry, &current, &bitmaps);
        const Spent took = Now() - start;
        state.SetIterationTime(took.wall);
        spent += took;
        ++runs;
    }
    l.Unstep();
    g_redraw = Report(state, spent, runs, false);
}

void BM_ScrollStep(benchmark::State &state) {
    Live &l = live();
    TraceGeometry geometry;
    TraceBitmaps bitmaps;
    ScrollCache cache;
    int32_t current = -1;
    Redraw(l.scene, kWidth, kHeight, &geometry, &current, &bitmaps, &cache);
    const ScrollCache saved = cache;
    const QImage picture = bitmaps.plot.GetImage().copy();
    l.scene.settings.ampMode = AmplitudeMode::Fixed; // the step keeps the picture's windows
    Spent spent;
    int64_t runs = 0;
    for (auto _ : state) {
        cache = saved;
        QImage &plot = bitmaps.plot.GetImage();
        std::memcpy(plot.bits(), picture.constBits(), size_t(picture.sizeInBytes()));
        l.Step();
        const Spent start = Now();
        const bool scrolled = ScrollRedraw(l.scene, kHeight, l.dirtyFrom, &bitmaps, &cache);
        const Spent took = Now() - start;
        l.Unstep();
        if (!scrolled) {
            state.SkipWithError("the step was not scrolled");
            break;
        }
        state.SetIterationTime(took.wall);
        spent += took;
        ++runs;
    }
    l.scene.settings.ampMode = AmplitudeMode::Auto;
    if (runs > 0)
        Report(state, spent, runs, true);
}

} // namespace

BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
