// Reading a large miniSEED file into traces: ReadMseedFiles against libmseed's own ms_readtraces
// on the same file, each in a child process of its own so that their peaks of memory do not mix.
// The file (12 streams of a noisy random walk, Steim-2 in 4096-byte records, about 1 GB and 250 M
// samples unless a total of samples is given) is written to /dev/shm and deleted at the end.
//
//   mseed_read_bench [TOTAL_SAMPLES] [--runs N] [--file PATH]
//
// Each reader runs N times, alternating; the medians of wall and process CPU time are reported,
// with our read's ratio to libmseed's and its peak resident memory in bytes per sample. A last
// run of ours also draws the first picture the trace window shows of the traces (the model's
// file mode, Auto, 1600 x 900) and reports how long after the read's end it is ready.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <libmseed.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QGuiApplication>
#include <QImage>

#include "display/scene_picture.h"
#include "display/trace_draw.h"
#include "display/trace_model.h"
#include "files/file_load.h"

namespace {

constexpr int kStreams = 12;
constexpr int kRecordLength = 4096;
constexpr size_t kChunk = 100'000; // samples of one stream written before the next stream's

double Now(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void WriteRecord(char *record, int length, void *file) {
    if (std::fwrite(record, size_t(length), 1, static_cast<std::FILE *>(file)) != 1)
        std::exit(2);
}

// A random walk pulled back towards zero, with steps of up to 2^17 counts: Steim-2 stores it in
// about 4 bytes a sample, as it does a busy broadband recording.
struct Walk {
    uint64_t state;
    int64_t value = 0;
    int32_t Next() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        value += int64_t(state >> 46) - (int64_t(1) << 17) - value / 1024;
        return int32_t(value);
    }
};

uint64_t WriteFile(const std::string &path, uint64_t total) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        std::exit(2);
    }
    std::vector<MSRecord *> streams(kStreams);
    std::vector<std::vector<int32_t>> buffers(kStreams);
    std::vector<Walk> walks;
    for (int s = 0; s < kStreams; ++s) {
        MSRecord *msr = msr_init(nullptr);
        std::strcpy(msr->network, "XX");
        std::snprintf(msr->station, sizeof msr->station, "B%03d", s);
        std::strcpy(msr->location, "00");
        std::strcpy(msr->channel, "HHZ");
        msr->starttime = ms_timestr2hptime(const_cast<char *>("2010-02-27T00:00:00"));
        msr->samprate = 100.0;
        msr->reclen = kRecordLength;
        msr->encoding = DE_STEIM2;
        msr->byteorder = 1;
        msr->sampletype = 'i';
        streams[s] = msr;
        walks.push_back(Walk{uint64_t(s) * 0x9E3779B97F4A7C15u + 1});
    }
    const uint64_t perStream = total / kStreams;
    for (uint64_t done = 0; done < perStream; done += kChunk) {
        const size_t n = size_t(std::min<uint64_t>(kChunk, perStream - done));
        const bool last = done + n >= perStream;
        for (int s = 0; s < kStreams; ++s) {
            MSRecord *msr = streams[s];
            // The samples the packer could not fill a record with yet stay at the front.
            std::vector<int32_t> &buffer = buffers[s];
            buffer.resize(size_t(msr->numsamples) + n);
            for (size_t i = 0; i < n; ++i)
                buffer[size_t(msr->numsamples) + i] = walks[s].Next();
            msr->datasamples = buffer.data();
            msr->numsamples += int64_t(n);
            int64_t packed = 0;
            if (msr_pack(msr, WriteRecord, file, &packed, last ? 1 : 0, 0) < 0)
                std::exit(2);
            buffer.erase(buffer.begin(), buffer.begin() + packed);
            msr->numsamples -= packed;
        }
    }
    for (MSRecord *msr : streams) {
        msr->datasamples = nullptr;
        msr_free(&msr);
    }
    const long size = std::ftell(file);
    std::fclose(file);
    return uint64_t(size);
}

struct Figures {
    double picture = -1.0; // OursReadAndDraw: from the end of the read to the first picture
    double wall = 0.0;
    double cpu = 0.0;
    uint64_t samples = 0;
    uint64_t peakBytes = 0;  // highest resident size of the reading process
    uint64_t startBytes = 0; // its resident size before the read
};

uint64_t ResidentBytes() {
    long pages = 0, resident = 0;
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return uint64_t(resident) * uint64_t(sysconf(_SC_PAGESIZE));
}

// Set in the child by OursReadAndDraw: the seconds from the end of the read to the first picture.
double g_pictureSeconds = -1.0;

uint64_t SamplesOf(const std::vector<std::unique_ptr<CTrace>> &traces) {
    uint64_t samples = 0;
    for (const auto &trace : traces)
        for (const auto &segment : trace->m_segments)
            samples += uint64_t(segment->m_count);
    return samples;
}

MseedFileData ReadOrExit(const std::string &path) {
    MseedFileData data = ReadMseedFiles({path});
    if (!data.problems.empty()) {
        std::fprintf(stderr, "%s\n", data.problems.front().c_str());
        std::exit(3);
    }
    return data;
}

uint64_t OursRead(const std::string &path) {
    return SamplesOf(ReadOrExit(path).traces);
}

