// Redrawing the trace window: a day of twelve 100 Hz channels (103.7 M samples) in a 1600 x 900
// window, drawn the way the window does it, against bare passes over the same samples measured
// in the same run:
//  - BM_BareColumnMinMax: the smallest and largest sample of every pixel column, with the
//    column boundaries as index ranges and our own vector scan (WidenRange) inside them; the
//    baseline of the redraws and of the scan alone.
//  - BM_BareCascade: the band-pass row's cascade as designed (two first-order and four
//    second-order sections, bench/bare_cascade.h) written out inline, sample by sample; the
//    baseline of the filtered passes.
// A redraw makes one pass over every sample: its columns give the amplitude windows and the
// strokes. Large redraws share the traces among the cores, so every run reports both the CPU
// time of the whole process and the wall time: "Msamples/s" and "cpu_ms" are per CPU second,
// "Msamples/s_wall" and "wall_ms" per second of wall time, "x_bare" and "x_bare_wall" the
// ratios to the baseline's rate (single-threaded, where the two agree), "threads" the threads
// a redraw scanned on. BM_RedrawAutoFiltered also gives "x_plain+filter": its CPU time over that
// of the unfiltered redraw of the same traces plus one bare cascade over their samples.
// Targets: Auto redraw <= 400 ms and x_bare >= 0.5; each filtered pass x_bare >= 0.6; a filtered
// redraw x_plain+filter <= 1.3; one trace redrawn in <= 50 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bare_cascade.h"
#include "display/amplitude.h"
#include "display/display_list.h"
#include "display/sample_pipeline.h"
#include "display/scene_columns.h"
#include "display/trace.h"
#include "display/trace_draw.h"
#include "display/trace_redraw.h"
#include "filters/filter.h"

namespace {

constexpr int kChannels = 12;
constexpr double kRate = 100.0;
constexpr int32_t kPerChannel = 100 * 86400;
constexpr int32_t kSegment = 2000; // samples per packet
constexpr double kBegin = 1.6e9;
constexpr int32_t kWidth = 1600, kHeight = 900;
constexpr int32_t kColumns = kWidth - 100;
constexpr int kFilteredChannels = 4; // the filtered passes run on a third of the day's data
constexpr int kBandPassRow = 8;      // "1.0-5.0 BP"

// CPU time of the whole process (every thread a redraw starts) and wall time.
struct Spent {
    double cpu = 0.0;
    double wall = 0.0;
    Spent operator-(const Spent &o) const { return {cpu - o.cpu, wall - o.wall}; }
};

struct Clock {
    static double seconds(clockid_t clock) {
        timespec ts{};
        clock_gettime(clock, &ts);
        return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
    }
    static Spent now() { return {seconds(CLOCK_PROCESS_CPUTIME_ID), seconds(CLOCK_MONOTONIC)}; }
};

struct Day {
    std::vector<std::unique_ptr<CTrace>> traces;
    CDisplayList all;
    CDisplayList some;

    Day() {
        uint32_t noise = 12345;
        for (int c = 0; c < kChannels; ++c) {
            auto trace = std::make_unique<CTrace>("STA" + std::to_string(c), "HHZ", "00", kRate);
            for (int32_t first = 0; first < kPerChannel; first += kSegment) {
                const int32_t count = std::min(kSegment, kPerChannel - first);
                auto segment = std::make_unique<CTraceSegment>();
                segment->m_begin = kBegin + first / kRate;
                segment->m_end = kBegin + (first + count - 1) / kRate;
                segment->m_count = count;
                segment->m_samples = trace->Arena().Allocate(size_t(count));
                for (int32_t i = 0; i < count; ++i) {
                    noise = noise * 1664525u + 1013904223u;
                    const double t = double(first + i);
                    segment->m_samples[i] =
                        int32_t(4000.0 * std::sin(t * 7e-5 * (c + 1)) + int32_t(noise >> 22) - 512);
                }
                trace->m_segments.push_back(std::move(segment));
            }
            traces.push_back(std::move(trace));
            all.Append(c);
            if (c < kFilteredChannels)
                some.Append(c);
        }
    }

