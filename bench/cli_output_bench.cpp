// quaver-cli's output of fetched samples: the text lines of `fetch` without -o and the miniSEED
// records of `fetch -o`, fed the packets of 12 channels at 100 samples/s (a random walk with
// noise, about as compressible as a quiet broadband record) the way the fetch loop hands them
// over, 4000 samples a packet, one channel after another.
//
// BM_Text/<minutes>/<target> writes the lines through cliTextSink to /dev/null (target 0), to a
// new file on /dev/shm (1: the kernel allocates and clears every page, as for `> file`) or over
// an existing file of that size (2: `1<> file`, pages already there). In the same iteration the
// same number of bytes is written to the same kind of target in 1 MiB writes from a buffer, the
// most any text output could do there:
//   Msamples_per_s, cpu_Msamples_per_s   samples over wall time, over the process's CPU time
//   ns_per_sample                        wall time per sample
//   write_Msamples_per_s                 the plain write of the same bytes, in samples per second
//   x_write                              text time / plain write time (1: costs only the write)
//   bytes_per_sample                     length of the text per sample
//
// BM_Mseed/<minutes>/<encoding> writes records of 4096 bytes through cliMseedSink to a new file
// on /dev/shm (encoding 0: Steim-2, 1: int32) and, in the same iteration, packs the same samples
// with libmseed alone (msr_pack of each channel's samples in one buffer, the same template with
// blockette 1001, records counted and dropped), then writes as many bytes to a new file:
//   Msamples_per_s, cpu_Msamples_per_s           the sink, over wall and CPU time
//   pack_Msamples_per_s, pack_cpu_Msamples_per_s libmseed's packing alone
//   x_pack, x_pack_cpu                           sink time / packing time (target <= 1.5)
//   x_pack_write                                 sink time / (packing + writing the file): 1
//                                                would mean the sink costs no more than the
//                                                packing and the kernel's writing of a new file
//   bytes_per_sample                             size of the records per sample

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <libmseed.h>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/sample_sink.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChannels = 12;
constexpr double kRate = 100.0;
constexpr size_t kPacketSamples = 4000;
constexpr double kBegin = 1267250400.069539; // 2010-02-27T06:00:00.069539Z
constexpr size_t kWriteChunk = size_t(1) << 20;

const char *const kTextPath = "/dev/shm/quaver-cli-output-bench.txt";
const char *const kMseedPath = "/dev/shm/quaver-cli-output-bench.mseed";

double cpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double wallNow() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

struct Span {
    double wall = 0;
    double cpu = 0;
};

// Wall and CPU time of f().
template <class F> Span timed(F &&f) {
    const double w = wallNow();
    const double c = cpuNow();
    f();
    return Span{wallNow() - w, cpuNow() - c};
}

struct Channel {
    VEX_STREAM_NAME name{};
    std::vector<int32_t> samples;
};

struct Packet {
    size_t channel;
    size_t first; ///< index of the packet's first sample in its channel
    size_t n;
};

// The channels' samples and the order in which their packets arrive.
struct Workload {
    std::vector<Channel> channels;
    std::vector<Packet> packets;
    uint64_t samples = 0;
};

Workload makeWorkload(int minutes) {
    Workload w;
    const size_t perChannel = size_t(minutes) * 60 * size_t(kRate);
    const char *cha[] = {"HHZ", "HHN", "HHE"};
    uint64_t seed = 0x9e3779b97f4a7c15u;
    for (int c = 0; c < kChannels; ++c) {
        Channel ch;
        std::snprintf(ch.name.sta, sizeof ch.name.sta, "ST%d", c / 3);
        std::snprintf(ch.name.chn, sizeof ch.name.chn, "%s", cha[c % 3]);
        std::snprintf(ch.name.loc, sizeof ch.name.loc, "00");
        ch.samples.resize(perChannel);
        double level = 0;
        for (size_t i = 0; i < perChannel; ++i) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            const double step = double(int64_t(seed >> 40) % 129 - 64);
            level = 0.995 * level + step;
            ch.samples[i] = int32_t(std::lround(level * 8));
        }
        w.channels.push_back(std::move(ch));
    }
    for (size_t first = 0; first < perChannel; first += kPacketSamples)
        for (size_t c = 0; c < w.channels.size(); ++c)
            w.packets.push_back({c, first, std::min(kPacketSamples, perChannel - first)});
    w.samples = uint64_t(perChannel) * kChannels;
    return w;
}

