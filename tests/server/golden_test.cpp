// halod's frames against the hand-made golden frames: the acknowledgment and the three packet
// forms byte for byte, and a served request whose acknowledgment equals the golden one.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "raw_client.h"
#include "server/halod_server.h"
#include "server/packet_encode.h"
#include "server/replies.h"
#include "support/golden.h"
#include "transport/weft.h"

namespace {

std::vector<uint8_t> goldenFrames(const char *name) {
    return golden::readHex(std::string(QUAVER_TEST_DATA) + "/golden/" + name);
}

// A server-side handle and the raw socket of its peer, over loopback.
class Wire {
public:
    // Binding to port 0 lets the kernel pick a free port, and getsockname writes it back into addr
    // for the connect below. One thread can play both ends because the kernel completes the
    // connect into the listen queue before accept takes it out.
    Wire() {
        int lsd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(lsd, reinterpret_cast<sockaddr *>(&addr), len) != 0 || listen(lsd, 1) != 0 ||
            getsockname(lsd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            ADD_FAILURE() << "loopback listen";
        peer_ = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(peer_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
            ADD_FAILURE() << "loopback connect";
        int sd = accept(lsd, nullptr, nullptr);
        close(lsd);
        wh = weftAdoptSocket(sd, nullptr, nullptr, 0);
        if (!wh)
            ADD_FAILURE() << "adopt";
    }
    ~Wire() {
        weftClose(wh);
        close(peer_);
    }
    void closeHandle() { wh = weftClose(wh); }
    /// Exactly n bytes from the peer side, or fewer when they don't arrive within 10 s.
    std::vector<uint8_t> read(size_t n) {
        // Gathers pieces, since recv may return fewer bytes than asked for. A timeout, an error or
        // a closed connection ends the loop, and the short vector then fails the caller's
        // comparison instead of hanging the test.
        std::vector<uint8_t> out(n);
        size_t got = 0;
        while (got < n) {
            pollfd p{peer_, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0)
                break;
            ssize_t k = recv(peer_, out.data() + got, n - got, 0);
            if (k <= 0)
                break;
            got += size_t(k);
        }
        out.resize(got);
        return out;
    }

    WEFT_HANDLE *wh = nullptr;

private:
    int peer_ = -1;
};

// Chosen to vary the keocmp lengths: the differences after the first 10 are -1, 64, -78 and
// 100005. With 6 magnitude bits in a first byte and 7 in each later one, the five values take 1,
// 1, 2, 2 and 3 bytes.
const int32_t kSamples[] = {10, 9, 73, -5, 100000};

void expectGoldenPacket(const char *file, uint8_t comp, bool bigEndianSamples) {
    std::vector<uint8_t> expect = goldenFrames(file);
    Wire wire;
    ASSERT_TRUE(wire.wh);
    // Set before the send so that the frame doesn't depend on the number a new handle starts with.
    wire.wh->seqno = 7;
    HalodPacketHeader base;
    base.name = halodMakeName("COLA", "LHZ", "00");
    base.srate = halodSrateFromRate(1.0);
    HalodSampleFormat format;
    format.comp = comp;
    // True when the wanted sample order differs from the host's. On a little-endian host,
    // big-endian samples give true == true, so swapped, and little-endian ones false == true, so
    // not swapped.
    format.swapped = bigEndianSamples == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    std::vector<uint8_t> payload(HALOD_MAX_PAYLOAD);
    uint32_t nsamp = 0;
    size_t len = halodBuildPacket(
        payload.data(), base, kSamples, 5, format, [](uint32_t k) { return 1267253400.0 + k; },
        &nsamp);
    ASSERT_EQ(nsamp, 5u);
    ASSERT_TRUE(halodSendPayload(wire.wh, HALOD_TYPE_GENERIC_TS, payload.data(), uint32_t(len)));
    wire.closeHandle(); // the end of the connection ends the read: nothing may follow the frame
    // Asking for one byte more than expected turns a surplus byte into a longer, unequal vector.
    EXPECT_EQ(wire.read(expect.size() + 1), expect) << file;
}

} // namespace

TEST(Golden, Acknowledgment) {
    std::vector<uint8_t> expect = goldenFrames("ack.hex");
    Wire wire;
    ASSERT_TRUE(wire.wh);
    // The same golden file must also match the served request below, where the handshake reply has
    // gone out before the acknowledgment.
    wire.wh->seqno = 1;
    HalodTwind entry{halodMakeName("COLA", "LHZ", "00"), 1267253400.0, 1267254000.0};
    ASSERT_TRUE(halodSendAck(wire.wh, 1, 2, 2, {entry}));
    wire.closeHandle();
    EXPECT_EQ(wire.read(expect.size() + 1), expect);
}

TEST(Golden, PacketBigEndianSamples) {
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
        GTEST_SKIP() << "the golden packets are written for a little-endian host";
    expectGoldenPacket("packet_be.hex", HALOD_COMP_NONE, true);
}

TEST(Golden, PacketLittleEndianSamples) {
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__)
        GTEST_SKIP() << "the golden packets are written for a little-endian host";
    expectGoldenPacket("packet_le.hex", HALOD_COMP_NONE, false);
}

TEST(Golden, PacketKeocmp) {
    expectGoldenPacket("packet_keocmp.hex", HALOD_COMP_KEOCMP, false);
}

TEST(Golden, ServedRequestIsAcknowledgedAsTheGoldenFrames) {
    HalodConfig config;
    config.port = 0;
    config.mseedFiles = {HALOD_DEMO_MSEED};
    HalodServer server(config);
    int port = server.start();
    ASSERT_GT(port, 0) << server.error();

    RawClient client;
    ASSERT_TRUE(client.connect(port));
    ASSERT_EQ(client.handshakeReply.type, WEFT_TYPE_HANDSHAKE);
    ASSERT_TRUE(client.sendRaw(goldenFrames("request.hex")));
    std::vector<uint8_t> expect = goldenFrames("ack.hex"), got(expect.size());
    // Reads exactly the acknowledgment's bytes, past the frame functions, so that headers are
    // compared too and recvAll starts at a frame boundary.
    ASSERT_TRUE(read_to(client.wh, got.data(), got.size()));
    EXPECT_EQ(got, expect);

    // Then the ten minutes of COLA.LHZ: 600 one-second samples, and the end of the request.
    std::vector<RawFrame> rest = client.recvAll();
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rawAlertCode(rest.back()), 2);
    size_t samples = 0;
    for (const RawFrame &f : rest) {
        if (f.type != HALOD_TYPE_GENERIC_TS)
            continue;
        RawPacket p;
        ASSERT_TRUE(rawDecodePacket(f, &p));
        EXPECT_EQ(p.comp, 2);
        EXPECT_GE(p.tofs, 1267253400.0);
        EXPECT_LE(p.tols, 1267254000.0);
        // Only the total is checked, not how the samples are split into packets. A packet whose
        // data can't be decoded still returns true but adds no samples, so it shows up as a total
        // below 600.
        samples += p.samples.size();
    }
    EXPECT_EQ(samples, 600u);
}
