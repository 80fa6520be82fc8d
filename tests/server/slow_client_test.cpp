// halod against clients that hold a place without using it: silent ones and ones that trickle a
// frame byte by byte lose it within the time-out, while clients that are slow but keep up, long
// data transfers and requests without end keep theirs.

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "halod_fixture.h"
#include "transport/pack.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A plain loopback connection for clients that misbehave on purpose.
struct PlainSocket {
    PlainSocket() = default;
    PlainSocket(const PlainSocket &) = delete;
    PlainSocket &operator=(const PlainSocket &) = delete;
    ~PlainSocket() {
        if (fd >= 0)
            close(fd);
    }
    bool connect(int port) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    int fd = -1;
};

// A frame as a client writes it.
std::vector<uint8_t> wire(uint32_t type, const std::vector<uint8_t> &payload) {
    std::vector<uint8_t> b(24 + payload.size(), 0);
    std::memcpy(b.data(), "WEFT", 4);
    weftPackU32(b.data() + 8, type);
    weftPackU32(b.data() + 12, uint32_t(payload.size()));
    std::copy(payload.begin(), payload.end(), b.begin() + 16);
    return b;
}

std::vector<uint8_t> handshakeFrame() {
    std::vector<uint8_t> p(52);
    size_t n = weftPackU32(p.data(), 4);
    for (uint32_t type = 2; type <= 5; ++type) {
        n += weftPackU32(p.data() + n, type);
        n += weftPackU32(p.data() + n, 4);
        n += weftPackU32(p.data() + n, type == 3 ? 30000 : 0);
    }
    return wire(WEFT_TYPE_HANDSHAKE, p);
}

// Asks for the catalogue on a connection that has shaken hands; true when it all came back.
bool servedCatalogue(RawClient &client) {
    if (!weftSendEmptyMessage(client.wh, 1002))
        return false;
    RawFrame f;
    while (client.recv(&f) && f.type == 1011) {
    }
    return f.type == WEFT_TYPE_NULL;
}

HalodConfig syntheticConfig(uint32_t timeoutMs) {
    HalodConfig c;
    c.synthetic = {{"SYN", "HHZ", "00", 10, 0.0, 60.0}}; // 600 samples
    c.timeoutMs = timeoutMs;
    return c;
}

} // namespace

// The time-out bounds a whole frame: a client sending a byte now and then must not restart it
// with every byte and keep its place for as long as it likes.
TEST(SlowClients, TricklingAndSilentClientsLoseTheirPlacesWithinTheTimeout) {
    constexpr auto kTimeout = milliseconds(1000);
    HalodConfig config = syntheticConfig(uint32_t(kTimeout.count()));
    config.maxClients = 4;
    RunningServer s(config);

    // Two places go to clients trickling a handshake (one byte every 100 ms would take 7.6 s for
    // all of it), the other two to a client that says nothing and to one that goes silent after
    // its handshake.
    PlainSocket trickling[2], silent;
    RawClient silentAfterHandshake;
    for (PlainSocket &t : trickling)
        ASSERT_TRUE(t.connect(s.port));
    ASSERT_TRUE(silent.connect(s.port));
    ASSERT_TRUE(silentAfterHandshake.connect(s.port));
    ASSERT_EQ(silentAfterHandshake.handshakeReply.type, WEFT_TYPE_HANDSHAKE);
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        const std::vector<uint8_t> bytes = handshakeFrame();
        for (size_t i = 0; i < bytes.size() && !stop; ++i) {
            for (PlainSocket &t : trickling)
                send(t.fd, &bytes[i], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(milliseconds(100));
        }
    });
    const auto filled = Clock::now();

    RawClient refused;
    ASSERT_TRUE(refused.connect(s.port));
    EXPECT_EQ(rawAlertCode(refused.handshakeReply), 5) << "every place is taken";
    refused.close();

    // Every place comes free: as many new clients as there are places get in and are served.
    std::vector<std::unique_ptr<RawClient>> admitted;
    const auto deadline = filled + kTimeout + milliseconds(1000);
    while (admitted.size() < config.maxClients && Clock::now() < deadline) {
        auto probe = std::make_unique<RawClient>();
        if (probe->connect(s.port) && probe->handshakeReply.type == WEFT_TYPE_HANDSHAKE)
            admitted.push_back(std::move(probe));
        else
            std::this_thread::sleep_for(milliseconds(50));
    }
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - filled);
    stop = true;
    trickle.join();
    EXPECT_EQ(admitted.size(), config.maxClients)
        << "places still held a second after the time-out";
    EXPECT_LT(took, kTimeout + milliseconds(1000));
    for (auto &client : admitted)
        EXPECT_TRUE(servedCatalogue(*client));
    EXPECT_TRUE(s.collected.contains("no whole frame within 1000 ms"));
    EXPECT_TRUE(s.collected.contains("client silent, connection closed"));
}

