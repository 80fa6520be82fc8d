// halod's fault injection on a live request without end: each fault strikes as it does on
// stored data, in the middle of the live flow, and the next request is served as usual.

#include <functional>
#include <gtest/gtest.h>

#include "live_fixture.h"

namespace {

struct LiveFault {
    const char *name;
    std::function<void(HalodConfig *)> set;
    int packets;       ///< packets before the fault ends the connection; -1: the flow goes on
    int64_t alert;     ///< the alert that ends it; -1: none
    bool badFirst;     ///< a broken packet comes first
    bool refusedFirst; ///< the first connection is closed at once
};

void PrintTo(const LiveFault &c, std::ostream *os) {
    *os << c.name;
}

class LiveFaults : public testing::TestWithParam<LiveFault> {};

struct Seen {
    int packets = 0, bad = 0, heartbeats = 0;
    int64_t alert = -1;
    bool early = false;
    double lastTols = 0, ended = 0; ///< time of the newest sample received, end of the reading
};

// Requests SYN.HHZ.00 without end from begin and reads for seconds.
Seen follow(int port, double begin, double seconds) {
    Seen seen;
    RawClient client;
    EXPECT_TRUE(client.connect(port));
    EXPECT_TRUE(client.sendRequest({{"SYN", "HHZ", "00", begin, -4.0}}));
    Reply ack = readReply(client, 0);
    EXPECT_EQ(ack.entries.size(), 1u);
    for (const TimedFrame &t : recvUntil(client, halodWallClock() + seconds)) {
        RawPacket p;
        if (t.frame.type == 1012 && !(rawDecodePacket(t.frame, &p) && p.samples.size() == p.nsamp))
            ++seen.bad;
        else if (t.frame.type == 1012)
            ++seen.packets, seen.early = seen.early || t.arrived < p.tols, seen.lastTols = p.tols;
        seen.heartbeats += t.frame.type == WEFT_TYPE_HEARTBEAT;
        if (t.frame.type == WEFT_TYPE_ALERT)
            seen.alert = rawAlertCode(t.frame);
    }
    seen.ended = halodWallClock();
    return seen;
}

} // namespace

TEST_P(LiveFaults, StrikeTheFirstLiveRequestOnly) {
    const LiveFault &c = GetParam();
    const double begin = liveBegin(0.2);
    HalodConfig config;
    config.synthetic = {liveSpec("SYN", "HHZ", "00", 1000, begin)};
    config.packetSamples = 50;
    config.heartbeatSec = 0.02;
    c.set(&config);
    RunningServer s(config);
    if (c.refusedFirst) {
        RawClient refused;
        EXPECT_FALSE(refused.connect(s.port) && refused.handshakeReply.type == 1);
    }
    const Seen first = follow(s.port, begin, 0.4);
    if (c.packets >= 0) {
        EXPECT_EQ(first.packets, c.packets);
    } else {
        EXPECT_GE(first.packets, 8) << "the backlog, then a packet every 50 ms";
    }
    EXPECT_EQ(first.alert, c.alert);
    EXPECT_EQ(first.bad, c.badFirst ? 1 : 0);
    EXPECT_FALSE(first.early) << "no packet before it is due";

    const Seen second = follow(s.port, begin, 0.15);
    EXPECT_GE(second.packets, 7) << "the backlog of at least 0.2 s, then the live packets";
    EXPECT_GT(second.lastTols, second.ended - 0.3) << "the flow keeps up with the clock";
    EXPECT_EQ(second.bad, 0);
    EXPECT_EQ(second.alert, -1);
    EXPECT_FALSE(second.early);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LiveFaults,
    testing::Values(
        LiveFault{"DropAfter", [](HalodConfig *c) { c->dropAfter = 7; }, 7, -1, false, false},
        LiveFault{"AlertAfter",
                  [](HalodConfig *c) {
                      c->alertAfter = 6;
                      c->alertCode = WEFT_ALERT_SHUTDOWN;
                  },
                  6, WEFT_ALERT_SHUTDOWN, false, false},
        LiveFault{"BrokenPacket", [](HalodConfig *c) { c->malformed = HalodMalformed::Nbytes; }, -1,
                  -1, true, false},
        LiveFault{"PacketDelay", [](HalodConfig *c) { c->packetDelayMs = 10; }, -1, -1, false,
                  false},
        LiveFault{"RefuseFirst", [](HalodConfig *c) { c->refuseFirst = 1; }, -1, -1, false, true}),
    [](const testing::TestParamInfo<LiveFault> &info) { return info.param.name; });

TEST(LiveFaults, HeartbeatsOnlyHoldsBackTheLiveData) {
    HalodConfig config;
    config.synthetic = {liveSpec("SYN", "HHZ", "00", 1000, liveBegin(0.2))};
    config.heartbeatsOnly = true;
    config.heartbeatSec = 0.02;
    RunningServer s(config);
    const Seen seen = follow(s.port, -2.0, 0.2);
    EXPECT_EQ(seen.packets, 0);
    EXPECT_GE(seen.heartbeats, 5);
    EXPECT_EQ(seen.alert, -1);
}
