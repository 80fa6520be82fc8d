// halod's fault injection: each option does what it says, on the first data request only unless
// every request is asked for, and the server goes on serving afterwards.

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>

#include "halod_fixture.h"

namespace {

// The demo file's 4200 samples in packets of 100: 42 packets.
HalodConfig smallPackets() {
    HalodConfig c;
    c.mseedFiles = {HALOD_DEMO_MSEED};
    c.packetSamples = 100;
    return c;
}

// This single entry makes the server send the whole stream, so an undisturbed reply has 42 packets
// and ends with alert 2. The tests use it as the baseline after a fault has been spent.
const std::vector<RawEntry> kAll = {{"COLA", "LHZ", "00", -2.0, -3.0}};

} // namespace

// The fault strikes after exactly two packets, and the client learns of it from the closed
// connection alone: an alert of -1 in the reply means that none came. The second request shows
// that the server has survived and the fault is used up.
TEST(Faults, DropAfterClosesWithoutAlert) {
    HalodConfig config = smallPackets();
    config.dropAfter = 2;
    RunningServer s(config);
    Reply first = request(s.port, kAll);
    EXPECT_EQ(first.packets.size(), 2u);
    EXPECT_EQ(first.alert, -1) << "the connection just ends";
    Reply second = request(s.port, kAll);
    EXPECT_EQ(second.packets.size(), 42u) << "only the first request is dropped";
    EXPECT_EQ(second.alert, 2);
}

TEST(Faults, DropEveryAppliesToEveryRequest) {
    HalodConfig config = smallPackets();
    // Zero drops the connection before the first packet, unlike the default of -1, which turns the
    // fault off.
    config.dropAfter = 0;
    config.dropEvery = true;
    RunningServer s(config);
    // Two rounds are needed: without dropEvery the second would be served normally.
    for (int i = 0; i < 2; ++i) {
        Reply r = request(s.port, kAll);
        EXPECT_EQ(r.entries.size(), 1u) << "the acknowledgment still comes";
        EXPECT_TRUE(r.packets.empty());
        EXPECT_EQ(r.alert, -1);
    }
}

// A catalogue query is sent before the first data request. If it counted as a request, the fault
// would be spent on it and the first data request would come through whole.
TEST(Faults, QueriesDoNotUseUpTheFirstRequestsFault) {
    HalodConfig config = smallPackets();
    config.alertAfter = 3;
    config.alertCode = 9;
    RunningServer s(config);
    {
        RawClient query;
        ASSERT_TRUE(query.connect(s.port));
        ASSERT_TRUE(weftSendEmptyMessage(query.wh, 1002));
        RawFrame f;
        ASSERT_TRUE(query.recv(&f));
        EXPECT_EQ(f.type, 1011u);
    }
    Reply first = request(s.port, kAll);
    EXPECT_EQ(first.packets.size(), 3u);
    // The injected code takes the place of the 2 that ends a normal reply.
    EXPECT_EQ(first.alert, 9);
    RawFrame more;
    Reply second = request(s.port, kAll);
    EXPECT_EQ(second.packets.size(), 42u);
    EXPECT_EQ(second.alert, 2);
}

TEST(Faults, HeartbeatsOnly) {
    HalodConfig config = smallPackets();
    config.heartbeatsOnly = true;
    config.heartbeatSec = 0.02;
    RunningServer s(config);
    // No data packet or final alert is expected here, so the reply has to be bounded by the
    // caller. The last argument matches the five heartbeats expected below; change them together.
    Reply r = request(s.port, kAll, 2, 2, 5);
    EXPECT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.heartbeats, 5);
    EXPECT_TRUE(r.packets.empty());
}

