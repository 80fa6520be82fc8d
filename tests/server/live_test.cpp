// Live synthetic streams: packets go out only once their last sample is due, requests without
// end follow the stream with heartbeats in the pauses, requests whose end lies ahead finish when
// it comes, and the catalogue and state of health show the span released so far.

#include <gtest/gtest.h>
#include <thread>

#include "live_fixture.h"
#include "transport/pack.h"

namespace {

// The expected samples are computed from this name as well as from the index, so it has to spell
// the same station, channel and location as the liveSpec of the tests that compare samples.
const char kName[] = "SYN.HHZ.00";

// Samples of a stream that began at begin, as one continuous run from index first.
void expectGenerated(const std::vector<std::pair<RawPacket, double>> &packets, double begin,
                     double rate, int64_t first) {
    // next carries the expected index from packet to packet: with first 0 and packets of 50
    // samples the packets must start at 0, 50, 100. Checking the values against the same index
    // also catches a packet with the right time but shifted data. A failing ASSERT leaves only
    // this helper, so the calling test goes on.
    int64_t next = first;
    for (const auto &[p, arrived] : packets) {
        ASSERT_EQ(sampleIndex(p.tofs, begin, rate), next) << "gap or overlap at " << p.tofs;
        EXPECT_EQ(p.samples, generated(kName, next, p.nsamp)) << "packet at " << p.tofs;
        next += p.nsamp;
    }
}

} // namespace

// Compares arrival times with the packets' own last sample times. Server and test run in one
// process and read the same wall clock, so the two can be compared directly.
TEST(Live, PacketsGoOutOnlyOnceTheirLastSampleIsDue) {
    const double rate = 1000, begin = liveBegin(0.3);
    HalodConfig config;
    config.synthetic = {liveSpec("SYN", "HHZ", "00", rate, begin)};
    config.packetSamples = 50;
    config.heartbeatSec = 0.05;
    RunningServer s(config);
    RawClient client;
    ASSERT_TRUE(client.connect(s.port));
    ASSERT_TRUE(client.sendRequest({{"SYN", "HHZ", "00", begin, -4.0}}));
    Reply ack = readReply(client, 0);
    ASSERT_EQ(ack.entries.size(), 1u);
    EXPECT_EQ(ack.entries[0].begin, begin);
    EXPECT_EQ(ack.entries[0].end, -4.0);

    // By then about 0.9 s of the stream is due, the 0.3 s of backlog and 0.6 s of reading, which
    // is some 18 packets of 50 ms. Asking for 12 leaves room for a slow machine.
    const double until = halodWallClock() + 0.6;
    auto packets = timedPackets(recvUntil(client, until));
    // The 0.3 s before the request at once, then one packet every 50 ms.
    ASSERT_GE(packets.size(), 12u);
    for (const auto &[p, arrived] : packets) {
        EXPECT_GE(arrived, p.tols) << "sent before its last sample was due";
        // The margin also has to cover the backlog: the first packet ends 49 ms after the begin
        // but cannot leave before the request comes, roughly a quarter of a second later.
        EXPECT_LT(arrived, p.tols + 0.5) << "held back long after it was due";
        EXPECT_EQ(p.nsamp, 50u);
        EXPECT_EQ(sampleIndex(p.tofs, begin, rate) % 50, 0) << "packets are aligned on the begin";
    }
    expectGenerated(packets, begin, rate, 0);
    // Reading starts 0.6 s before until, so a last sample later than until - 0.4 was recorded at
    // least 0.2 s after the acknowledgement and cannot come from the backlog.
    EXPECT_GT(packets.back().first.tols, until - 0.4) << "the stream kept growing";
}

