// keocmp decoding throughput on a realistic stream, next to memcpy of the decoded bytes.
//
// The stream is a synthetic 100 Hz seismogram: microseism swell, broadband noise and a few large
// transients (local events with a sharp onset and a decaying coda), encoded to keocmp and cut
// into packets of up to 32 KB of data, the size a server sends in one frame. Each packet is
// decoded through vexDecompressGenericTS into one reused record, as the reader does. The
// baseline copies the same decoded bytes packet by packet (memcpy, counted as 4-byte samples)
// from the decoded stream into one reused buffer. Targets: >= 500 M samples/s and >= 0.15 x the
// memcpy rate measured in the same run (the counter x_memcpy of the decoding benchmark).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "vex/vex.h"

namespace {

constexpr size_t kSamples = 4'000'000; // about 11 hours at 100 Hz
constexpr size_t kPacketBytes = 32768 - VEX_TS_HEADER_LEN;

struct Event {
    double onset, amplitude, frequency, decay;
};

std::vector<int32_t> seismogram() {
    std::mt19937 rng(2010);
    std::normal_distribution<double> noise(0.0, 12.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double dt = 0.01;
    const double span = double(kSamples) * dt;
    // A dozen events, from small local ones to one large enough to need 3-byte differences.
    std::vector<Event> events;
    for (int e = 0; e < 12; ++e)
        events.push_back({span * uniform(rng), std::pow(10.0, 3.5 + 2.5 * uniform(rng)),
                          1.0 + 4.0 * uniform(rng), 20.0 + 40.0 * uniform(rng)});
    std::vector<int32_t> out(kSamples);
    for (size_t i = 0; i < kSamples; ++i) {
        double t = double(i) * dt;
        double v = 800.0 * std::sin(2 * M_PI * t / 6.5) +
                   300.0 * std::sin(2 * M_PI * t / 17.0 + 1.0) + noise(rng);
        for (const Event &ev : events) {
            double since = t - ev.onset;
            if (since >= 0 && since < 10 * ev.decay)
                v += ev.amplitude * std::exp(-since / ev.decay) *
                     std::sin(2 * M_PI * ev.frequency * since) * (0.8 + 0.2 * uniform(rng));
        }
        out[i] = int32_t(std::lround(v));
    }
    return out;
}

struct Stream {
    std::vector<int32_t> samples;
    std::vector<std::vector<uint8_t>> data; // keocmp bytes of each packet
    std::vector<VEX_GENERIC_TS> packets;    // raw records pointing into data
    std::vector<size_t> first;              // index of each packet's first sample
    size_t bytes = 0;
};

// Cuts the stream into packets whose keocmp data stays within one frame. Each packet starts
// afresh (its first value is the sample itself), as a server's packets do.
Stream encode() {
    Stream s;
    s.samples = seismogram();
    // The encoded length of one value: encoding it as a first sample gives exactly its bytes.
    auto valueLen = [](int32_t value) {
        uint8_t one[5];
        return vexKeoEncode(&value, 1, one);
    };
    size_t i = 0;
    while (i < s.samples.size()) {
        size_t n = 0, used = 0;
        while (i + n < s.samples.size()) {
            int32_t value =
                n == 0 ? s.samples[i]
                       : int32_t(uint32_t(s.samples[i + n]) - uint32_t(s.samples[i + n - 1]));
            size_t len = valueLen(value);
            if (used + len > kPacketBytes)
                break;
            used += len;
            ++n;
        }
        std::vector<uint8_t> bytes(n * 5);
        bytes.resize(vexKeoEncode(&s.samples[i], n, bytes.data()));
        s.bytes += bytes.size();
        s.data.push_back(std::move(bytes));
        s.first.push_back(i);
        i += n;
    }
    for (size_t p = 0; p < s.data.size(); ++p) {
        VEX_GENERIC_TS pkt;
        pkt.srate = {100, 1};
        pkt.nsamp = uint32_t(p + 1 < s.first.size() ? s.first[p + 1] - s.first[p]
                                                    : s.samples.size() - s.first[p]);
        pkt.desc = {VEX_COMPRESS_KEOCMP, VEX_DATA_INT32, 0, 0};
        pkt.nbytes = uint32_t(s.data[p].size());
        pkt.data = s.data[p].data();
        s.packets.push_back(pkt);
    }
    return s;
}

const Stream &stream() {
    static const Stream s = encode();
    return s;
}

using Clock = std::chrono::steady_clock;

double g_memcpySamplesPerSecond = 0;

double perSecond(double count, Clock::duration elapsed) {
    return count / std::chrono::duration<double>(elapsed).count();
}

void BM_MemcpySamples(benchmark::State &state) {
    const Stream &s = stream();
    std::vector<int32_t> dest(kPacketBytes);
    auto start = Clock::now();
    for (auto _ : state) {
        for (size_t p = 0; p < s.packets.size(); ++p) {
            std::memcpy(dest.data(), &s.samples[s.first[p]], size_t(s.packets[p].nsamp) * 4);
            benchmark::ClobberMemory();
        }
    }
    g_memcpySamplesPerSecond =
        perSecond(double(state.iterations()) * double(s.samples.size()), Clock::now() - start);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.samples.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.samples.size()) * 4);
}

void BM_KeocmpDecode(benchmark::State &state) {
    const Stream &s = stream();
    std::vector<VEX_GENERIC_TS> raws = s.packets;
    VEX_GENERIC_TS decoded;
    bool ok = true;
    auto start = Clock::now();
    for (auto _ : state) {
        for (VEX_GENERIC_TS &raw : raws) {
            VEX_GENERIC_TS *out = vexDecompressGenericTS(&raw, &decoded);
            ok = ok && out != nullptr;
            benchmark::DoNotOptimize(out);
            benchmark::ClobberMemory();
        }
    }
    double rate =
        perSecond(double(state.iterations()) * double(s.samples.size()), Clock::now() - start);
    if (!ok)
        state.SkipWithError("a packet failed to decode");
    // The decoded stream must be the seismogram itself.
    for (size_t p = 0; ok && p < raws.size(); p += raws.size() / 7 + 1) {
        vexDecompressGenericTS(&raws[p], &decoded);
        if (std::memcmp(decoded.data, &s.samples[s.first[p]], decoded.nbytes) != 0)
            state.SkipWithError("decoded samples differ from the seismogram");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.samples.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes));
    state.counters["input_bytes_per_sample"] = double(s.bytes) / double(s.samples.size());
    state.counters["packets"] = double(s.packets.size());
    state.counters["Msamples_per_s"] = rate / 1e6;
    if (g_memcpySamplesPerSecond > 0)
        state.counters["x_memcpy"] = rate / g_memcpySamplesPerSecond;
}

} // namespace

// The baseline runs first so that the decoder can report its ratio to it.
BENCHMARK(BM_MemcpySamples)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_KeocmpDecode)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
