// The load cycle's fetch: a day of 12 channels at 100 samples/s (103.68 M samples, keocmp) from
// an in-process halod over loopback into traces, through CTraceModel::LoadDataAndWait exactly as
// the trace window loads (request, worker thread, reader, decoding, segments, hand-over).
//
// Baseline, in the same run: the same number of bytes sent over a plain loopback TCP connection
// in 32 KiB writes and read with recv into a 32 KiB buffer.
//
// Targets: <= 1.0 s wall per fetch; peak memory <= 4.3 bytes per sample + 64 MB; a cold fetch
// <= 1.2x a warm one. BM_FetchColdThenWarm gives each iteration a new model: its first fetch is
// cold (sample storage the process never touched), its second warm (the same window again, the
// storage reused), and the cold_x_warm counters are their ratios: wall time, the process's CPU
// time (the in-process server's included) and the CPU time of the thread that reads and files
// the packets. BM_FetchWarm is one model reloading over and over.
//
// Memory freed shortly before comes back from the kernel still backed and flatters a cold fetch:
// on a virtual machine whose free memory is handed back to the host (free page reporting), that
// happens in passes some seconds after the free, and memory the host took back costs far more to
// fault in again. So the cold models are kept until the end of the run, and before each cold
// fetch the bench waits (untimed) until the kernel has stopped handing memory back, as it has
// when a user starts a load long after anything large was freed.
//
// Peak memory is the rise of the process's high-water mark (VmHWM, reset through
// /proc/self/clear_refs) over its resident size before the fetch; the server runs in the same
// process, so its buffers count too.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "day_server.h"
#include "display/trace_model.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kChunk = 32768;

constexpr double ExpectedSamples() {
    return kChannels * kRate * kDay;
}

long StatusKiB(const char *field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    size_t len = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, len, field) == 0 && line.size() > len && line[len] == ':')
            return std::stol(line.substr(len + 1));
    return -1;
}

// Resets VmHWM to the current resident size; false where the kernel doesn't allow it.
bool ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

// Waits until the kernel's count of memory handed back to the host has not moved for a few
// seconds (at most a minute); returns at once where the kernel does not report free memory.
void SettleFreedMemory() {
    const char *path = "/sys/module/page_reporting/parameters/reported_kib";
    auto read = [path] {
        std::ifstream in(path);
        long long kib = -1;
        in >> kib;
        return kib;
    };
    long long last = read();
    if (last < 0)
        return;
    const auto giveUp = Clock::now() + std::chrono::minutes(1);
    auto stillSince = Clock::now();
    while (Clock::now() - stillSince < std::chrono::milliseconds(4500) && Clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        long long now = read();
        if (now != last) {
            last = now;
            stillSince = Clock::now();
        }
    }
}

struct FetchResult {
    double seconds = 0;
    double cpuSeconds = 0;       // user + system time of every thread, the server's included
    double readerCpuSeconds = 0; // the load cycle's thread reading and filing the packets
    long pageFaults = 0;
    uint64_t samples = 0;
    uint64_t bytes = 0;
    double peakBytes = 0;
    LoadEnd end = LoadEnd::Running;
};