TEST(Live, ARequestWithoutEndGetsHeartbeatsBetweenPackets) {
    const double rate = 20;
    HalodConfig config;
    config.synthetic = {liveSpec("SYN", "HHZ", "00", rate, liveBegin(5))};
    config.packetSamples = 4; // one packet every 200 ms
    config.heartbeatSec = 0.03;
    RunningServer s(config);
    // The sample indices below count from the begin the server really holds, so it is read back
    // from the stream.
    const double begin = s.server->streams().at(0).segments.at(0).begin;
    RawClient client;
    ASSERT_TRUE(client.connect(s.port));
    const double asked = halodWallClock();
    ASSERT_TRUE(client.sendRequest({{"SYN", "HHZ", "00", -3.0, -4.0}}));
    Reply ack = readReply(client, 0);
    ASSERT_EQ(ack.entries.size(), 1u);
    // -3 as begin: the newest sample released when the request came.
    EXPECT_LE(ack.entries[0].begin, asked);
    // At 20 samples a second the newest sample is at most 50 ms old; the other 10 ms are
    // tolerance.
    EXPECT_GT(ack.entries[0].begin, asked - 1 / rate - 0.01);

    std::vector<TimedFrame> frames;
    size_t packets = 0;
    RawFrame f;
    while (packets < 4 && client.recv(&f)) {
        ASSERT_NE(f.type, WEFT_TYPE_ALERT) << rawAlertCode(f);
        frames.push_back({f, halodWallClock()});
        // The comparison adds 1 for a packet and 0 for other frames, so heartbeats are kept in
        // frames without counting towards the four packets.
        packets += f.type == 1012;
    }
    ASSERT_EQ(packets, 4u);
    auto timed = timedPackets(frames);
    EXPECT_EQ(timed.front().first.tofs, ack.entries[0].begin) << "from the newest sample on";
    // The request starts at the newest sample, which can have any index, so the run is checked
    // from the first packet's own index and not from 0.
    expectGenerated(timed, begin, rate, sampleIndex(timed.front().first.tofs, begin, rate));
    int beats = 0, packetsSeen = 0;
    for (const TimedFrame &t : frames) {
        if (t.frame.type == 1012) {
            // beats starts again at each packet and so holds the heartbeats of one pause. The
            // first packet has no packet before it and is not judged. Later ones are 200 ms apart,
            // room for about six heartbeats at 30 ms, so asking for two tolerates delays.
            if (packetsSeen++ > 0) {
                EXPECT_GE(beats, 2) << "heartbeats while the next packet is not due";
            }
            beats = 0;
        }
        beats += t.frame.type == WEFT_TYPE_HEARTBEAT;
    }
    s.server->stop();
    // Packets and heartbeats sent before the stop may still be unread. They are skipped until the
    // alert, which stays in f for the check below.
    while (client.recv(&f) && f.type != WEFT_TYPE_ALERT) {
    }
    EXPECT_EQ(rawAlertCode(f), 9) << "a stopping server ends the live request with alert 9";
}

// Runs the three windows one after the other against the same growing stream, then compares each
// reply with the index range that the server's own stream gives for the window.
TEST(Live, WindowsEndWhenTheirEndHasCome) {
    const double rate = 1000;
    HalodConfig config;
    config.synthetic = {liveSpec("SYN", "HHZ", "00", rate, liveBegin(1))};
    config.packetSamples = 50;
    config.heartbeatSec = 0.05;
    RunningServer s(config);
    const HalodStream &stream = s.server->streams().at(0);
    struct Case {
        const char *what;
        double begin, end; // from now
    };
    const Case cases[] = {
        {"in the past", -0.8004, -0.5},
        {"reaching into the future", -0.2, 0.3004},
        {"wholly in the future", 0.1, 0.25},
    };
    for (const Case &c : cases) {
        // The clock is read anew for each case, because the case reaching into the future takes
        // about 0.3 s and would otherwise move the next window towards the past.
        const double now = halodWallClock(), begin = now + c.begin, end = now + c.end;
        RawClient client;
        ASSERT_TRUE(client.connect(s.port));
        ASSERT_TRUE(client.sendRequest({{"SYN", "HHZ", "00", begin, end}}));
        Reply r = readReply(client);
        const double finished = halodWallClock();
        ASSERT_EQ(r.alert, 2) << c.what;
        ASSERT_EQ(r.entries.size(), 1u);
        EXPECT_EQ(r.entries[0].end, end);
        EXPECT_GE(finished, end) << c.what << ": complete only once the end has come";
        // For the window in the past the larger value is now, so it has to be answered at once;
        // for the others it is the end, so the half second counts from there.
        EXPECT_LT(finished, std::max(now, end) + 0.5) << c.what;
        int64_t first = 0, last = 0;
        // first and last are both inclusive, hence the + 1 in the sample count below: indices 200
        // to 499 are 300 samples.
        ASSERT_TRUE(stream.window(stream.segments[0], begin, end, &first, &last));
        ASSERT_FALSE(r.packets.empty()) << c.what;
        EXPECT_EQ(sampleIndex(r.packets.front().tofs, stream.segments[0].begin, rate), first);
        EXPECT_EQ(allSamples(r), generated(kName, first, size_t(last - first + 1))) << c.what;
    }
    // Up to the newest sample: what is released when the request comes, at once.
    Reply newest = request(s.port, {{"SYN", "HHZ", "00", -3.0, -3.0}});
    EXPECT_EQ(newest.alert, 2);
    ASSERT_EQ(newest.packets.size(), 1u);
    EXPECT_EQ(newest.packets[0].nsamp, 1u);
}