TEST(Faults, PacketDelayKeepsTheConnectionAliveWithHeartbeats) {
    HalodConfig config = smallPackets();
    // 4200 samples are cut into 2000, 2000 and 200.
    config.packetSamples = 2000; // three packets
    config.packetDelayMs = 150;
    // Far shorter than the packet delay, so that several heartbeats fall due within each wait of
    // 150 ms.
    config.heartbeatSec = 0.02;
    RunningServer s(config);
    auto begin = std::chrono::steady_clock::now();
    Reply r = request(s.port, kAll);
    auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(r.packets.size(), 3u);
    EXPECT_EQ(r.alert, 2);
    // The delay also comes before the first packet, hence three waits for three packets, 450 ms in
    // total. This is a lower bound, so a slow machine cannot break it.
    EXPECT_GE(elapsed, std::chrono::milliseconds(3 * 150));
    // A heartbeat falls between the acknowledgment and the first packet, and between packets.
    ASSERT_FALSE(r.frames.empty());
    EXPECT_EQ(r.frames.front().type, 101u);
    int beatsBetween = 0;
    bool afterPacket = false;
    for (const RawFrame &f : r.frames) {
        // Counts before afterPacket is updated, so heartbeats ahead of the first data packet (type
        // 1012) are left out.
        beatsBetween += afterPacket && f.type == 101;
        afterPacket = afterPacket || f.type == 1012;
    }
    EXPECT_GT(beatsBetween, 0);
}

TEST(Faults, RefuseFirstConnections) {
    HalodConfig config = smallPackets();
    config.refuseFirst = 2;
    RunningServer s(config);
    for (int i = 0; i < 2; ++i) {
        RawClient client;
        // A refused connection can show up as a failed connect or as a missing handshake reply,
        // and either passes. The reply is looked at only if connect succeeded.
        EXPECT_FALSE(client.connect(s.port) && client.handshakeReply.type == 1)
            << "connection " << i << " must be closed at once";
    }
    RawClient third;
    ASSERT_TRUE(third.connect(s.port));
    EXPECT_EQ(third.handshakeReply.type, 1u);
    // Refused connections count as accepted too: two refused and one served.
    EXPECT_EQ(s.server->accepted(), 3u);
}

TEST(Faults, TooManyClientsGetAlertFive) {
    HalodConfig config = smallPackets();
    config.maxClients = 1;
    RunningServer s(config);
    // Held by pointer so that the connection can be closed in the middle of the test while the
    // server keeps running.
    auto holder = std::make_unique<RawClient>();
    ASSERT_TRUE(holder->connect(s.port));
    ASSERT_EQ(holder->handshakeReply.type, 1u);
    RawClient busy;
    // connect succeeds even though the place is taken; the refusal arrives as an alert where the
    // handshake reply would be.
    ASSERT_TRUE(busy.connect(s.port));
    EXPECT_EQ(rawAlertCode(busy.handshakeReply), 5);
    holder.reset();
    // Once the first client has gone, the place is free again.
    bool served = eventually([&] {
        // Each attempt needs a new client, and attempts are repeated because the server may notice
        // the departure a little later.
        RawClient next;
        return next.connect(s.port) && next.handshakeReply.type == 1;
    });
    EXPECT_TRUE(served);
}

struct MalformedCase {
    HalodMalformed kind;
    const char *name;
};

// Lets GoogleTest print the case by name in failure messages instead of dumping its bytes.
void PrintTo(const MalformedCase &c, std::ostream *os) {
    *os << c.name;
}

class Malformed : public testing::TestWithParam<MalformedCase> {};

