// keocmp decoding throughput on four sample sets, next to two baselines measured in the same run.
//
// The sets (sample_sets.h): synthetic 100 Hz seismograms with broadband noise of sigma 24, 48
// and 96 counts (about 1.1, 1.4 and 1.7 keocmp bytes per sample) and the real COLA recording
// (about 2.8). Each set is encoded with halod's encoder into packets of at most one frame's data,
// each starting afresh as a server's packets do, and each packet is decoded through
// vexDecompressGenericTS into one reused record, as the reader does (BM_KeocmpDecode/SET).
//
// BM_KeocmpWordPath/SET decodes the same packets through the decoder's portable path alone, as
// processors without SSSE3 and SSE4.1 run it.
//
// Baselines:
//   BM_Memcpy256MiB       memcpy between two 256 MiB buffers, far larger than the caches,
//                         counted as 4-byte samples
//   BM_Steim2Decode/SET   libmseed unpacking the same samples packed as 4096-byte Steim-2
//                         records by libmseed's own packer
//   BM_KeocmpVsSteim2/SET both decoders in turn within each iteration, so that both see the same
//                         machine: x_steim2 is the ratio of their rates
//
// Every benchmark reports wall time (Time, and the rates) and the process's CPU time (CPU, and
// Msamples_per_s_cpu). Targets: >= 1.0 G samples/s at 1.4 bytes/sample, >= 500 M samples/s on
// COLA, >= 0.15 x memcpy (x_memcpy) and >= 2 x Steim-2 (x_steim2) on every set.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "sample_sets.h"
#include "server/keocmp_encode.h"
#include "server/vex_records.h"
#include "steim2_records.h"
#include "vex/keocmp_p.h"
#include "vex/vex.h"

namespace {

constexpr size_t kSyntheticSamples = 4'000'000; // about 11 hours at 100 Hz
constexpr size_t kMemcpyBytes = size_t(256) << 20;

struct Stream {
    SampleSet set;
    std::vector<std::vector<uint8_t>> data; // keocmp bytes of each packet
    std::vector<VEX_GENERIC_TS> packets;    // raw records pointing into data
    std::vector<size_t> first;              // index of each packet's first sample
    size_t bytes = 0;
    Steim2Records steim2;
};

// Cuts the set into packets as halod does: each holds the samples whose values fit in one
// frame's data, the first as itself.
void encode(Stream *s) {
    const std::vector<int32_t> &samples = s->set.samples;
    for (size_t i = 0; i < samples.size();) {
        std::vector<uint8_t> bytes(HALOD_MAX_PACKET_DATA);
        size_t n = 0;
        bytes.resize(
            halodKeoEncode(&samples[i], samples.size() - i, bytes.data(), bytes.size(), &n));
        VEX_GENERIC_TS pkt;
        pkt.srate = {100, 1};
        pkt.nsamp = uint32_t(n);
        pkt.desc = {VEX_COMPRESS_KEOCMP, VEX_DATA_INT32, 0, 0};
        pkt.nbytes = uint32_t(bytes.size());
        s->bytes += bytes.size();
        s->first.push_back(i);
        s->packets.push_back(pkt);
        s->data.push_back(std::move(bytes));
        i += n;
    }
    for (size_t p = 0; p < s->packets.size(); ++p)
        s->packets[p].data = s->data[p].data();
    s->steim2 = packSteim2(samples);
}

const std::vector<Stream> &streams() {
    static const std::vector<Stream> all = [] {
        std::vector<Stream> out;
        for (double sigma : kNoiseSigmas) {
            out.emplace_back();
            out.back().set = {noiseSetName(sigma), noisySeismogram(sigma, kSyntheticSamples), ""};
        }
        out.emplace_back();
        out.back().set = colaRecording();
        for (Stream &s : out)
            encode(&s);
        return out;
    }();
    return all;
}

using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Wall and CPU time since construction.
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double cpu = processCpuSeconds();
    double wallSeconds() const {
        return std::chrono::duration<double>(Clock::now() - wall).count();
    }
    double cpuSeconds() const { return processCpuSeconds() - cpu; }
};

void reportRates(benchmark::State &state, double samples, const Stopwatch &watch) {
    state.SetItemsProcessed(int64_t(samples));
    state.counters["Msamples_per_s"] = samples / watch.wallSeconds() / 1e6;
    state.counters["Msamples_per_s_cpu"] = samples / watch.cpuSeconds() / 1e6;
}

double g_memcpySamplesPerSecond = 0;

void BM_Memcpy256MiB(benchmark::State &state) {
    // Both buffers written once beforehand, so that no page faults are timed.
    std::vector<uint8_t> from(kMemcpyBytes, 1), to(kMemcpyBytes, 2);
    Stopwatch watch;
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kMemcpyBytes);
        benchmark::ClobberMemory();
    }
    const double samples = double(state.iterations()) * double(kMemcpyBytes / 4);
    g_memcpySamplesPerSecond = samples / watch.wallSeconds();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMemcpyBytes));
    reportRates(state, samples, watch);
}

