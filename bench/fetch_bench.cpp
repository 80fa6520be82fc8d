// End-to-end fetch: the VEX client asks halod (in-process, loopback) for 12 channels of
// 100 samples/s data, keocmp-compressed, and copies every decoded sample into memory that was
// allocated and touched beforehand, as the load cycle does with its reused arena.
// BM_Fetch/12/24 is the target workload (12 x 100 sps x 24 h, about 104 M samples, <= 1.0 s) on
// halod's synthetic streams; BM_Fetch/12/1 is a small variant (--benchmark_filter=BM_Fetch/12/1).
// BM_FetchSet/SET/12/HOURS fetches the same shape of data made of the decoding benchmarks' sample
// sets (sample_sets.h): the seismograms of noise sigma 24, 48 and 96 and the COLA recording played
// forwards and backwards to fill the span, each channel the same samples. The bench writes them
// into a miniSEED file in $TMPDIR (or /tmp) that halod serves as it serves any, and removes it
// once halod has read it.
//
// In the same iteration the same number of bytes is pushed through a plain loopback socket (one
// thread sending 32 KiB writes, one receiving 32 KiB reads), so that the fetch can be read as a
// ratio to what the machine's loopback TCP does at best:
//   samples_per_s, wire_bytes_per_s   the fetch, counting frames as they travel
//   fetch_s, socket_s                 wall time of the fetch and of the plain transfer
//   s_per_100M                        fetch time scaled to 100 M samples (target <= 1.0)
//   x_socket                          socket_s / fetch_s: 1 would mean the fetch costs no more
//                                     than moving its bytes
//   client_cpu_s                      CPU time of the reading thread during the fetch
//   server_cpu_s                      CPU time of halod's threads during the fetch
//   ack_s                             time from the start until the acknowledgment was read

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "sample_sets.h"
#include "server/halod_server.h"
#include "steim2_records.h"
#include "vex/vex.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kRate = 100.0;
constexpr size_t kChunk = 32768;
constexpr uint64_t kFrameOverhead = WEFT_PREAMBLE_LEN + WEFT_SIGPREAMBLE_LEN;

// A log that drops every line, for the server and the client.
LOGIO *quietLog() {
    struct Quiet {
        Quiet() {
            logioInit(
                &log, nullptr, [](const char *) {}, "bench");
        }
        LOGIO log;
    };
    static Quiet quiet;
    return &quiet.log;
}

HalodConfig config(int channels, double seconds) {
    HalodConfig c;
    c.port = 0;
    c.log = quietLog();
    const char *cha[] = {"HHZ", "HHN", "HHE"};
    for (int i = 0; i < channels; ++i)
        c.synthetic.push_back(
            {"ST" + std::to_string(i / 3), cha[i % 3], "00", kRate, 0.0, seconds});
    return c;
}

double cpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Destination of one channel's samples, allocated and touched once so that the fetch pays no page
// faults (the load cycle reuses its memory the same way).
struct Channel {
    VEX_STREAM_NAME name;
    std::vector<int32_t> samples;
    size_t filled = 0;
};

struct FetchResult {
    uint64_t samples = 0;
    uint64_t wireBytes = 0;
    double seconds = 0;
    double cpu = 0;
    double serverCpu = 0;    ///< CPU time of the rest of the process: halod's threads
    double acknowledged = 0; ///< seconds until the acknowledgment was read
    bool ok = false;
};