double CpuSeconds(const rusage &u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

FetchResult Fetch(CTraceModel &model) {
    FetchResult r;
    long before = StatusKiB("VmRSS");
    bool peak = ResetPeak();
    rusage usage0{}, usage1{};
    getrusage(RUSAGE_SELF, &usage0);
    auto start = Clock::now();
    model.ApplySelection(DayOfStreams().channels, kT0, kT0 + kDay - 1.0 / kRate);
    model.WaitForLoad();
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    getrusage(RUSAGE_SELF, &usage1);
    r.cpuSeconds = CpuSeconds(usage1) - CpuSeconds(usage0);
    r.pageFaults = usage1.ru_minflt - usage0.ru_minflt;
    r.end = model.GetLastLoadEnd();
    LoadProgress p = model.GetLoadProgress();
    r.samples = p.samples;
    r.readerCpuSeconds = p.readerCpuSeconds;
    r.bytes = p.bytes;
    if (peak && before > 0)
        r.peakBytes = double(StatusKiB("VmHWM") - before) * 1024.0;
    return r;
}

void Prepare(CTraceModel &model) {
    LoadSettings settings = model.GetLoadSettings();
    settings.log = QuietLog();
    settings.server = "127.0.0.1";
    settings.port = DayOfStreams().port;
    settings.stallLimit = std::chrono::seconds(30);
    model.SetLoadSettings(settings);
}

// Bytes a fetch moves over the connection, measured once with a throwaway model.
uint64_t FetchBytes() {
    static uint64_t bytes = [] {
        CTraceModel model;
        Prepare(model);
        return Fetch(model).bytes;
    }();
    return bytes;
}

double g_baselineSeconds = 0;

// A connected loopback TCP pair: client and server end.
struct Loopback {
    Loopback() {
        int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        listen(listener, 1);
        getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
        client = socket(AF_INET, SOCK_STREAM, 0);
        connect(client, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        server = accept(listener, nullptr, nullptr);
        close(listener);
    }
    ~Loopback() {
        close(client);
        close(server);
    }
    int client = -1, server = -1;
};

void BM_LoopbackBaseline(benchmark::State &state) {
    const uint64_t total = FetchBytes();
    Loopback pair;
    std::vector<uint8_t> out(kChunk, 0x5a), in(kChunk);
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        std::thread sender([&] {
            for (uint64_t sent = 0; sent < total;) {
                ssize_t n =
                    send(pair.server, out.data(), std::min<uint64_t>(kChunk, total - sent), 0);
                if (n <= 0)
                    return;
                sent += uint64_t(n);
            }
        });
        for (uint64_t got = 0; got < total;) {
            ssize_t n = recv(pair.client, in.data(), kChunk, 0);
            if (n <= 0)
                break;
            got += uint64_t(n);
        }
        sender.join();
        double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        seconds += s;
    }
    g_baselineSeconds = seconds / double(state.iterations());
    state.counters["MB"] = double(total) / 1e6;
    state.counters["GB_per_s"] = double(total) / g_baselineSeconds / 1e9;
}

void Report(benchmark::State &state, const FetchResult &r) {
    state.SetIterationTime(r.seconds);
    if (r.end != LoadEnd::Complete || double(r.samples) != ExpectedSamples())
        state.SkipWithError("the fetch did not bring every sample");
    state.counters["wall_s"] = r.seconds;
    state.counters["cpu_s"] = r.cpuSeconds;
    state.counters["reader_cpu_s"] = r.readerCpuSeconds;
    state.counters["page_faults"] = double(r.pageFaults);
    state.counters["Msamples_per_s"] = double(r.samples) / r.seconds / 1e6;
    state.counters["peak_MB"] = r.peakBytes / 1e6;
    // The memory target as one figure: at most 4.3.
    state.counters["peak_bytes_per_sample_less_64MB"] = (r.peakBytes - 64e6) / double(r.samples);
    if (g_baselineSeconds > 0)
        state.counters["x_loopback"] = r.seconds / g_baselineSeconds;
}

void BM_FetchColdThenWarm(benchmark::State &state) {
    FetchBytes();
    static std::vector<std::unique_ptr<CTraceModel>> kept; // see the head of the file
    for (auto _ : state) {
        kept.push_back(std::make_unique<CTraceModel>());
        CTraceModel &model = *kept.back();
        Prepare(model);
        SettleFreedMemory(); // not timed: the iteration's time is the cold fetch's
        const FetchResult cold = Fetch(model);
        const FetchResult warm = Fetch(model);
        Report(state, cold);
        state.counters["warm_wall_s"] = warm.seconds;
        state.counters["warm_cpu_s"] = warm.cpuSeconds;
        state.counters["warm_reader_cpu_s"] = warm.readerCpuSeconds;
        state.counters["cold_x_warm_wall"] = cold.seconds / warm.seconds;
        state.counters["cold_x_warm_cpu"] = cold.cpuSeconds / warm.cpuSeconds;
        state.counters["cold_x_warm_reader_cpu"] = cold.readerCpuSeconds / warm.readerCpuSeconds;
    }
}

void BM_FetchWarm(benchmark::State &state) {
    CTraceModel model;
    Prepare(model);
    Fetch(model);
    for (auto _ : state)
        Report(state, Fetch(model));
}

} // namespace

// The baseline runs first so that the fetches can report their ratio to it.
BENCHMARK(BM_LoopbackBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FetchColdThenWarm)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);
BENCHMARK(BM_FetchWarm)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

BENCHMARK_MAIN();
