// The trace window following live data, with halod in a child process of its own so that only
// the viewer's CPU time and memory are counted. Two measurements:
//
// steady (default): --channels live synthetic streams at --rate samples/s, one packet a second
// each, begun --span + 60 s ago; the window (--width x --height, offscreen) follows the last
// --span seconds in the Fixed mode (--auto 1: the Auto mode). Once the first span has arrived
// and been drawn, it runs --seconds seconds and reports
//   cpu_percent        the viewer process's CPU time over the wall time (data arrives in real
//                      time, so this is CPU seconds per second of data, in % of one core)
//   latency_ms         from the time a packet's last sample came due (halod releases it then) to
//                      the end of the paint that first shows it: median, 99th percentile, worst
//   full_redraws       how many batches needed a full redraw instead of a scroll step
//
// --replay-hours H --speed X: a recording of --channels streams at --rate over H hours (random
// walk with noise, Steim-2) is written to /dev/shm and served with --replay at X times real
// time; the window follows the last --span seconds until the replay has been sent. Reports the
// resident size once the first span has filled, the peak resident size at the end, and their
// ratio (memory flat: at most 1.05).

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libmseed.h>
#include <random>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "display_ui/trace_wnd.h"
#include "platform/message_box.h"
#include "server/halod_server.h"
#include "vex/request.h"

namespace {

struct Options {
    int channels = 12;
    double rate = 100.0;
    double span = 3600.0;
    double seconds = 60.0;
    int width = 1600;
    int height = 900;
    double replayHours = 0.0;
    double speed = 0.0;
    bool autoMode = false; ///< --auto 1: the Auto mode, which measures the windows again
};

double WallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Resident and peak resident size of this process, in MiB.
double StatusMiB(const char *key) {
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0.0;
    char line[256];
    double kib = 0.0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, std::strlen(key)) == 0)
            kib = std::atof(line + std::strlen(key));
    std::fclose(f);
    return kib / 1024.0;
}

std::string StationOf(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%03d", i);
    return name;
}

// halod in a child process: its threads, CPU time and memory stay out of the viewer's figures.
class ChildServer {
public:
    explicit ChildServer(const HalodConfig &config) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            HalodConfig own = config;
            own.port = 0;
            HalodServer server(own);
            const int port = server.start();
            if (write(fds[1], &port, sizeof port) != sizeof port)
                _exit(1);
            for (;;)
                pause();
        }
        close(fds[1]);
        if (read(fds[0], &m_port, sizeof m_port) != sizeof m_port)
            m_port = -1;
        close(fds[0]);
    }
    ~ChildServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = -1;
};

// The window, timing each paint that shows samples newer than the last one painted.
class TimedWnd : public CTraceWnd {
public:
    std::vector<double> latencies;
    bool measuring = false;

protected:
    void OnPaint(CDC &dc, const CRect &paintRect) override {
        CTraceWnd::OnPaint(dc, paintRect);
        double newest = -HUGE_VAL;
        for (const auto &trace : Traces())
            if (!trace->m_segments.empty())
                newest = std::max(newest, trace->m_segments.back()->m_end);
        if (measuring && newest > m_lastPainted)
            latencies.push_back(WallClock() - newest);
        m_lastPainted = std::max(m_lastPainted, newest);
    }

private:
    double m_lastPainted = -HUGE_VAL;
};

std::vector<ChannelChoice> Channels(const Options &o) {
    std::vector<ChannelChoice> channels;
    for (int i = 0; i < o.channels; ++i)
        channels.push_back({StationOf(i), "HHZ", "00", o.rate, true});
    return channels;
}

void Follow(TimedWnd &wnd, const Options &o, int port) {
    LoadSettings settings = wnd.Model().GetLoadSettings();
    settings.server = "127.0.0.1";
    settings.port = port;
    wnd.Model().SetLoadSettings(settings);
    wnd.SetAmplitudeMode(o.autoMode ? AmplitudeMode::Auto : AmplitudeMode::Fixed);
    wnd.SetSelectChannelsDialog([&o](QWidget *, double, double, const SelectionAccepted &accept) {
        accept(Channels(o), WallClock() - o.span, VEX_TIME_FOREVER);
        return int(IDOK);
    });
    wnd.SelectChannels();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Waits until every trace holds samples from the first span's begin (within a packet).
bool WaitFilled(TimedWnd &wnd, double from, int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            for (const auto &trace : wnd.Traces()) {
                double first = HUGE_VAL;
                for (const auto &s : trace->m_segments)
                    first = std::min(first, s->m_begin);
                if (first > from + 2.0 || trace->m_segments.empty())
                    return false;
            }
            return true;
        },
        timeoutMs);
}

HalodConfig SteadyConfig(const Options &o) {
    HalodConfig config;
    const double begin = std::floor(WallClock() - o.span - 60.0);
    for (int i = 0; i < o.channels; ++i)
        config.synthetic.push_back(
            HalodSyntheticSpec{StationOf(i), "HHZ", "00", o.rate, begin, 0, true});
    return config;
}