FetchResult fetch(int port, const char *spec, double end, std::vector<Channel> *channels) {
    FetchResult r;
    for (Channel &c : *channels)
        c.filled = 0;
    VexRequestPtr req(vexAllocSimpleDataRequest(0.0, end, spec));
    req->compress = VEX_COMPRESS_KEOCMP;
    VEX_PARAM par;
    vexInitDefaultPar(&par);
    par.port = port;
    par.lp = quietLog();
    const double cpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto t0 = Clock::now();
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    if (!vc)
        return r;
    r.acknowledged = std::chrono::duration<double>(Clock::now() - t0).count();
    size_t current = 0;
    for (;;) {
        VexReadStatus status;
        const VEX_GENERIC_TS *p = vexReadGenericTS(vc.get(), &status);
        if (status != VEX_READ_PACKET) {
            r.ok = status == VEX_READ_DONE;
            break;
        }
        r.wireBytes += kFrameOverhead + VEX_TS_HEADER_LEN + vc->raw.nbytes;
        if (!vexStreamMatch(&(*channels)[current].name, &p->name)) {
            current = 0;
            while (current < channels->size() &&
                   !vexStreamMatch(&(*channels)[current].name, &p->name))
                ++current;
            if (current == channels->size())
                return r;
        }
        Channel &c = (*channels)[current];
        if (c.filled + p->nsamp > c.samples.size())
            return r;
        std::memcpy(c.samples.data() + c.filled, p->data, size_t(p->nsamp) * 4);
        c.filled += p->nsamp;
        r.samples += p->nsamp;
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    r.serverCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0 - r.cpu;
    return r;
}

// The same number of bytes through a loopback TCP connection, 32 KiB per send and per receive.
double socketTransfer(uint64_t bytes) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listener, reinterpret_cast<sockaddr *>(&addr), len) != 0 || listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        close(listener);
        return -1;
    }
    const auto t0 = Clock::now();
    std::thread sender([&] {
        const int sd = accept(listener, nullptr, nullptr);
        std::vector<uint8_t> buf(kChunk, 0x5a);
        for (uint64_t sent = 0; sent < bytes;) {
            const ssize_t n = send(sd, buf.data(), size_t(std::min<uint64_t>(kChunk, bytes - sent)),
                                   MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += uint64_t(n);
        }
        close(sd);
    });
    const int sd = socket(AF_INET, SOCK_STREAM, 0);
    uint64_t received = 0;
    if (connect(sd, reinterpret_cast<sockaddr *>(&addr), len) == 0) {
        std::vector<uint8_t> buf(kChunk);
        for (ssize_t n; received < bytes && (n = recv(sd, buf.data(), kChunk, 0)) > 0;)
            received += uint64_t(n);
    }
    close(sd);
    sender.join();
    close(listener);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return received == bytes ? seconds : -1;
}

// Fetches every stream the server serves, once per iteration, and reports the counters above.
void measureFetch(benchmark::State &state, HalodServer &server, double seconds) {
    const int port = server.start();
    if (port < 0) {
        state.SkipWithError(server.error().c_str());
        return;
    }
    const int channels = int(server.streams().size());
    std::vector<Channel> dest(static_cast<size_t>(channels));
    uint64_t expect = 0;
    for (size_t i = 0; i < dest.size(); ++i) {
        const HalodStream &s = server.streams()[i];
        dest[i].name = VEX_STREAM_NAME{};
        std::snprintf(dest[i].name.sta, sizeof dest[i].name.sta, "%s", s.name.sta);
        std::snprintf(dest[i].name.chn, sizeof dest[i].name.chn, "%s", s.name.cha);
        std::snprintf(dest[i].name.loc, sizeof dest[i].name.loc, "%s", s.name.loc);
        size_t count = 0;
        for (const HalodSegment &seg : s.segments)
            count += size_t(seg.count);
        dest[i].samples.assign(count, 0);
        expect += count;
    }

    FetchResult total;
    double socketSeconds = 0;
    for (auto _ : state) {
        const FetchResult r = fetch(port, "*.*.*", seconds, &dest);
        if (!r.ok || r.samples != expect) {
            state.SkipWithError("the fetch did not bring every sample");
            break;
        }
        state.SetIterationTime(r.seconds);
        const double s = socketTransfer(r.wireBytes);
        if (s < 0) {
            state.SkipWithError("the socket transfer failed");
            break;
        }
        socketSeconds += s;
        total.samples += r.samples;
        total.wireBytes += r.wireBytes;
        total.seconds += r.seconds;
        total.cpu += r.cpu;
        total.serverCpu += r.serverCpu;
        total.acknowledged += r.acknowledged;
    }
    server.stop();
    if (total.seconds <= 0)
        return;
    const double n = double(state.iterations());
    state.SetItemsProcessed(int64_t(total.samples));
    state.SetBytesProcessed(int64_t(total.wireBytes));
    state.counters["samples_per_s"] = double(total.samples) / total.seconds;
    state.counters["wire_bytes_per_s"] = double(total.wireBytes) / total.seconds;
    state.counters["fetch_s"] = total.seconds / n;
    state.counters["socket_s"] = socketSeconds / n;
    state.counters["s_per_100M"] = total.seconds / double(total.samples) * 1e8;
    state.counters["x_socket"] = socketSeconds / total.seconds;
    state.counters["client_cpu_s"] = total.cpu / n;
    state.counters["server_cpu_s"] = total.serverCpu / n;
    state.counters["ack_s"] = total.acknowledged / n;
    state.counters["bytes_per_sample"] = double(total.wireBytes) / double(total.samples);
}

