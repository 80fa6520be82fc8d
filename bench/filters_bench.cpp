// Filtering as the display does it: integer samples converted to float, one filterSample call
// each on the current filter, truncated back to integers. The bare cascade runs six second-order
// sections inline with the band-pass row's coefficients and its state in locals: the baseline the
// targets are stated against. Every run reports samples per second of CPU time and its ratio to
// the baseline measured in the same run ("x_bare").
#include "filters/filter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

namespace {

constexpr double kInterval = 0.01; // 100 samples per second
constexpr int kBandPassRow = 8;    // "1.0-5.0 BP"
constexpr int kLowPassRow = 3;     // "1.0 LP"

const std::vector<std::int32_t> &samples() {
    static const std::vector<std::int32_t> data = [] {
        std::vector<std::int32_t> v(1 << 16);
        for (size_t n = 0; n < v.size(); ++n)
            v[n] = static_cast<std::int32_t>(20000.0 * std::sin(0.013 * n) +
                                             3000.0 * std::sin(0.9 * n) + (n * 2654435761u) % 97);
        return v;
    }();
    return data;
}

double g_bareRate = 0.0; // samples per second of the bare cascade, this run

// Thread CPU time, as Google Benchmark's own rates use: the machines are shared, and wall time
// would charge other processes' turns to the filter.
struct Clock {
    using duration = std::chrono::nanoseconds;
    static duration now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }
};

void report(benchmark::State &state, std::int64_t total, Clock::duration spent) {
    state.SetItemsProcessed(total);
    const double rate = total / std::chrono::duration<double>(spent).count();
    state.counters["Msamples/s"] = rate / 1e6;
    if (g_bareRate > 0.0)
        state.counters["x_bare"] = rate / g_bareRate;
}

void BM_BareCascade(benchmark::State &state) {
    FilterHandlePtr h(filterDesign(1.0, 5, 5.0, 5, kInterval));
    const FILTER_DESIGN &d = *h->design;
    double b0[6], b1[6], b2[6], a1[6], a2[6];
    for (int k = 0; k < 6; ++k) {
        b0[k] = d.b0[k];
        b1[k] = d.b1[k];
        b2[k] = d.b2[k];
        a1[k] = d.a1[k];
        a2[k] = d.a2[k];
    }
    const auto &in = samples();
    std::int64_t total = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        double x1[6] = {}, x2[6] = {}, y1[6] = {}, y2[6] = {};
        std::int64_t sum = 0;
        for (std::int32_t s : in) {
            double x = static_cast<float>(s);
            for (int k = 0; k < 6; ++k) {
                const double y =
                    b0[k] * x + b1[k] * x1[k] + b2[k] * x2[k] + a1[k] * y1[k] + a2[k] * y2[k];
                x2[k] = x1[k];
                x1[k] = x;
                y2[k] = y1[k];
                y1[k] = y;
                x = y;
            }
            sum += static_cast<std::int32_t>(static_cast<float>(x));
        }
        benchmark::DoNotOptimize(sum);
        total += static_cast<std::int64_t>(in.size());
    }
    const auto spent = Clock::now() - start;
    g_bareRate = total / std::chrono::duration<double>(spent).count();
    report(state, total, spent);
}

void BM_FilterSample(benchmark::State &state) {
    const auto &in = samples();
    filterSelect(kInterval, static_cast<int>(state.range(0)));
    std::int64_t total = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        std::int64_t sum = 0;
        float first = static_cast<float>(in[0]);
        filterStart(&first);
        for (std::int32_t s : in) {
            float v = static_cast<float>(s);
            filterSample(&v);
            sum += static_cast<std::int32_t>(v);
        }
        benchmark::DoNotOptimize(sum);
        total += static_cast<std::int64_t>(in.size());
    }
    const auto spent = Clock::now() - start;
    filterRelease();
    report(state, total, spent);
    state.SetLabel(kFilterTable[state.range(0)].name);
}

// One full display pass over a short trace: select, start, filter, release.
void BM_FilterPassWithDesign(benchmark::State &state) {
    const auto &in = samples();
    const size_t count = static_cast<size_t>(state.range(0));
    std::int64_t total = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        filterSelect(kInterval, kBandPassRow);
        std::int64_t sum = 0;
        float first = static_cast<float>(in[0]);
        filterStart(&first);
        for (size_t i = 0; i < count; ++i) {
            float v = static_cast<float>(in[i]);
            filterSample(&v);
            sum += static_cast<std::int32_t>(v);
        }
        filterRelease();
        benchmark::DoNotOptimize(sum);
        total += static_cast<std::int64_t>(count);
    }
    report(state, total, Clock::now() - start);
}

} // namespace

BENCHMARK(BM_BareCascade);
BENCHMARK(BM_FilterSample)->Arg(kBandPassRow)->Arg(kLowPassRow);
BENCHMARK(BM_FilterPassWithDesign)->Arg(1000)->Arg(1 << 16);

BENCHMARK_MAIN();
