// quaver-cli fetch --follow against halod's live synthetic streams: lines and records written as
// the packets come due, Ctrl-C, a dropped connection, a server that only sends heartbeats or ends
// the streams.

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "cli/cli_text.h"
#include "cli_child.h"
#include "cli_support.h"
#include "server/release_clock.h"
#include "server/synthetic.h"
#include "transport/weft.h"

using namespace clitest;
using Clock = std::chrono::steady_clock;

namespace {

HalodConfig liveConfig(std::initializer_list<const char *> channels, double rate, double begin,
                       size_t packetSamples) {
    HalodConfig c;
    for (const char *cha : channels)
        c.synthetic.push_back(HalodSyntheticSpec{"SYN", cha, "00", rate, begin, 0, true});
    c.packetSamples = packetSamples;
    c.heartbeatSec = 0.05;
    return c;
}

// A begin back seconds before now, on a whole millisecond.
double liveBegin(double back) {
    return std::floor((halodWallClock() - back) * 1000.0) / 1000.0;
}

std::string secondsText(double t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", t);
    return buf;
}

std::vector<int32_t> generated(const std::string &name, size_t n) {
    std::vector<int32_t> out(n);
    HalodSynthetic(halodHashText(name.c_str())).fill(0, n, out.data());
    return out;
}

template <class Pred> bool waitFor(Pred done, std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    while (!done() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

void sleepUntilWallClock(double t) {
    const double wait = t - halodWallClock();
    if (wait > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

size_t lineCount(const std::string &text) {
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

// The lines of text, whole ones only, checked to be each stream's samples from its first on,
// every one once, at its time; the count of lines per stream.
std::map<std::string, size_t> checkLines(const std::string &text, double begin, double rate) {
    std::map<std::string, std::vector<int32_t>> values;
    std::istringstream in(text);
    std::string name, time;
    long value = 0;
    while (in >> name >> time >> value) {
        std::vector<int32_t> &v = values[name];
        double t = 0;
        EXPECT_TRUE(cliParseTime(time.c_str(), &t)) << time;
        EXPECT_NEAR(t, begin + double(v.size()) / rate, 1e-6) << name << " sample " << v.size();
        v.push_back(int32_t(value));
    }
    std::map<std::string, size_t> counts;
    for (const auto &[stream, v] : values) {
        EXPECT_EQ(v, generated(stream, v.size())) << stream;
        counts[stream] = v.size();
    }
    return counts;
}

off_t fileSize(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

} // namespace

// Stdout is a file, which the text sink would otherwise fill in large writes: each packet's lines
// must still be there once it has come due, for both streams, whose packets come due together.
TEST(CliFollow, WritesEachPacketAsItComesAndCtrlCEndsWith130) {
    const double rate = 10, begin = liveBegin(0);
    Halod halod(liveConfig({"HHZ", "HHN"}, rate, begin, 10));
    TempDir dir;
    const std::string out = dir.path("out"), err = dir.path("err");
    CliChild child({"fetch", "--follow", "--server", "127.0.0.1", "--port", halod.portText(),
                    "--begin", secondsText(begin), "SYN.HHZ.00+SYN.HHN.00"},
                   out, err);
    // Packets of ten samples come due at begin + 0.9 and begin + 1.9; the next at begin + 2.9.
    sleepUntilWallClock(begin + 2.5);
    const std::map<std::string, size_t> running = checkLines(wholeFile(out), begin, rate);
    EXPECT_EQ(running, (std::map<std::string, size_t>{{"SYN.HHN.00", 20}, {"SYN.HHZ.00", 20}}))
        << wholeFile(err);
    child.signal(SIGINT);
    EXPECT_EQ(child.wait(std::chrono::seconds(10)), 130) << wholeFile(err);

    const std::string text = wholeFile(out);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last line is whole";
    EXPECT_EQ(checkLines(text, begin, rate), running) << "the whole packets that had arrived";
    EXPECT_NE(wholeFile(err).find("quaver-cli: interrupted"), std::string::npos) << wholeFile(err);
}

// The server drops the connection after a few packets; the client resumes at the sample after
// the last one written.
TEST(CliFollow, EverySampleOnceAcrossADroppedConnection) {
    const double rate = 1000, begin = liveBegin(0.1);
    HalodConfig config = liveConfig({"HHZ"}, rate, begin, 25);
    config.dropAfter = 20;
    Halod halod(config);
    TempDir dir;
    const std::string out = dir.path("out"), err = dir.path("err");
    CliChild child({"fetch", "--follow", "--server", "127.0.0.1", "--port", halod.portText(),
                    "--begin", secondsText(begin), "SYN.HHZ.00"},
                   out, err);
    ASSERT_TRUE(waitFor([&] { return halod.server().accepted() >= 2; }, std::chrono::seconds(9)))
        << wholeFile(err);
    // Beyond what the first connection brought, and some live packets of the second.
    ASSERT_TRUE(waitFor([&] { return lineCount(wholeFile(out)) > 20 * 25 + 500; },
                        std::chrono::seconds(3)));
    child.signal(SIGINT);
    EXPECT_EQ(child.wait(std::chrono::seconds(10)), 130) << wholeFile(err);
    const std::string text = wholeFile(out);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_GT(checkLines(text, begin, rate)["SYN.HHZ.00"], size_t(20 * 25 + 500));
}

// The file holds whole records, readable while the fetch goes on; Ctrl-C adds the partial last.
TEST(CliFollow, MseedRecordsAreReadableWhileTheFetchRuns) {
    const double rate = 1000, begin = liveBegin(0.1);
    Halod halod(liveConfig({"HHZ"}, rate, begin, 25));
    TempDir dir;
    const std::string path = dir.path("live.mseed"), err = dir.path("err");
    CliChild child({"fetch", "--follow", "--server", "127.0.0.1", "--port", halod.portText(),
                    "--begin", secondsText(begin), "--record-length", "512", "-o", path,
                    "SYN.HHZ.00"},
                   dir.path("out"), err);
    ASSERT_TRUE(waitFor([&] { return fileSize(path) >= 4 * 512; }, std::chrono::seconds(5)))
        << wholeFile(err);
    const off_t size = fileSize(path);
    EXPECT_EQ(size % 512, 0);
    const std::vector<Trace> running = readTraces(path);
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0].station, "SYN");
    EXPECT_NEAR(running[0].begin, begin, 1e-6);
    EXPECT_EQ(running[0].samples, generated("SYN.HHZ.00", running[0].samples.size()));
    EXPECT_GE(running[0].samples.size(), 4u * 100);

    child.signal(SIGINT);
    EXPECT_EQ(child.wait(std::chrono::seconds(10)), 130) << wholeFile(err);
    const std::vector<Trace> done = readTraces(path);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_GT(done[0].samples.size(), running[0].samples.size());
    EXPECT_EQ(done[0].samples, generated("SYN.HHZ.00", done[0].samples.size()));
}

// Heartbeats keep the connection but bring no samples: --timeout gives up on them.
TEST(CliFollow, TimeoutCountsTheTimeWithoutSamples) {
    HalodConfig config = liveConfig({"HHZ"}, 100, liveBegin(1), 10);
    config.heartbeatsOnly = true;
    Halod halod(config);
    const auto start = Clock::now();
    const CliRun r = cli({"fetch", "--follow", "--timeout", "1", "--server", "127.0.0.1", "--port",
                          halod.portText(), "SYN.HHZ.00"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("no data from 127.0.0.1:" + halod.portText() + " for 1 s; giving up"),
              std::string::npos)
        << r.err;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

// A server that ends the streams (alert "done") ends the fetch as complete.
TEST(CliFollow, TheServerEndingTheStreamsEndsTheFetch) {
    const double rate = 1000, begin = liveBegin(0.1);
    HalodConfig config = liveConfig({"HHZ"}, rate, begin, 25);
    config.alertAfter = 10;
    config.alertCode = WEFT_ALERT_DONE;
    Halod halod(config);
    const CliRun r = cli({"fetch", "--follow", "--server", "127.0.0.1", "--port", halod.portText(),
                          "--begin", secondsText(begin), "SYN.HHZ.00"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(checkLines(r.out, begin, rate)["SYN.HHZ.00"], 10u * 25);
}