void BM_Fetch(benchmark::State &state) {
    const double seconds = double(state.range(1)) * 3600.0;
    HalodServer server(config(int(state.range(0)), seconds));
    measureFetch(state, server, seconds);
}
BENCHMARK(BM_Fetch)
    ->Args({12, 1})
    ->Args({12, 24})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// The samples of set for n samples per channel: index 0 to 2 the noise levels, 3 COLA.
std::vector<int32_t> setSamples(size_t set, size_t n, std::string *error) {
    if (set < std::size(kNoiseSigmas))
        return noisySeismogram(kNoiseSigmas[set], n);
    SampleSet cola = colaRecording();
    *error = cola.error;
    return mirroredRepeats(cola.samples, n);
}

// Writes the channels of config(channels, ...) into one miniSEED file, each holding samples;
// its path, or empty with the reason in error.
std::string writeChannels(const std::vector<int32_t> &samples, int channels, std::string *error) {
    const char *tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                       "/quaver-fetch-bench-XXXXXX.mseed";
    const int fd = mkstemps(path.data(), 6);
    std::FILE *file = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (file == nullptr) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return {};
    }
    const HalodConfig shape = config(channels, 0.0);
    bool ok = true;
    for (const HalodSyntheticSpec &spec : shape.synthetic)
        ok = ok && writeSteim2(file, samples, spec.sta.c_str(), spec.cha.c_str());
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        *error = "cannot write " + path;
        std::remove(path.c_str());
        return {};
    }
    return path;
}

void BM_FetchSet(benchmark::State &state, size_t set) {
    const int channels = int(state.range(0));
    const double seconds = double(state.range(1)) * 3600.0;
    std::string error;
    const std::vector<int32_t> samples = setSamples(set, size_t(seconds * kRate), &error);
    const std::string path = error.empty() ? writeChannels(samples, channels, &error) : "";
    if (path.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    HalodConfig c;
    c.port = 0;
    c.log = quietLog();
    c.mseedFiles = {path};
    HalodServer server(c);
    const bool loaded = server.load();
    std::remove(path.c_str());
    if (!loaded) {
        state.SkipWithError(server.error().c_str());
        return;
    }
    measureFetch(state, server, seconds);
}
#define QUAVER_FETCH_SET(name, index)                                                              \
    BENCHMARK_CAPTURE(BM_FetchSet, name, size_t(index))                                            \
        ->Args({12, 1})                                                                            \
        ->Args({12, 24})                                                                           \
        ->Unit(benchmark::kMillisecond)                                                            \
        ->UseManualTime()                                                                          \
        ->Iterations(3)
QUAVER_FETCH_SET(sigma24, 0);
QUAVER_FETCH_SET(sigma48, 1);
QUAVER_FETCH_SET(sigma96, 2);
QUAVER_FETCH_SET(COLA, 3);

} // namespace

BENCHMARK_MAIN();