// Reads the frames one at a time with a raw client, because the outcome depends on the kind. A
// broken frame structure makes recv fail with an errno, a broken packet is received but does not
// decode, and a broken acknowledgment shows in its payload size. Whatever the kind, a second
// request must be served in full.
TEST_P(Malformed, OnTheFirstRequestOnly) {
    HalodConfig config = smallPackets();
    config.malformed = GetParam().kind;
    RunningServer s(config);
    RawClient client;
    ASSERT_TRUE(client.connect(s.port));
    ASSERT_TRUE(client.sendRequest(kAll));
    std::vector<RawFrame> frames;
    RawFrame f;
    // Cleared so that the value saved after the loop comes from this exchange. The loop ends when
    // recv fails or an alert, type 100, arrives.
    errno = 0;
    while (client.recv(&f)) {
        frames.push_back(f);
        if (f.type == 100)
            break;
    }
    // Saved at once, before other calls can change errno.
    int err = errno;
    // Sorts the data packets into good and bad. A packet must decode and also yield as many
    // samples as it declares, which is how a wrong nsamp is caught even if decoding itself
    // succeeds.
    auto packets = [&] {
        std::vector<RawPacket> good;
        int bad = 0;
        for (const RawFrame &frame : frames) {
            RawPacket p;
            if (frame.type != 1012)
                continue;
            if (rawDecodePacket(frame, &p) && p.samples.size() == p.nsamp)
                good.push_back(p);
            else
                ++bad;
        }
        return std::make_pair(good.size(), bad);
    };
    switch (GetParam().kind) {
    case HalodMalformed::Tag:
        EXPECT_EQ(err, EPROTOTYPE);
        break;
    case HalodMalformed::Length:
    case HalodMalformed::Signature:
        EXPECT_EQ(err, EINVAL);
        break;
    case HalodMalformed::Nbytes:
    case HalodMalformed::Nsamp:
    case HalodMalformed::Keocmp: {
        auto [good, bad] = packets();
        EXPECT_EQ(bad, 1);
        EXPECT_EQ(good, 42u) << "the real packets follow the broken one";
        EXPECT_EQ(rawAlertCode(frames.back()), 2);
        break;
    }
    case HalodMalformed::Ack: {
        ASSERT_GE(frames.size(), 4u);
        // The handshake reply was already taken by connect, so this index counts frames after it.
        // The payload is 20 bytes, shorter than the 28 of a full entry with 12 bytes of name and
        // two doubles.
        EXPECT_EQ(frames[3].type, 1007u);
        EXPECT_EQ(frames[3].payload.size(), 20u);
        break;
    }
    // A new kind added to the list below must be given its expectation above, or it fails here.
    default:
        FAIL();
    }
    Reply second = request(s.port, kAll);
    EXPECT_FALSE(second.badPacket);
    EXPECT_EQ(second.packets.size(), 42u);
    EXPECT_EQ(second.alert, 2);
}

INSTANTIATE_TEST_SUITE_P(Faults, Malformed,
                         testing::Values(MalformedCase{HalodMalformed::Tag, "tag"},
                                         MalformedCase{HalodMalformed::Length, "length"},
                                         MalformedCase{HalodMalformed::Signature, "signature"},
                                         MalformedCase{HalodMalformed::Nbytes, "nbytes"},
                                         MalformedCase{HalodMalformed::Nsamp, "nsamp"},
                                         MalformedCase{HalodMalformed::Keocmp, "keocmp"},
                                         MalformedCase{HalodMalformed::Ack, "ack"}),
                         [](const testing::TestParamInfo<MalformedCase> &info) {
                             // Becomes part of the test's name, so each name must be unique and
                             // made of letters and digits.
                             return info.param.name;
                         });

TEST(Faults, CompressedSixteenBitPackets) {
    HalodConfig config = smallPackets();
    // Drops the demo file, leaving the synthetic stream as the one source: 100 samples a second
    // from 0 to 60.
    config.mseedFiles.clear();
    config.synthetic = {{"SYN", "HHZ", "00", 100, 0.0, 60.0}};
    config.int16 = true;
    config.compress16 = true;
    RunningServer s(config);
    Reply r = request(s.port, {{"SYN", "HHZ", "00", -2.0, -3.0}}, 2);
    ASSERT_EQ(r.alert, 2);
    int compressed16 = 0;
    for (const RawPacket &p : r.packets)
        compressed16 += p.type == 2 && p.comp == 2;
    // Asks for at least one such packet, not for all, because a packet with a sample outside the
    // 16-bit range is sent as 32-bit.
    EXPECT_GT(compressed16, 0);
}