    TraceScene Scene(const CDisplayList &display, AmplitudeMode mode, int filterIndex) const {
        TraceScene scene;
        scene.traces = traces;
        scene.display = &display;
        scene.view = {kBegin, kBegin + (kPerChannel - 1) / kRate};
        scene.settings.ampMode = mode;
        scene.settings.filterIndex = filterIndex;
        scene.axisHeight = TraceAxisHeight();
        return scene;
    }
};

const Day &day() {
    static const Day data;
    return data;
}

// Samples per CPU second and per wall second of the baselines, this run.
Spent g_bareMinMax;
Spent g_bareCascade;
// CPU seconds per sample of the unfiltered Auto redraw of the filtered benches' traces.
double g_plainSome = 0.0;

Spent Rates(double samplesPerRun, int64_t runs, Spent spent) {
    const double samples = samplesPerRun * double(runs);
    return {samples / spent.cpu, samples / spent.wall};
}

Spent Report(benchmark::State &state, double samplesPerRun, int64_t runs, Spent spent,
             Spent baseline) {
    const Spent rate = Rates(samplesPerRun, runs, spent);
    state.counters["Msamples/s"] = rate.cpu / 1e6;
    state.counters["Msamples/s_wall"] = rate.wall / 1e6;
    state.counters["cpu_ms"] = 1e3 * spent.cpu / double(runs);
    state.counters["wall_ms"] = 1e3 * spent.wall / double(runs);
    if (baseline.cpu > 0.0) {
        state.counters["x_bare"] = rate.cpu / baseline.cpu;
        state.counters["x_bare_wall"] = rate.wall / baseline.wall;
    }
    return rate;
}

// Per-column minimum and maximum over the traces' segments, columns cut by integer arithmetic,
// each column's samples scanned by our vector scan.
int64_t BareMinMax(const CTrace &trace) {
    int64_t checksum = 0;
    int64_t index = 0; // sample index within the trace
    int32_t column = 0;
    auto boundary = [](int32_t c) { return (int64_t(c) * kPerChannel + kColumns - 1) / kColumns; };
    int64_t next = boundary(1);
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (const auto &segment : trace.m_segments) {
        const int32_t *p = segment->m_samples;
        int64_t i = 0;
        while (i < segment->m_count) {
            const int64_t end = std::min<int64_t>(segment->m_count, next - index);
            WidenRange(p + i, size_t(end - i), lo, hi);
            i = end;
            if (index + i == next) {
                checksum += hi - lo;
                lo = INT32_MAX;
                hi = INT32_MIN;
                next = boundary(++column + 1);
            }
        }
        index += segment->m_count;
    }
    return checksum + hi - lo;
}

void BM_BareColumnMinMax(benchmark::State &state) {
    const Day &d = day();
    int64_t runs = 0;
    ClearUpperVectorState(); // the same clean start the drawing passes make
    const Spent start = Clock::now();
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto &trace : d.traces)
            sum += BareMinMax(*trace);
        benchmark::DoNotOptimize(sum);
        ++runs;
    }
    g_bareMinMax = Report(state, double(kChannels) * kPerChannel, runs, Clock::now() - start, {});
}

void BM_BareCascade(benchmark::State &state) {
    const Day &d = day();
    FilterHandlePtr h(filterDesign(1.0, 5, 5.0, 5, float(1.0 / kRate)));
    const FILTER_DESIGN &f = *h->design;
    if (!bare::FitsBandPass(f)) {
        state.SkipWithError("the band-pass design is not the cascade written out");
        return;
    }
    int64_t runs = 0;
    ClearUpperVectorState();
    const Spent start = Clock::now();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int c = 0; c < kFilteredChannels; ++c) {
            // The state runs on across the segments, as the display's filter does.
            bare::BandPass cascade(f);
            for (const auto &segment : d.traces[size_t(c)]->m_segments)
                cascade.Run(segment->m_samples, size_t(segment->m_count),
                            [&](float y) { sum += TruncateSample(y); });
        }
        benchmark::DoNotOptimize(sum);
        ++runs;
    }
    g_bareCascade =
        Report(state, double(kFilteredChannels) * kPerChannel, runs, Clock::now() - start, {});
}