TEST(Live, CatalogueAndStateOfHealthShowTheSpanReleasedSoFar) {
    const double begin = liveBegin(10);
    HalodConfig config;
    // LATER begins an hour after a begin that is itself about 10 s old, so none of its samples
    // comes due while the test runs.
    config.synthetic = {liveSpec("SYN", "HHZ", "00", 100, begin),
                        liveSpec("LATER", "HHZ", "00", 100, begin + 3600),
                        {"SYN", "HHN", "00", 100, 1267250400.0, 1267251000.0}};
    config.heartbeatSec = 0.05;
    RunningServer s(config);
    RawClient client;
    ASSERT_TRUE(client.connect(s.port));
    ASSERT_TRUE(weftSendEmptyMessage(client.wh, 1002));
    // Three streams give three records and a closing frame of type 0, so LATER is listed although
    // it has no data yet.
    std::vector<RawFrame> cnf = client.recvAll(4);
    ASSERT_EQ(cnf.size(), 4u);
    EXPECT_EQ(cnf[3].type, 0u) << "every stream in the catalogue, live ones too";

    struct Span {
        std::string sta, cha;
        double tofs, tols;
        uint32_t segments;
    };
    // Asks for the state of health and reads one 1009 frame per stream until a frame of another
    // type, which must be type 0. The reader moves on with each call, so fields the test does not
    // need are still read, in their place; leaving one out would shift those after it. The text
    // buffers are one byte longer than the fields.
    auto soh = [&] {
        std::vector<Span> spans;
        EXPECT_TRUE(weftSendEmptyMessage(client.wh, 1001));
        RawFrame f;
        while (client.recv(&f) && f.type == 1009) {
            ByteReader r(f.payload.data(), f.payload.size());
            char sta[8], cha[4], loc[3];
            r.text(sta, 7);
            r.text(cha, 3);
            r.text(loc, 2);
            Span span{sta, cha, r.f64(), 0, 0};
            r.u16();
            span.tols = r.f64();
            r.u16();
            r.f64();
            span.segments = r.u32();
            spans.push_back(span);
        }
        EXPECT_EQ(f.type, 0u);
        return spans;
    };
    const double before = halodWallClock();
    std::vector<Span> first = soh();
    const double after = halodWallClock();
    ASSERT_EQ(first.size(), 2u) << "a live stream with nothing released yet has no span";
    // The reply does not follow the order of the configuration: HHN is given last and comes first.
    EXPECT_EQ(first[0].cha, "HHN");
    // A finished stream ends one interval before its configured end: 600 s at 100 samples a second
    // puts the last sample at 599.99 s.
    EXPECT_DOUBLE_EQ(first[0].tols, 1267250400.0 + 599.99);
    EXPECT_EQ(first[1].sta, "SYN");
    EXPECT_EQ(first[1].cha, "HHZ");
    EXPECT_EQ(first[1].tofs, begin);
    EXPECT_EQ(first[1].segments, 1u);
    // Samples are 10 ms apart, so the newest is at most that much older than the clock read before
    // the query; 1 ms is tolerance. The reading after the query is the upper bound, as samples may
    // fall due in between.
    EXPECT_GT(first[1].tols, before - 0.011) << "the newest released sample";
    EXPECT_LE(first[1].tols, after);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<Span> second = soh();
    ASSERT_EQ(second.size(), 2u);
    // The pause of 100 ms is worth ten samples; the bound allows one fewer.
    EXPECT_GE(second[1].tols, first[1].tols + 0.09) << "the span grows with the clock";

    // Nothing released: a window up to the newest sample is empty, one without end waits.
    Reply none = request(s.port, {{"LATER", "HHZ", "00", -2.0, -3.0}});
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(none.alert, 2);
    Reply waiting = request(s.port, {{"LATER", "HHZ", "00", -2.0, -4.0}}, 2, 2, 3);
    ASSERT_EQ(waiting.entries.size(), 1u);
    // The acknowledgement names the first sample the stream will have, though it lies an hour
    // ahead.
    EXPECT_EQ(waiting.entries[0].begin, begin + 3600);
    EXPECT_EQ(waiting.heartbeats, 3);
}