bool decodeKeocmp(std::vector<VEX_GENERIC_TS> *raws, VEX_GENERIC_TS *decoded) {
    bool ok = true;
    for (VEX_GENERIC_TS &raw : *raws) {
        VEX_GENERIC_TS *out = vexDecompressGenericTS(&raw, decoded);
        ok = ok && out != nullptr;
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    return ok;
}

// The decoded packets must be the set's samples.
bool keocmpMatches(const Stream &s, std::vector<VEX_GENERIC_TS> *raws, VEX_GENERIC_TS *decoded) {
    for (size_t p = 0; p < raws->size(); ++p) {
        if (vexDecompressGenericTS(&(*raws)[p], decoded) == nullptr ||
            std::memcmp(decoded->data, &s.set.samples[s.first[p]], decoded->nbytes) != 0)
            return false;
    }
    return true;
}

struct Steim2Check {
    const int32_t *expect;
    bool same = true;
};

bool steim2Matches(const Stream &s) {
    Steim2Check check{s.set.samples.data()};
    size_t n = unpackSteim2(
        s.steim2,
        [](const int32_t *samples, size_t count, void *user) {
            auto *c = static_cast<Steim2Check *>(user);
            c->same = c->same && std::memcmp(samples, c->expect, count * 4) == 0;
            c->expect += count;
        },
        &check);
    return check.same && n == s.set.samples.size();
}

// False (the benchmark skipped) when the set could not be made.
bool usable(benchmark::State &state, const Stream &s) {
    if (!s.set.error.empty())
        state.SkipWithError(s.set.error.c_str());
    else if (s.steim2.samples != s.set.samples.size())
        state.SkipWithError("libmseed could not pack the samples");
    return s.set.error.empty() && s.steim2.samples == s.set.samples.size();
}

void BM_KeocmpDecode(benchmark::State &state, size_t index) {
    const Stream &s = streams()[index];
    if (!usable(state, s))
        return;
    std::vector<VEX_GENERIC_TS> raws = s.packets;
    VEX_GENERIC_TS decoded;
    bool ok = true;
    Stopwatch watch;
    for (auto _ : state)
        ok = decodeKeocmp(&raws, &decoded) && ok;
    const double samples = double(state.iterations()) * double(s.set.samples.size());
    const double rate = samples / watch.wallSeconds();
    if (!ok || !keocmpMatches(s, &raws, &decoded))
        state.SkipWithError("decoded samples differ from the set's");
    reportRates(state, samples, watch);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes));
    state.counters["input_bytes_per_sample"] = double(s.bytes) / double(s.set.samples.size());
    state.counters["packets"] = double(s.packets.size());
    if (g_memcpySamplesPerSecond > 0)
        state.counters["x_memcpy"] = rate / g_memcpySamplesPerSecond;
}

// The decoder's portable path alone, as processors without SSSE3 and SSE4.1 run it.
void BM_KeocmpWordPath(benchmark::State &state, size_t index) {
    const Stream &s = streams()[index];
    if (!usable(state, s))
        return;
    std::vector<int32_t> decoded(HALOD_MAX_PACKET_DATA);
    bool ok = true;
    Stopwatch watch;
    for (auto _ : state) {
        for (const VEX_GENERIC_TS &raw : s.packets) {
            ok =
                keoDecodeVia(KeoPath::Words, raw.data, raw.nbytes, decoded.data(), raw.nsamp) && ok;
            benchmark::ClobberMemory();
        }
    }
    if (!ok)
        state.SkipWithError("a packet failed to decode");
    reportRates(state, double(state.iterations()) * double(s.set.samples.size()), watch);
}

void BM_Steim2Decode(benchmark::State &state, size_t index) {
    const Stream &s = streams()[index];
    if (!usable(state, s))
        return;
    size_t n = 0;
    Stopwatch watch;
    for (auto _ : state)
        n = unpackSteim2(s.steim2, nullptr, nullptr);
    if (n != s.set.samples.size() || !steim2Matches(s))
        state.SkipWithError("Steim-2 samples differ from the set's");
    reportRates(state, double(state.iterations()) * double(s.set.samples.size()), watch);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.steim2.bytes.size()));
    state.counters["input_bytes_per_sample"] =
        double(s.steim2.bytes.size()) / double(s.set.samples.size());
    state.counters["records"] = double(s.steim2.count);
}

void BM_KeocmpVsSteim2(benchmark::State &state, size_t index) {
    const Stream &s = streams()[index];
    if (!usable(state, s))
        return;
    std::vector<VEX_GENERIC_TS> raws = s.packets;
    VEX_GENERIC_TS decoded;
    double keocmpSeconds = 0, steim2Seconds = 0;
    bool ok = true;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ok = decodeKeocmp(&raws, &decoded) && ok;
        auto t1 = Clock::now();
        ok = unpackSteim2(s.steim2, nullptr, nullptr) == s.set.samples.size() && ok;
        auto t2 = Clock::now();
        keocmpSeconds += std::chrono::duration<double>(t1 - t0).count();
        steim2Seconds += std::chrono::duration<double>(t2 - t1).count();
    }
    if (!ok)
        state.SkipWithError("a packet or record failed to decode");
    const double samples = double(state.iterations()) * double(s.set.samples.size());
    state.counters["keocmp_Msamples_per_s"] = samples / keocmpSeconds / 1e6;
    state.counters["steim2_Msamples_per_s"] = samples / steim2Seconds / 1e6;
    state.counters["x_steim2"] = steim2Seconds / keocmpSeconds;
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The memcpy baseline runs first so that the decoders can report their ratio to it.
    benchmark::RegisterBenchmark("BM_Memcpy256MiB", BM_Memcpy256MiB)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
    const std::vector<Stream> &all = streams();
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string set = "/" + all[i].set.name;
        using Run = void (*)(benchmark::State &, size_t);
        const std::pair<const char *, Run> runs[] = {{"BM_KeocmpDecode", BM_KeocmpDecode},
                                                     {"BM_KeocmpWordPath", BM_KeocmpWordPath},
                                                     {"BM_Steim2Decode", BM_Steim2Decode},
                                                     {"BM_KeocmpVsSteim2", BM_KeocmpVsSteim2}};
        for (auto [name, run] : runs)
            benchmark::RegisterBenchmark((name + set).c_str(), run, i)
                ->Unit(benchmark::kMicrosecond)
                ->MinTime(0.5)
                ->UseRealTime()
                ->MeasureProcessCPUTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