// A full redraw: layout, the column pass of every trace, amplitude step, labels, axis and every
// trace drawn. Returns the rates.
Spent RunRedraw(benchmark::State &state, const CDisplayList &display, AmplitudeMode mode,
                int filterIndex, int channels, Spent baseline) {
    const TraceScene scene = day().Scene(display, mode, filterIndex);
    TraceGeometry geometry;
    TraceBitmaps bitmaps;
    int32_t current = -1;
    int64_t runs = 0;
    const Spent start = Clock::now();
    for (auto _ : state) {
        Redraw(scene, kWidth, kHeight, &geometry, &current, &bitmaps);
        benchmark::DoNotOptimize(bitmaps.plot.GetImage().constBits());
        ++runs;
    }
    const Spent rate =
        Report(state, double(channels) * kPerChannel, runs, Clock::now() - start, baseline);
    state.counters["threads"] = ColumnPassThreads(scene, display.GetCount());
    return rate;
}

// Auto: one pass over every sample gives the windows and the strokes.
void BM_RedrawAuto(benchmark::State &state) {
    RunRedraw(state, day().all, AmplitudeMode::Auto, -1, kChannels, g_bareMinMax);
}

// Fixed: the same pass, its ranges unused.
void BM_RedrawFixed(benchmark::State &state) {
    RunRedraw(state, day().all, AmplitudeMode::Fixed, -1, kChannels, g_bareMinMax);
}

// The ranges alone, measured by ScanRange (the scanning form of the amplitude step).
void RunScan(benchmark::State &state, const CDisplayList &display, int filterIndex, int channels,
             Spent baseline) {
    const TraceScene scene = day().Scene(display, AmplitudeMode::Auto, filterIndex);
    int64_t runs = 0;
    const Spent start = Clock::now();
    for (auto _ : state) {
        ApplyScaling(scene.traces, display, scene.view, scene.settings);
        ++runs;
    }
    Report(state, double(channels) * kPerChannel, runs, Clock::now() - start, baseline);
}

void BM_ScanAuto(benchmark::State &state) {
    RunScan(state, day().all, -1, kChannels, g_bareMinMax);
}

void BM_ScanFiltered(benchmark::State &state) {
    RunScan(state, day().some, kBandPassRow, kFilteredChannels, g_bareCascade);
}

// The unfiltered Auto redraw of the traces the filtered benches draw.
void BM_RedrawAutoUnfilteredSome(benchmark::State &state) {
    const Spent rate =
        RunRedraw(state, day().some, AmplitudeMode::Auto, -1, kFilteredChannels, g_bareMinMax);
    g_plainSome = 1.0 / rate.cpu;
}

void BM_RedrawFixedFiltered(benchmark::State &state) {
    RunRedraw(state, day().some, AmplitudeMode::Fixed, kBandPassRow, kFilteredChannels,
              g_bareCascade);
}

// The filter runs once per sample, in the one pass that scales and draws.
void BM_RedrawAutoFiltered(benchmark::State &state) {
    const Spent rate = RunRedraw(state, day().some, AmplitudeMode::Auto, kBandPassRow,
                                 kFilteredChannels, g_bareCascade);
    if (g_plainSome > 0.0 && g_bareCascade.cpu > 0.0)
        state.counters["x_plain+filter"] =
            (1.0 / rate.cpu) / (g_plainSome + 1.0 / g_bareCascade.cpu);
}

// One trace after a vertical zoom: 8.64 M samples into the existing plot bitmap.
void BM_RedrawTrace(benchmark::State &state) {
    const TraceScene scene = day().Scene(day().all, AmplitudeMode::Fixed, -1);
    TraceGeometry geometry;
    TraceBitmaps bitmaps;
    int32_t current = -1;
    Redraw(scene, kWidth, kHeight, &geometry, &current, &bitmaps);
    int64_t runs = 0;
    const Spent start = Clock::now();
    for (auto _ : state) {
        RedrawTrace(scene, 5, kHeight, &bitmaps.plot);
        ++runs;
    }
    Report(state, double(kPerChannel), runs, Clock::now() - start, {});
}

} // namespace

BENCHMARK(BM_BareColumnMinMax)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RedrawAuto)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanAuto)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RedrawFixed)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RedrawTrace)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareCascade)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanFiltered)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RedrawAutoUnfilteredSome)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RedrawFixedFiltered)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RedrawAutoFiltered)->Unit(benchmark::kMillisecond)->MinTime(2.0);