// Hands every packet to the sink as the fetch loop does; false when the sink refused one.
bool feed(const Workload &w, SampleSink &sink) {
    const double interval = 1.0 / kRate;
    for (const Packet &p : w.packets) {
        const Channel &ch = w.channels[p.channel];
        const double tofs = kBegin + double(p.first) * interval;
        if (!sink.write(ch.name, tofs, interval, ch.samples.data() + p.first, p.n))
            return false;
    }
    return sink.finish(true);
}

enum TextTarget { kDevNull = 0, kNewFile = 1, kOverwrite = 2 };

FILE *openTarget(TextTarget target) {
    switch (target) {
    case kDevNull:
        return std::fopen("/dev/null", "wb");
    case kNewFile:
        ::unlink(kTextPath);
        return std::fopen(kTextPath, "wb");
    case kOverwrite:
        return std::fopen(kTextPath, "r+b");
    }
    return nullptr;
}

// bytes written to f in 1 MiB writes; f is closed.
bool plainWrite(FILE *f, uint64_t bytes, const std::vector<char> &chunk) {
    if (f == nullptr)
        return false;
    bool ok = true;
    for (uint64_t done = 0; done < bytes && ok; done += chunk.size()) {
        const size_t n = size_t(std::min<uint64_t>(chunk.size(), bytes - done));
        ok = std::fwrite(chunk.data(), 1, n, f) == n;
    }
    return std::fclose(f) == 0 && ok;
}

void BM_Text(benchmark::State &state) {
    const Workload w = makeWorkload(int(state.range(0)));
    const auto target = TextTarget(state.range(1));
    if (target == kOverwrite) { // a file of the text's size to write over
        FILE *f = openTarget(kNewFile);
        std::unique_ptr<SampleSink> sink = cliTextSink(f);
        const bool ok = feed(w, *sink);
        std::fclose(f);
        if (!ok) {
            state.SkipWithError("cannot write the text file");
            return;
        }
    }
    const std::vector<char> chunk(kWriteChunk, 'x');
    Span text, plain;
    uint64_t bytes = 0;
    for (auto _ : state) {
        FILE *f = openTarget(target);
        if (f == nullptr) {
            state.SkipWithError("cannot open the output");
            break;
        }
        bool ok = true;
        const Span s = timed([&] {
            std::unique_ptr<SampleSink> sink = cliTextSink(f);
            ok = feed(w, *sink);
            bytes = uint64_t(std::ftell(f));
            ok = std::fclose(f) == 0 && ok;
        });
        if (!ok) {
            state.SkipWithError("the text sink failed");
            break;
        }
        state.SetIterationTime(s.wall);
        text.wall += s.wall;
        text.cpu += s.cpu;
        const Span p = timed([&] { ok = plainWrite(openTarget(target), bytes, chunk); });
        plain.wall += p.wall;
        plain.cpu += p.cpu;
    }
    ::unlink(kTextPath);
    if (text.wall <= 0)
        return;
    const double samples = double(w.samples) * double(state.iterations());
    state.counters["Msamples_per_s"] = samples / text.wall / 1e6;
    state.counters["cpu_Msamples_per_s"] = samples / text.cpu / 1e6;
    state.counters["ns_per_sample"] = text.wall / samples * 1e9;
    if (target != kDevNull) {
        state.counters["write_Msamples_per_s"] = samples / plain.wall / 1e6;
        state.counters["x_write"] = text.wall / plain.wall;
        state.counters["bytes_per_sample"] = double(bytes) / double(w.samples);
    }
}

struct PackCount {
    uint64_t records = 0;
    uint64_t bytes = 0;
};

void countRecord(char *, int length, void *self) {
    auto *count = static_cast<PackCount *>(self);
    ++count->records;
    count->bytes += uint64_t(length);
}