TEST(SlowClients, FramesInPiecesAreServedWhileEachArrivesInTime) {
    // Each frame comes in two pieces 300 ms apart, after a pause of 300 ms: 600 ms a frame, well
    // inside the time-out, though the whole conversation takes longer than it.
    constexpr auto kPause = milliseconds(300);
    RunningServer s(syntheticConfig(1000));
    RawClient client;
    ASSERT_TRUE(client.connect(s.port, false));
    auto sendInPieces = [&](const std::vector<uint8_t> &frame) {
        const auto half = frame.begin() + long(frame.size() / 2);
        if (!client.sendRaw({frame.begin(), half}))
            return false;
        std::this_thread::sleep_for(kPause);
        return client.sendRaw({half, frame.end()});
    };
    ASSERT_TRUE(sendInPieces(handshakeFrame()));
    RawFrame reply;
    ASSERT_TRUE(client.recv(&reply));
    ASSERT_EQ(reply.type, WEFT_TYPE_HANDSHAKE);
    const auto begin = Clock::now();
    for (int query = 0; query < 2; ++query) {
        std::this_thread::sleep_for(kPause);
        ASSERT_TRUE(sendInPieces(wire(1002, {})));
        std::vector<RawFrame> frames = client.recvAll(2);
        ASSERT_EQ(frames.size(), 2u) << "query " << query;
        EXPECT_EQ(frames[0].type, 1011u);
        EXPECT_EQ(frames[1].type, WEFT_TYPE_NULL);
    }
    EXPECT_GT(Clock::now() - begin, milliseconds(1000)) << "longer than the time-out in all";
}

TEST(SlowClients, DataTransfersAndRequestsWithoutEndOutlastTheTimeout) {
    // Six packets 150 ms apart take twice the time-out; the client sends nothing meanwhile.
    HalodConfig config = syntheticConfig(450);
    config.packetSamples = 100;
    config.packetDelayMs = 150;
    config.heartbeatSec = 0.1;
    RunningServer s(config);

    Reply finite = request(s.port, {{"SYN", "HHZ", "00", -2.0, -3.0}});
    EXPECT_EQ(finite.packets.size(), 6u);
    EXPECT_EQ(finite.alert, 2);

    RawClient client;
    ASSERT_TRUE(client.connect(s.port));
    ASSERT_TRUE(client.sendRequest({{"SYN", "HHZ", "00", -2.0, -4.0}}));
    Reply ack = readReply(client, 0);
    ASSERT_EQ(ack.entries.size(), 1u);
    const auto until = Clock::now() + milliseconds(2000);
    size_t packets = 0, heartbeatsAfterData = 0;
    RawFrame f;
    while (Clock::now() < until) {
        ASSERT_TRUE(client.recv(&f)) << "the connection must stay open";
        ASSERT_NE(f.type, WEFT_TYPE_ALERT) << rawAlertCode(f);
        packets += f.type == 1012;
        heartbeatsAfterData += packets == 6 && f.type == WEFT_TYPE_HEARTBEAT;
    }
    EXPECT_EQ(packets, 6u);
    EXPECT_GE(heartbeatsAfterData, 3u) << "heartbeats go on once the data is out";
}
