// What the client does with packets it can't use, broken frames, and a caller that wants to stop.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

#include "e2e_support.h"

using namespace e2e;
using Clock = std::chrono::steady_clock;

// Runs one request over two streams, a generated one that the server sends as compressed 16-bit
// packets wherever its samples allow and the demo file. The refusals are counted in f.again by
// fetch, which reads on, so the demo samples arriving complete show that a refusal costs one
// packet and not the request.
TEST(E2eRobustness, CompressedSixteenBitPacketsAreSkippedAndReadingGoesOn) {
    HalodConfig config;
    config.mseedFiles = {QUAVER_DEMO_MSEED};
    // ABC's samples fit 16 bits and come first; the demo's don't and follow.
    config.synthetic = {{"ABC", "HHZ", "00", 100, kT0, kT0 + 60}};
    config.int16 = true;
    config.compress16 = true;
    config.packetSamples = 500;
    Halod halod(config);
    Demo demo;
    Lines log;
    // The window ends a second past the demo's last sample, so that sample is inside it and the
    // comparison with the whole of demo.samples can hold.
    const Fetch f = fetch(halod.port(), "ABC.HHZ.00+COLA.LHZ.00", kT0, demo.end + 1, log.log());
    ASSERT_EQ(f.last, VEX_READ_DONE) << log.all();
    EXPECT_GT(f.again, 0) << "no compressed 16-bit packet was refused";
    EXPECT_EQ(f.samples("COLA.LHZ.00"), demo.samples);
    // Packets whose samples needed 32 bits were still decoded: each is a whole run of the
    // generator's samples.
    int64_t first = 0;
    const std::vector<int32_t> want = halod.reference("ABC", "HHZ", "00", kT0, kT0 + 60, &first);
    for (const Packet &p : f.packets) {
        if (p.name != "ABC.HHZ.00")
            continue;
        // The reference starts at kT0, so at 100 samples/s a packet starting at kT0 + 5 has k =
        // 500. Rounding is needed because a double holding a time this large resolves only about
        // 0.24 microseconds.
        const int64_t k = std::llround((p.tofs - kT0) * 100);
        // Has to stop the test on failure, since std::equal below takes no end for want and would
        // read past it.
        ASSERT_LE(k + int64_t(p.samples.size()), int64_t(want.size()));
        EXPECT_TRUE(std::equal(p.samples.begin(), p.samples.end(), want.begin() + k));
    }
}

struct MalformedCase {
    HalodMalformed kind;
    const char *name;
    bool refusedPacket; ///< an extra broken packet is refused on the same connection
};

class E2eMalformed : public testing::TestWithParam<MalformedCase> {};

