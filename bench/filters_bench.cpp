// Filtering as the display does it: integer samples converted to float, one filterSample call
// each on the current filter, truncated back to integers. The bare cascade is the band-pass
// row's design written out inline (bench/bare_cascade.h: its two first-order and four
// second-order sections, coefficients and state in locals): the baseline the targets are stated
// against. Every run reports samples per second of CPU time and its ratio to the baseline
// measured in the same run ("x_bare").
#include "filters/filter.h"

#include <benchmark/benchmark.h>

#include "bare_cascade.h"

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
    FilterHandlePtr h(filterDesign(1.0, 5, 5.0, 5, static_cast<float>(kInterval)));
    if (!bare::FitsBandPass(*h->design)) {
        state.SkipWithError("the band-pass design is not the cascade written out");
        return;
    }
    const auto &in = samples();
    std::int64_t total = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        bare::BandPass cascade(*h->design);
        std::int64_t sum = 0;
        cascade.Run(in.data(), in.size(), [&](float y) { sum += static_cast<std::int32_t>(y); });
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