// The read, then the picture the trace window shows once it has the traces (the model's file
// mode, the Auto mode, 1600 x 900), as the window draws it.
uint64_t OursReadAndDraw(const std::string &path) {
    MseedFileData data = ReadOrExit(path);
    const uint64_t samples = SamplesOf(data.traces);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "mseed_read_bench";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv); // fonts; made before the clock starts
    const double start = Now(CLOCK_MONOTONIC);
    CTraceModel model;
    model.ApplyFiles(std::move(data.traces));
    TraceScene scene;
    scene.traces = TraceList(model.Traces());
    scene.display = &model.DisplayList();
    scene.view = model.View();
    scene.axisHeight = TraceAxisHeight();
    const QImage picture = ComposeScene(scene, 1600, 900, DefaultCurrentTrace(scene));
    g_pictureSeconds = picture.isNull() ? -1.0 : Now(CLOCK_MONOTONIC) - start;
    return samples;
}

uint64_t LibmseedRead(const std::string &path) {
    MSTraceGroup *group = nullptr;
    if (ms_readtraces(&group, const_cast<char *>(path.c_str()), 0, -1.0, -1.0, 0, 1, 1, 0) !=
        MS_NOERROR)
        std::exit(3);
    uint64_t samples = 0;
    for (MSTrace *t = group->traces; t; t = t->next)
        samples += uint64_t(t->numsamples);
    mst_freegroup(&group);
    return samples;
}

// Runs reader in a child process and measures it there.
Figures Measure(uint64_t (*reader)(const std::string &), const std::string &path) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::exit(2);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        Figures f;
        f.startBytes = ResidentBytes();
        const double wall = Now(CLOCK_MONOTONIC), cpu = Now(CLOCK_PROCESS_CPUTIME_ID);
        f.samples = reader(path);
        f.wall = Now(CLOCK_MONOTONIC) - wall;
        f.cpu = Now(CLOCK_PROCESS_CPUTIME_ID) - cpu;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        f.peakBytes = uint64_t(usage.ru_maxrss) * 1024;
        f.picture = g_pictureSeconds;
        const bool sent = write(pipeFds[1], &f, sizeof f) == ssize_t(sizeof f);
        _exit(sent ? 0 : 2);
    }
    close(pipeFds[1]);
    Figures f;
    const bool got = read(pipeFds[0], &f, sizeof f) == ssize_t(sizeof f);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a reader failed\n");
        std::exit(3);
    }
    return f;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    uint64_t total = 250'000'000;
    int runs = 3;
    std::string path = "/dev/shm/quaver-mseed-read-bench-" + std::to_string(getpid()) + ".mseed";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--file" && i + 1 < argc)
            path = argv[++i];
        else
            total = std::strtoull(argv[i], nullptr, 10);
    }
    const double writeStart = Now(CLOCK_MONOTONIC);
    const uint64_t bytes = WriteFile(path, total);
    std::printf("file: %s, %.1f MB, %d streams, written in %.1f s\n", path.c_str(), bytes / 1e6,
                kStreams, Now(CLOCK_MONOTONIC) - writeStart);

    std::vector<double> oursWall, oursCpu, libWall, libCpu;
    Figures ours, lib;
    uint64_t peak = 0, start = 0;
    for (int r = 0; r < runs; ++r) {
        ours = Measure(OursRead, path);
        lib = Measure(LibmseedRead, path);
        oursWall.push_back(ours.wall);
        oursCpu.push_back(ours.cpu);
        libWall.push_back(lib.wall);
        libCpu.push_back(lib.cpu);
        peak = std::max(peak, ours.peakBytes);
        start = std::max(start, ours.startBytes);
        if (ours.samples != lib.samples) {
            std::fprintf(stderr, "samples differ: %llu against %llu\n",
                         (unsigned long long)ours.samples, (unsigned long long)lib.samples);
            unlink(path.c_str());
            return 3;
        }
    }
    const Figures drawn = Measure(OursReadAndDraw, path);
    unlink(path.c_str());

    const double samples = double(ours.samples);
    std::printf("samples: %.1f M (%.2f bytes/sample in the file), medians of %d runs\n",
                samples / 1e6, double(bytes) / samples, runs);
    std::printf("ReadMseedFiles: wall %.3f s, cpu %.3f s (%.0f M samples/s)\n", Median(oursWall),
                Median(oursCpu), samples / Median(oursWall) / 1e6);
    std::printf("ms_readtraces:  wall %.3f s, cpu %.3f s (%.0f M samples/s)\n", Median(libWall),
                Median(libCpu), samples / Median(libWall) / 1e6);
    std::printf("ratio ours/libmseed: wall %.2f, cpu %.2f\n", Median(oursWall) / Median(libWall),
                Median(oursCpu) / Median(libCpu));
    std::printf("peak resident of our read: %.1f MB = %.2f bytes/sample (%.2f above the %.1f MB "
                "before it); libmseed's: %.2f bytes/sample\n",
                peak / 1e6, double(peak) / samples, double(peak - start) / samples, start / 1e6,
                double(lib.peakBytes) / samples);
    std::printf("first picture (Auto, 1600 x 900) %.3f s after the read ended\n", drawn.picture);
    return 0;
}