// The broken input ends in one of three ways: the packet alone is refused and the connection lives
// on, the connection is given up and resumed, or the request never opens. In each of them the
// samples finally fetched must equal the generator's.
TEST_P(E2eMalformed, IsRefusedWithoutHarmAndTheDataStillArrives) {
    const MalformedCase &c = GetParam();
    HalodConfig config;
    config.synthetic = {{"SYN", "HHZ", "00", 100, kT0, kT0 + 60}};
    config.packetSamples = 400;
    config.malformed = c.kind;
    Halod halod(config);
    Lines log;
    int64_t first = 0;
    const std::vector<int32_t> want = halod.reference("SYN", "HHZ", "00", kT0, kT0 + 60, &first);

    Fetch f = fetch(halod.port(), "SYN.HHZ.00", kT0, kT0 + 60, log.log());
    if (c.kind == HalodMalformed::Ack) {
        // A short entry in the acknowledgment fails the request itself; the next one works.
        EXPECT_FALSE(f.opened);
        EXPECT_TRUE(log.contains("vexAppendTwindReq")) << log.all();
        f = fetch(halod.port(), "SYN.HHZ.00", kT0, kT0 + 60, log.log());
    }
    ASSERT_EQ(f.last, VEX_READ_DONE) << log.all();
    // Compares in arrival order, so a sample lost, repeated or moved by the recovery fails here.
    EXPECT_EQ(f.samples("SYN.HHZ.00"), want);
    if (c.refusedPacket) {
        // One refusal and one accepted connection together show that the client dropped the broken
        // packet without reconnecting.
        EXPECT_EQ(f.again, 1);
        EXPECT_TRUE(log.contains("packet refused")) << log.all();
        EXPECT_EQ(halod.server().accepted(), 1u);
    } else if (c.kind != HalodMalformed::Ack) {
        // Ack is left out because its first request gave no connection that could be resumed.
        EXPECT_TRUE(log.contains("reconnected to")) << log.all();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, E2eMalformed,
    testing::Values(MalformedCase{HalodMalformed::Nbytes, "nbytes", true},
                    MalformedCase{HalodMalformed::Nsamp, "nsamp", true},
                    MalformedCase{HalodMalformed::Keocmp, "keocmp", true},
                    MalformedCase{HalodMalformed::Tag, "tag", false},
                    MalformedCase{HalodMalformed::Length, "length", false},
                    MalformedCase{HalodMalformed::Signature, "signature", false},
                    MalformedCase{HalodMalformed::Ack, "ack", false}),
    [](const testing::TestParamInfo<MalformedCase> &info) { return info.param.name; });

namespace {

// The two places where the reader can be blocked when the stop comes; the test picks the server
// faults that hold it there.
enum class Where { FrameWait, ResumePause };
enum class How { VexStop, CancelFlag };

struct StopCase {
    const char *name;
    Where where;
    How how;
};

class E2eStop : public testing::TestWithParam<StopCase> {};

} // namespace

// A second thread raises the stop while this one reads, and the time from the raising to the
// return of the read is limited to 500 ms.
TEST_P(E2eStop, FromAnotherThreadEndsTheReadPromptly) {
    const StopCase &c = GetParam();
    HalodConfig config;
    config.synthetic = {{"SYN", "HHZ", "00", 100, kT0, kT0 + 600}};
    config.packetSamples = 100;
    if (c.where == Where::FrameWait) {
        config.heartbeatsOnly = true; // the reader waits for a packet that never comes
    } else {
        // The first connection brings one packet and is then lost, which is why the resume cases
        // expect a packet count of 1.
        config.dropAfter = 1; // the reader pauses before reconnecting
        config.dropEvery = true;
    }
    Halod halod(config);
    Lines log;
    std::atomic<bool> cancel{false};
    // The client gets the flag only in the CancelFlag cases; in the others the pointer is null and
    // vexStop alone can end the read.
    VEX_PARAM par = param(halod.port(), log.log(), c.how == How::CancelFlag ? &cancel : nullptr);
    // param sets a 10 ms pause, which would be over before the stop raised 200 ms later, so the
    // client's own delay is put back.
    par.resumeDelayMs = VEX_RESUME_DELAY_MS;
    VexRequestPtr req(vexAllocSimpleDataRequest(kT0, kT0 + 600, "SYN.HHZ.00"));
    req->compress = VEX_COMPRESS_KEOCMP;
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc) << log.all();

    std::atomic<Clock::rep> raisedAt{0};
    std::thread stopper([&] {
        // Let the reader block first: in the frame wait at once, in the pause once the lost
        // connection is reported. The assertion holds however the two threads meet.
        const auto limit = Clock::now() + std::chrono::seconds(20);
        while (c.where == Where::ResumePause && !log.contains("vexReadGenericTS:ReadNextFrame") &&
               Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Taken before the stop is raised, so the measured delay can't come out shorter than the
        // real one.
        raisedAt.store(Clock::now().time_since_epoch().count());
        if (c.how == How::VexStop)
            vexStop(vc.get());
        else
            cancel.store(true);
    });
    VexReadStatus status = VEX_READ_PACKET;
    const auto started = Clock::now();
    int packets = 0;
    // The guard is looked at only between reads. Its 30 s exceed the stopper's longest wait of
    // about 20.2 s, so the stop is raised before the loop gives up.
    while (status != VEX_READ_STOPPED && Clock::now() - started < std::chrono::seconds(30)) {
        vexReadGenericTS(vc.get(), &status);
        packets += status == VEX_READ_PACKET;
    }
    // Taken before the join, so the time the stopper needs to finish isn't counted against the
    // read.
    const auto returned = Clock::now();
    // Must come before the first ASSERT, which returns from the test: destroying a thread that is
    // still joinable terminates the process.
    stopper.join();
    ASSERT_EQ(status, VEX_READ_STOPPED);
    const Clock::time_point raised{Clock::duration(raisedAt.load())};
    EXPECT_LT(returned - raised, std::chrono::milliseconds(500))
        << "the read went on for " << std::chrono::duration<double>(returned - raised).count()
        << " s after the stop";
    if (c.where == Where::ResumePause) {
        EXPECT_EQ(packets, 1);
    }
    VexReadStatus again;
    EXPECT_EQ(vexReadGenericTS(vc.get(), &again), nullptr);
    EXPECT_EQ(again, VEX_READ_STOPPED) << "the stop flag stays raised";
}

INSTANTIATE_TEST_SUITE_P(
    Client, E2eStop,
    testing::Values(StopCase{"VexStopInAFrameWait", Where::FrameWait, How::VexStop},
                    StopCase{"CancelFlagInAFrameWait", Where::FrameWait, How::CancelFlag},
                    StopCase{"VexStopInTheResumePause", Where::ResumePause, How::VexStop},
                    StopCase{"CancelFlagInTheResumePause", Where::ResumePause, How::CancelFlag}),
    [](const testing::TestParamInfo<StopCase> &info) { return info.param.name; });
