// Live load cycles against halod's growing synthetic streams: the packets reach the traces in
// batches while the fetch goes on, every sample exactly once across dropped connections and
// alerts, with the outage kept; heartbeats alone keep the fetch going; Cancel ends the fetch
// with what arrived.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "display/load_cycle.h"
#include "load_fixture.h"
#include "server/release_clock.h"
#include "server/synthetic.h"
#include "transport/weft.h"
#include "vex/request.h"

namespace {

constexpr double kRate = 100.0;

HalodSyntheticSpec Growing(const char *sta, double begin) {
    return HalodSyntheticSpec{sta, "HHZ", "00", kRate, begin, 0, true};
}

std::vector<std::unique_ptr<CTrace>> TracesFor(std::initializer_list<const char *> stations) {
    // Channel, location and rate equal those of Growing, so that packets find their trace. The
    // unique_ptrs can't be copied, so the cycle works on the caller's vector: declare it before
    // the cycle, to be destroyed after it.
    std::vector<std::unique_ptr<CTrace>> traces;
    for (const char *sta : stations)
        traces.push_back(std::make_unique<CTrace>(sta, "HHZ", "00", kRate));
    return traces;
}

LoadSettings QuickSettings() {
    LoadSettings s;
    s.resumeDelayMs = 20;
    s.retryDelayMs = 20;
    // Zero sets no limit on the time without data, so that a quiet or refused fetch runs on until
    // Cancel.
    s.stallLimit = std::chrono::milliseconds(0);
    return s;
}

// The samples of trace in time order must be the generator's run from the stream's begin on,
// each exactly once and without a hole.
void ExpectExactlyOnce(const CTrace &trace, double begin, const char *name) {
    std::vector<const CTraceSegment *> segments;
    for (const auto &s : trace.m_segments)
        segments.push_back(s.get());
    std::sort(segments.begin(), segments.end(), [](const CTraceSegment *a, const CTraceSegment *b) {
        return a->m_begin < b->m_begin;
    });
    ASSERT_FALSE(segments.empty()) << name;
    // Sample numbers are compared instead of times: near the present epoch doubles lie about
    // 2.4e-7 s apart, which is 0.000024 of a sample at this rate, so rounding gives the exact
    // number.
    int64_t next = std::llround((segments.front()->m_begin - begin) * kRate);
    EXPECT_EQ(next, 0) << name << ": the first sample is the stream's first";
    for (const CTraceSegment *s : segments) {
        // After one segment of 10 samples next is 10: a packet filed twice would start at 0 again,
        // a lost one would leave the following segment at 20. The assertion leaves the function,
        // as later numbers would mean nothing.
        ASSERT_EQ(std::llround((s->m_begin - begin) * kRate), next)
            << name << ": gap or overlap at " << s->m_begin;
        std::vector<int32_t> want(size_t(s->m_count));
        // The generator is seeded with the stream's full name and can start at a given sample
        // number, so samples filed in the other stream's trace fail here even when their times
        // fit.
        HalodSynthetic(halodHashText(name)).fill(next, want.size(), want.data());
        ASSERT_EQ(std::vector<int32_t>(s->m_samples, s->m_samples + s->m_count), want);
        next += s->m_count;
    }
}

// Takes batches for seconds, as the user-interface thread would when told.
uint64_t FollowFor(CLoadCycle &cycle, std::atomic<int> &told, double seconds) {
    uint64_t taken = 0;
    const double until = halodWallClock() + seconds;
    while (halodWallClock() < until) {
        // The count is zeroed before the batch is taken. A notice that comes during TakeArrivals
        // then stays for the next round; zeroing afterwards would lose it.
        if (told.exchange(0) > 0)
            taken += cycle.TakeArrivals().segments;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return taken + cycle.TakeArrivals().segments;
}

} // namespace

TEST(LiveCycle, BatchesArriveWhileTheStreamsGrowEverySampleOnce) {
    // Whole seconds, between 2 and 3 s back: 200 to 300 samples, or at least 20 packets of 10, are
    // there before the request. The check of early rests on this.
    const double begin = std::floor(halodWallClock() - 2.0);
    HalodConfig config;
    config.synthetic = {Growing("AAA", begin), Growing("BBB", begin)};
    config.packetSamples = 10; // a packet every 100 ms
    config.heartbeatSec = 0.05;
    LoadServer server(config);
    auto traces = TracesFor({"AAA", "BBB"});
    CLoadCycle cycle(traces, begin, VEX_TIME_FOREVER, "127.0.0.1", server.Port(), QuickSettings());
    ASSERT_TRUE(cycle.Live());
    std::atomic<int> told{0};
    cycle.SetOnArrived([&] { told.fetch_add(1); });
    cycle.Start();
    FollowFor(cycle, told, 0.3);
    const size_t early = traces[0]->m_segments.size();
    EXPECT_GE(early, 20u) << "the two seconds before the request came at once";
    FollowFor(cycle, told, 0.6);
    EXPECT_FALSE(cycle.Finished()) << "a live fetch has no end of its own";
    EXPECT_GT(traces[0]->m_segments.size(), early + 3) << "new packets kept coming";
    const auto started = std::chrono::steady_clock::now();
    cycle.Cancel();
    EXPECT_TRUE(cycle.WaitFinished(std::chrono::seconds(2)));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    cycle.Deliver();
    EXPECT_EQ(cycle.End(), LoadEnd::Cancelled);
    ExpectExactlyOnce(*traces[0], begin, "AAA.HHZ.00");
    ExpectExactlyOnce(*traces[1], begin, "BBB.HHZ.00");
    EXPECT_EQ(cycle.Progress().outageBegin, 0.0) << "no connection was lost";
}

// Connections that end after a few packets, closed without a word or with an alert (the server
// shutting down), and packets that come late: each sample once, the outage kept.
struct LiveFault {
    const char *name;
    // A plain function pointer, so the lambdas given below can't capture. It runs before the
    // server is built, since it changes the configuration the server starts from.
    void (*apply)(HalodConfig &);
    bool outage;
};

class LiveCycleFaults : public testing::TestWithParam<LiveFault> {};

TEST_P(LiveCycleFaults, EverySampleArrivesOnce) {
    // Between 1 and 2 s back, so 10 or more packets wait at the start. That is more than the 7
    // after which a connection ends, so the backlog alone needs a second connection.
    const double begin = std::floor(halodWallClock() - 1.0);
    HalodConfig config;
    config.synthetic = {Growing("AAA", begin)};
    config.packetSamples = 10;
    config.heartbeatSec = 0.05;
    GetParam().apply(config);
    LoadServer server(config);
    auto traces = TracesFor({"AAA"});
    CLoadCycle cycle(traces, begin, VEX_TIME_FOREVER, "127.0.0.1", server.Port(), QuickSettings());
    std::atomic<int> told{0};
    cycle.SetOnArrived([&] { told.fetch_add(1); });
    cycle.Start();
    FollowFor(cycle, told, 1.5);
    const LoadProgress progress = cycle.Progress();
    cycle.Cancel();
    cycle.Deliver();
    if (GetParam().outage) {
        EXPECT_GT(progress.outageBegin, begin) << "the loss of the connection was noted";
        EXPECT_GE(progress.outageEnd, progress.outageBegin) << "and that packets came again";
    }
    // The backlog of at least 10 packets and some 15 made during the 1.5 s give about 25; asking
    // for 15 leaves room for the reconnection pauses.
    EXPECT_GE(traces[0]->m_segments.size(), 15u) << "data kept coming";
    ExpectExactlyOnce(*traces[0], begin, "AAA.HHZ.00");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LiveCycleFaults,
    testing::Values(LiveFault{"Dropped",
                              [](HalodConfig &c) {
                                  c.dropAfter = 7;
                                  c.dropEvery = true;
                              },
                              true},
                    LiveFault{"Alert",
                              [](HalodConfig &c) {
                                  c.alertAfter = 7;
                                  c.alertCode = WEFT_ALERT_SHUTDOWN;
                                  c.dropEvery = true;
                              },
                              true},
                    LiveFault{"SlowPackets", [](HalodConfig &c) { c.packetDelayMs = 30; }, false}),
    [](const testing::TestParamInfo<LiveFault> &info) { return std::string(info.param.name); });

// The stream has 5 s of samples to send, but the server holds them back and sends heartbeats,
// about ten in the half second followed. They must neither end the fetch nor count as an arrival.
TEST(LiveCycle, HeartbeatsOnlyKeepTheFetchGoingWithNothingFiled) {
    HalodConfig config;
    config.synthetic = {Growing("AAA", std::floor(halodWallClock() - 5.0))};
    config.heartbeatSec = 0.05;
    config.heartbeatsOnly = true;
    LoadServer server(config);
    auto traces = TracesFor({"AAA"});
    CLoadCycle cycle(traces, halodWallClock() - 5.0, VEX_TIME_FOREVER, "127.0.0.1", server.Port(),
                     QuickSettings());
    std::atomic<int> told{0};
    cycle.SetOnArrived([&] { told.fetch_add(1); });
    cycle.Start();
    EXPECT_EQ(FollowFor(cycle, told, 0.5), 0u);
    EXPECT_FALSE(cycle.Finished()) << "a quiet live stream is no reason to stop";
    EXPECT_EQ(told.load(), 0);
    cycle.Cancel();
    EXPECT_TRUE(cycle.WaitFinished(std::chrono::seconds(2)));
    cycle.Deliver();
    EXPECT_TRUE(traces[0]->m_segments.empty());
}

TEST(LiveCycle, RefusedServerIsRetriedAndSaysSoUntilCancelled) {
    int port = 0;
    {
        LoadServer probe(HalodConfig{});
        port = probe.Port();
    } // closed again: connections are refused
    auto traces = TracesFor({"AAA"});
    CLoadCycle cycle(traces, halodWallClock() - 60, VEX_TIME_FOREVER, "127.0.0.1", port,
                     QuickSettings());
    cycle.Start();
    // With 20 ms between attempts there is time for about 15; two are enough to show that it
    // retries.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const LoadProgress progress = cycle.Progress();
    EXPECT_FALSE(progress.finished) << "a live fetch keeps trying";
    EXPECT_GE(progress.failedAttempts, 2u);
    EXPECT_NE(progress.attempt.find("refused"), std::string::npos) << progress.attempt;
    cycle.Cancel();
    EXPECT_TRUE(cycle.WaitFinished(std::chrono::seconds(2)));
    cycle.Deliver();
    EXPECT_TRUE(traces[0]->m_segments.empty());
}