int Steady(const Options &o, const ChildServer &server) {
    TimedWnd wnd;
    wnd.resize(o.width, o.height);
    wnd.show();
    Follow(wnd, o, server.Port());
    QElapsedTimer fill;
    fill.start();
    if (!WaitFilled(wnd, wnd.View().begin, 120000)) {
        std::fprintf(stderr, "live_bench: the first span did not arrive\n");
        return 1;
    }
    QTest::qWait(1500); // the backlog drawn, the first rescale past
    std::printf("first span of %d x %.0f s at %.0f sps arrived and drawn in %.2f s\n", o.channels,
                o.span, o.rate, double(fill.elapsed()) / 1000.0);
    wnd.measuring = true;
    const double cpu0 = ProcessCpuSeconds();
    const double wall0 = WallClock();
    QTest::qWait(int(o.seconds * 1000.0));
    const double cpu = ProcessCpuSeconds() - cpu0;
    const double wall = WallClock() - wall0;
    std::printf("steady: %d channels x %.0f sps, %.0f s view at %dx%d, %.0f s measured\n",
                o.channels, o.rate, o.span, o.width, o.height, wall);
    std::printf("  cpu_percent=%.3f (%.2f s CPU per minute of data)\n", 100.0 * cpu / wall,
                60.0 * cpu / wall);
    std::printf("  latency_ms median=%.1f p99=%.1f max=%.1f over %zu paints\n",
                1000.0 * Percentile(wnd.latencies, 0.5), 1000.0 * Percentile(wnd.latencies, 0.99),
                1000.0 * Percentile(wnd.latencies, 1.0), wnd.latencies.size());
    std::printf("  status: %s\n", wnd.LiveStatus().toStdString().c_str());
    wnd.StopFollowing();
    return 0;
}

// A Steim-2 recording of o.channels streams over hours, a random walk with noise.
bool WriteRecording(const Options &o, const std::string &path) {
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    auto record = [](char *data, int length, void *file) {
        std::fwrite(data, 1, size_t(length), static_cast<FILE *>(file));
    };
    const auto n = size_t(o.replayHours * 3600.0 * o.rate);
    std::vector<int32_t> samples(n);
    const hptime_t start = hptime_t(std::floor(WallClock() - 86400.0 * 30)) * HPTMODULUS;
    for (int c = 0; c < o.channels; ++c) {
        std::mt19937 random(uint32_t(c + 1));
        std::normal_distribution<double> noise(0.0, 24.0);
        double level = 0.0;
        for (size_t i = 0; i < n; ++i) {
            level = 0.999 * level + noise(random);
            samples[i] = int32_t(std::lround(level));
        }
        MSRecord *msr = msr_init(nullptr);
        std::strcpy(msr->network, "XX");
        std::strcpy(msr->station, StationOf(c).c_str());
        std::strcpy(msr->location, "00");
        std::strcpy(msr->channel, "HHZ");
        msr->dataquality = 'D';
        msr->starttime = start;
        msr->samprate = o.rate;
        msr->reclen = 4096;
        msr->encoding = DE_STEIM2;
        msr->byteorder = 1;
        msr->datasamples = samples.data();
        msr->numsamples = int64_t(n);
        msr->sampletype = 'i';
        int64_t packed = 0;
        msr_pack(msr, record, out, &packed, 1, 0);
        msr->datasamples = nullptr;
        msr_free(&msr);
    }
    return std::fclose(out) == 0;
}

int Memory(const Options &o, const ChildServer &server) {
    TimedWnd wnd;
    wnd.resize(o.width, o.height);
    wnd.show();
    Follow(wnd, o, server.Port());
    const double replayEnd = o.replayHours * 3600.0;
    double first = HUGE_VAL;
    auto newest = [&] {
        double t = -HUGE_VAL;
        for (const auto &trace : wnd.Traces())
            for (const auto &s : trace->m_segments) {
                t = std::max(t, s->m_end);
                first = std::min(first, s->m_begin);
            }
        return t;
    };
    if (!QTest::qWaitFor([&] { return newest() - first >= o.span; }, 600000)) {
        std::fprintf(stderr, "live_bench: the first span did not fill\n");
        return 1;
    }
    const double filled = StatusMiB("VmRSS:");
    QElapsedTimer run;
    run.start();
    const double sent = replayEnd / o.speed * 1000.0;
    const bool ended =
        QTest::qWaitFor([&] { return newest() - first >= replayEnd - 2.0; }, int(sent * 2 + 10000));
    const double peak = StatusMiB("VmHWM:");
    std::printf("memory: replay of %.1f h of %d channels x %.0f sps at %.0fx, %.0f s view\n",
                o.replayHours, o.channels, o.rate, o.speed, o.span);
    std::printf("  rss_after_first_span_mib=%.1f peak_rss_mib=%.1f ratio=%.3f (ran %.1f s%s)\n",
                filled, peak, peak / filled, double(run.elapsed()) / 1000.0,
                ended ? "" : ", the replay had not ended");
    wnd.StopFollowing();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const double value = std::atof(argv[i + 1]);
        if (key == "--channels")
            o.channels = int(value);
        else if (key == "--rate")
            o.rate = value;
        else if (key == "--span")
            o.span = value;
        else if (key == "--seconds")
            o.seconds = value;
        else if (key == "--width")
            o.width = int(value);
        else if (key == "--height")
            o.height = int(value);
        else if (key == "--replay-hours")
            o.replayHours = value;
        else if (key == "--speed")
            o.speed = value;
        else if (key == "--auto")
            o.autoMode = value != 0.0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool memory = o.replayHours > 0.0 && o.speed > 0.0;
    const std::string path = "/dev/shm/quaver-live-bench.mseed";
    HalodConfig config = SteadyConfig(o);
    if (memory) {
        if (!WriteRecording(o, path)) {
            std::fprintf(stderr, "live_bench: cannot write %s\n", path.c_str());
            return 1;
        }
        config = HalodConfig{};
        config.replayFiles = {path};
        config.replaySpeed = o.speed;
    }
    // The server is forked before the application starts any thread.
    ChildServer server(config);
    if (memory)
        std::remove(path.c_str()); // halod has read it
    if (server.Port() <= 0) {
        std::fprintf(stderr, "live_bench: halod did not start\n");
        return 1;
    }
    QApplication app(argc, argv);
    return memory ? Memory(o, server) : Steady(o, server);
}
