// Redrawing the trace window: a day of twelve 100 Hz channels (103.7 M samples) in a 1600 x 900
// window, drawn the way the window does it, against bare passes over the same samples measured
// in the same run:
//  - BM_BareColumnMinMax: the smallest and largest sample of every pixel column, with the
//    column boundaries as index ranges and a plain scalar loop; the baseline of the Auto redraw
//    (scan and draw, two passes) and of its two passes alone.
//  - BM_BareCascade: the band-pass row's six sections inline, sample by sample; the baseline of
//    each filtered pass (the filter runs through filterSample in both passes).
// Rates are samples per second of thread CPU time (the machines are shared); "x_bare" is the
// ratio to the baseline, "ms" the CPU time of one redraw. Targets: Auto redraw <= 400 ms and
// x_bare >= 0.5; each filtered pass x_bare >= 0.6; one trace redrawn in <= 50 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "display/amplitude.h"
#include "display/display_list.h"
#include "display/sample_pipeline.h"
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

struct Clock {
    static double now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
    }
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

double g_bareMinMax = 0.0; // samples per second, this run
double g_bareCascade = 0.0;

void Report(benchmark::State &state, double samplesPerRun, int64_t runs, double spent,
            double baseline) {
    const double rate = samplesPerRun * double(runs) / spent;
    state.counters["Msamples/s"] = rate / 1e6;
    state.counters["ms"] = 1e3 * spent / double(runs);
    if (baseline > 0.0)
        state.counters["x_bare"] = rate / baseline;
}

// Per-column minimum and maximum over the traces' segments, columns cut by integer arithmetic.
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
            for (; i < end; ++i) {
                lo = std::min(lo, p[i]);
                hi = std::max(hi, p[i]);
            }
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
    const double start = Clock::now();
    ClearUpperVectorState(); // the same clean start the drawing passes make
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto &trace : d.traces)
            sum += BareMinMax(*trace);
        benchmark::DoNotOptimize(sum);
        ++runs;
    }
    const double spent = Clock::now() - start;
    g_bareMinMax = double(kChannels) * kPerChannel * double(runs) / spent;
    Report(state, double(kChannels) * kPerChannel, runs, spent, 0.0);
}

void BM_BareCascade(benchmark::State &state) {
    const Day &d = day();
    FilterHandlePtr h(filterDesign(1.0, 5, 5.0, 5, 1.0 / kRate));
    const FILTER_DESIGN &f = *h->design;
    int64_t runs = 0;
    ClearUpperVectorState();
    const double start = Clock::now();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int c = 0; c < kFilteredChannels; ++c) {
            double x1[6] = {}, x2[6] = {}, y1[6] = {}, y2[6] = {};
            for (const auto &segment : d.traces[size_t(c)]->m_segments) {
                for (int32_t i = 0; i < segment->m_count; ++i) {
                    double x = float(segment->m_samples[i]);
                    for (int k = 0; k < 6; ++k) {
                        const double y = f.b0[k] * x + f.b1[k] * x1[k] + f.b2[k] * x2[k] +
                                         f.a1[k] * y1[k] + f.a2[k] * y2[k];
                        x2[k] = x1[k];
                        x1[k] = x;
                        y2[k] = y1[k];
                        y1[k] = y;
                        x = y;
                    }
                    sum += int32_t(float(x));
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        ++runs;
    }
    const double spent = Clock::now() - start;
    g_bareCascade = double(kFilteredChannels) * kPerChannel * double(runs) / spent;
    Report(state, double(kFilteredChannels) * kPerChannel, runs, spent, 0.0);
}

// A full redraw: amplitude step, layout, labels, axis and every trace.
void RunRedraw(benchmark::State &state, const CDisplayList &display, AmplitudeMode mode,
               int filterIndex, int channels, double baseline) {
    const TraceScene scene = day().Scene(display, mode, filterIndex);
    TraceGeometry geometry;
    TraceBitmaps bitmaps;
    int32_t current = -1;
    int64_t runs = 0;
    const double start = Clock::now();
    for (auto _ : state) {
        Redraw(scene, kWidth, kHeight, &geometry, &current, &bitmaps);
        benchmark::DoNotOptimize(bitmaps.plot.GetImage().constBits());
        ++runs;
    }
    Report(state, double(channels) * kPerChannel, runs, Clock::now() - start, baseline);
}

// Auto: scan and draw, two passes over every sample.
void BM_RedrawAuto(benchmark::State &state) {
    RunRedraw(state, day().all, AmplitudeMode::Auto, -1, kChannels, g_bareMinMax);
}

// Fixed: the draw pass alone.
void BM_RedrawFixed(benchmark::State &state) {
    RunRedraw(state, day().all, AmplitudeMode::Fixed, -1, kChannels, g_bareMinMax);
}

// The scan pass alone.
void RunScan(benchmark::State &state, const CDisplayList &display, int filterIndex, int channels,
             double baseline) {
    const TraceScene scene = day().Scene(display, AmplitudeMode::Auto, filterIndex);
    int64_t runs = 0;
    const double start = Clock::now();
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

void BM_RedrawFixedFiltered(benchmark::State &state) {
    RunRedraw(state, day().some, AmplitudeMode::Fixed, kBandPassRow, kFilteredChannels,
              g_bareCascade);
}

// Both filtered passes; x_bare counts each sample twice, once per pass.
void BM_RedrawAutoFiltered(benchmark::State &state) {
    RunRedraw(state, day().some, AmplitudeMode::Auto, kBandPassRow, 2 * kFilteredChannels,
              g_bareCascade);
}

// One trace after a vertical zoom: 8.64 M samples into the existing plot bitmap.
void BM_RedrawTrace(benchmark::State &state) {
    const TraceScene scene = day().Scene(day().all, AmplitudeMode::Fixed, -1);
    TraceGeometry geometry;
    TraceBitmaps bitmaps;
    int32_t current = -1;
    Redraw(scene, kWidth, kHeight, &geometry, &current, &bitmaps);
    int64_t runs = 0;
    const double start = Clock::now();
    for (auto _ : state) {
        RedrawTrace(scene, 5, kHeight, &bitmaps.plot);
        ++runs;
    }
    Report(state, double(kPerChannel), runs, Clock::now() - start, 0.0);
}

} // namespace

BENCHMARK(BM_BareColumnMinMax)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RedrawAuto)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanAuto)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RedrawFixed)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RedrawTrace)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareCascade)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ScanFiltered)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RedrawFixedFiltered)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RedrawAutoFiltered)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv); // fonts for the labels and the axis
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