// libmseed's packing of one channel's samples in one buffer, with the sink's template: a record
// with blockette 1001, so that the start times keep their microseconds.
bool packChannel(const Channel &ch, int8_t encoding, PackCount *count) {
    MSRecord *msr = msr_init(nullptr);
    blkt_1001_s b1001 = {};
    bool ok = msr != nullptr && msr_addblockette(msr, reinterpret_cast<char *>(&b1001),
                                                 sizeof b1001, 1001, 0) != nullptr;
    if (ok) {
        std::snprintf(msr->station, sizeof msr->station, "%s", ch.name.sta);
        std::snprintf(msr->channel, sizeof msr->channel, "%s", ch.name.chn);
        std::snprintf(msr->location, sizeof msr->location, "%s", ch.name.loc);
        msr->dataquality = 'D';
        msr->starttime = hptime_t(std::llround(kBegin * HPTMODULUS));
        msr->samprate = kRate;
        msr->reclen = 4096;
        msr->encoding = encoding;
        msr->byteorder = 1;
        msr->datasamples = const_cast<int32_t *>(ch.samples.data());
        msr->numsamples = msr->samplecnt = int64_t(ch.samples.size());
        msr->sampletype = 'i';
        int64_t packed = 0;
        ok = msr_pack(msr, countRecord, count, &packed, 1, 0) >= 0 &&
             packed == int64_t(ch.samples.size());
        msr->datasamples = nullptr;
    }
    msr_free(&msr);
    return ok;
}

void BM_Mseed(benchmark::State &state) {
    const Workload w = makeWorkload(int(state.range(0)));
    const bool steim2 = state.range(1) == 0;
    const std::vector<char> chunk(kWriteChunk, 'x');
    Span sinkTime, packTime, writeTime;
    uint64_t bytes = 0;
    for (auto _ : state) {
        std::string error;
        bool ok = true;
        ::unlink(kMseedPath); // a new file, not one replaced: freeing its pages is not writing
        const Span s = timed([&] {
            std::unique_ptr<SampleSink> sink = cliMseedSink(
                kMseedPath, 4096, steim2 ? CliEncoding::Steim2 : CliEncoding::Int32, &error);
            ok = sink && feed(w, *sink);
        });
        if (!ok) {
            state.SkipWithError(("the miniSEED sink failed: " + error).c_str());
            break;
        }
        state.SetIterationTime(s.wall);
        sinkTime.wall += s.wall;
        sinkTime.cpu += s.cpu;
        PackCount count;
        const Span p = timed([&] {
            for (const Channel &ch : w.channels)
                ok = ok && packChannel(ch, steim2 ? DE_STEIM2 : DE_INT32, &count);
        });
        if (!ok) {
            state.SkipWithError("libmseed's packing failed");
            break;
        }
        packTime.wall += p.wall;
        packTime.cpu += p.cpu;
        bytes = count.bytes;
        ::unlink(kMseedPath);
        const Span f = timed([&] { ok = plainWrite(std::fopen(kMseedPath, "wb"), bytes, chunk); });
        writeTime.wall += f.wall;
        writeTime.cpu += f.cpu;
    }
    ::unlink(kMseedPath);
    if (sinkTime.wall <= 0)
        return;
    const double samples = double(w.samples) * double(state.iterations());
    state.counters["Msamples_per_s"] = samples / sinkTime.wall / 1e6;
    state.counters["cpu_Msamples_per_s"] = samples / sinkTime.cpu / 1e6;
    state.counters["pack_Msamples_per_s"] = samples / packTime.wall / 1e6;
    state.counters["pack_cpu_Msamples_per_s"] = samples / packTime.cpu / 1e6;
    state.counters["x_pack"] = sinkTime.wall / packTime.wall;
    state.counters["x_pack_cpu"] = sinkTime.cpu / packTime.cpu;
    state.counters["x_pack_write"] = sinkTime.wall / (packTime.wall + writeTime.wall);
    state.counters["bytes_per_sample"] = double(bytes) / double(w.samples);
}

} // namespace

BENCHMARK(BM_Text)
    ->ArgsProduct({{60}, {kDevNull, kNewFile, kOverwrite}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(BM_Mseed)
    ->ArgsProduct({{60}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// glibc maps large blocks of their own and raises that threshold when one is freed, so from the
// second iteration on the traces' buffers would come from the heap as they never do in a fetch,
// whose sink frees nothing large until it is done. The threshold stays at its first value.
int main(int argc, char **argv) {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
