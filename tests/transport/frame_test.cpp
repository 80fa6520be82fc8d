/*
 * Pins the WEFT frame format and the failure rules of sending, receiving, cancelling and traffic
 * logging, over real connected sockets. Link wraps one end in a handle and leaves the other raw,
 * so expected bytes are built or read without help from the code under test. A frame is a 16 byte
 * preamble, the payload and an 8 byte signature preamble with its optional signature. Most tests
 * act on one end, then check the result, errno, the collected messages and what is left on the
 * wire. As errno belongs to the last call, it has to be read before anything else can change it.
 */
#include "transport/weft.h"

#include "log_collector.h"
#include "loopback.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A connection whose client side is a WEFT handle and whose server side is a raw socket.
struct Link {
    // The peer is stored before the adoption is tried, so the destructor can close it either way.
    // When no handle comes back nothing else owns the client descriptor, so it is closed here. A
    // constructor cannot use ASSERT, which returns from its function, so the tests check wh
    // themselves before using it.
    explicit Link(LOGIO *lp, const WEFT_ATTR *attr = nullptr, int debug = 0) {
        auto [client, server] = connectedPair();
        peer = server;
        wh.reset(weftAdoptSocket(client, attr, lp, debug));
        if (!wh)
            close(client);
    }
    // The handle goes first, by an explicit reset: left to member destruction, it would be closed
    // only after the raw peer.
    ~Link() {
        wh.reset();
        close(peer);
    }
    // A copy would close the same peer descriptor a second time.
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;

    std::string ident() const { return wh->ident; }

    WeftPtr wh;
    // The raw end, owned by Link. Tests may shut it down for writing but must not close it.
    int peer = -1;
};

// Binary mode keeps the bytes as written. A last line without a newline still counts, and a file
// that cannot be opened yields an empty list, which the caller's size check catches.
std::vector<std::string> fileLines(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// No handshake has taken place, so the ident has "pid?" where the peer's pid would be. With null
// attributes the time-out is 30000 ms.
TEST(WeftAdopt, WrapsAcceptedSocketNonBlockingWithProvisionalIdent) {
    LogCollector log;
    Link link(log.log());
    ASSERT_NE(link.wh, nullptr);
    EXPECT_TRUE(fcntl(link.wh->sd, F_GETFL) & O_NONBLOCK);
    EXPECT_STREQ(link.wh->peer, "127.0.0.1");
    EXPECT_EQ(std::string(link.wh->ident), std::string("pid?@") + link.wh->host);
    EXPECT_GT(link.wh->port, 0);
    EXPECT_EQ(link.wh->attr.timeout, 30000u);
    // A negative descriptor is refused with EINVAL, here without a log to write to.
    EXPECT_EQ(weftAdoptSocket(-1, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

// Two frames in a row show that numbering starts at 0, goes up by one and is shared by both send
// functions. All numbers are big-endian: type 1004 is 03 EC and type 1007 is 03 EF. The sizes are
// 16 + 4 + 8 = 28 and 16 + 3 + 8 = 27 bytes.
TEST(WeftSend, FrameLayoutByteForByte) {
    LogCollector log;
    Link link(log.log());
    ASSERT_NE(link.wh, nullptr);

    ASSERT_TRUE(weftSendUint32(link.wh.get(), 1004, 0x01020304));
    uint8_t payload[] = {0xAA, 0xBB, 0xCC};
    WEFT_FRAME frame;
    frame.type = 1007;
    frame.len = sizeof payload;
    frame.payload = payload;
    frame.sigid = 77; // a caller's leftovers never reach the wire
    frame.siglen = 12;
    ASSERT_TRUE(weftSendFrame(link.wh.get(), &frame));
    // The send writes the number it used, and the cleared signature fields, back into the caller's
    // frame.
    EXPECT_EQ(frame.seqno, 1u);
    EXPECT_EQ(frame.sigid, 0u);
    EXPECT_EQ(frame.siglen, 0u);

    const Bytes expected = {
        'W',  'E',  'F',  'T',  0, 0, 0, 0, 0, 0, 0x03, 0xEC, 0, 0, 0, 4, // preamble
        0x01, 0x02, 0x03, 0x04,                                           // payload
        0,    0,    0,    0,    0, 0, 0, 0,                               // signature preamble
        'W',  'E',  'F',  'T',  0, 0, 0, 1, 0, 0, 0x03, 0xEF, 0, 0, 0, 3, //
        0xAA, 0xBB, 0xCC,                                                 //
        0,    0,    0,    0,    0, 0, 0, 0};
    EXPECT_EQ(recvExact(link.peer, expected.size()), expected);
    // Nothing queued after the expected bytes means that no padding or extra data was sent.
    EXPECT_EQ(pendingBytes(link.peer), 0u);
    EXPECT_TRUE(log.lines().empty());
}

// An empty payload leaves just the two preambles, 16 + 8 bytes.
TEST(WeftSend, EmptyMessageIs24Bytes) {
    LogCollector log;
    Link link(log.log());
    ASSERT_NE(link.wh, nullptr);
    ASSERT_TRUE(weftSendEmptyMessage(link.wh.get(), 1002));
    EXPECT_EQ(recvExact(link.peer, 24), frameBytes(0, 1002, {}));
    EXPECT_EQ(pendingBytes(link.peer), 0u);
}

// The sequence number 7 on the first frame of a connection is passed on as it came; the receive
// does not demand 0.
TEST(WeftRecv, DecodesEveryField) {
    LogCollector log;
    Link link(log.log());
    ASSERT_NE(link.wh, nullptr);
    ASSERT_TRUE(sendAll(link.peer, frameBytes(7, 1012, {'a', 'b', 'c'}, 5, {0x11, 0x22})));

    uint8_t buf[16];
    WEFT_FRAME frame;
    ASSERT_TRUE(weftRecvFrame(link.wh.get(), &frame, buf, sizeof buf));
    // A successful receive leaves errno at 0, so this check has to come before any other call.
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(frame.seqno, 7u);
    EXPECT_EQ(frame.type, 1012u);
    ASSERT_EQ(frame.len, 3u);
    // The payload is stored in the caller's buffer and the frame points to it, so the frame's
    // payload is valid only as long as that buffer.
    EXPECT_EQ(frame.payload, buf);
    EXPECT_EQ(std::memcmp(frame.payload, "abc", 3), 0);
    EXPECT_EQ(frame.sigid, 5u);
    ASSERT_EQ(frame.siglen, 2u);
    EXPECT_EQ(frame.sig[0], 0x11);
    EXPECT_EQ(frame.sig[1], 0x22);
}

// A null buffer of size 0 is acceptable as long as the frame carries no payload.
TEST(WeftRecv, ZeroLengthPayloadIntoZeroSizeBuffer) {
    LogCollector log;
    Link link(log.log());
    ASSERT_NE(link.wh, nullptr);
    ASSERT_TRUE(sendAll(link.peer, frameBytes(3, WEFT_TYPE_HEARTBEAT, {})));
    WEFT_FRAME frame;
    ASSERT_TRUE(weftRecvFrame(link.wh.get(), &frame, nullptr, 0));
    EXPECT_EQ(frame.type, WEFT_TYPE_HEARTBEAT);
    EXPECT_EQ(frame.len, 0u);
    EXPECT_EQ(frame.siglen, 0u);
}

TEST(WeftRecv, WrongTagInAnyByteIsRefused) {
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        LogCollector log;
        Link link(log.log());
        ASSERT_NE(link.wh, nullptr);
        Bytes bytes = frameBytes(0, 1, {1, 2, 3, 4});
        // Flipping 0x20 changes the case of a letter, 'W' (0x57) to 'w' (0x77), so the tag must
        // match in case as well, in each of its four bytes.
        bytes[size_t(i)] ^= 0x20;
        ASSERT_TRUE(sendAll(link.peer, bytes));
        uint8_t buf[8];
        WEFT_FRAME frame;
        EXPECT_FALSE(weftRecvFrame(link.wh.get(), &frame, buf, sizeof buf));
        EXPECT_EQ(errno, EPROTOTYPE);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"weftRecvFrame: ERROR: WEFT tag missing"});
    }
}

// The limit is inclusive: 8 bytes fill the 8 byte buffer, 9 are refused from the preamble alone,
// before any of the payload is read.
TEST(WeftRecv, PayloadLengthAgainstBufferSize) {
    struct Case {
        uint32_t len;
        bool accepted;
    };
    for (const Case c : {Case{8, true}, Case{9, false}}) {
        SCOPED_TRACE(c.len);
        LogCollector log;
        Link link(log.log());
        ASSERT_NE(link.wh, nullptr);
        ASSERT_TRUE(sendAll(link.peer, frameBytes(0, 1012, Bytes(c.len, 0x5A))));
        uint8_t buf[8];
        // The filler differs from the payload's 0x5A, so a stored byte would show.
        std::memset(buf, 0xEE, sizeof buf);
        WEFT_FRAME frame;
        const bool ok = weftRecvFrame(link.wh.get(), &frame, buf, sizeof buf);
        EXPECT_EQ(ok, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(frame.len, 8u);
            EXPECT_EQ(buf[7], 0x5A);
            EXPECT_TRUE(log.lines().empty());
            continue;
        }
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(buf[0], 0xEE) << "no payload byte may be stored";
        // Loopback delivers at once: the payload and signature preamble are still queued.
        EXPECT_EQ(pendingBytes(link.wh->sd), 9u + 8u);
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{link.ident() +
                                           ": weftRecvFrame: payload too big (len=9, buflen=8)!"});
    }
}

// The same kind of limit for the signature, 40 accepted and 41 refused. The bytes count up from 1,
// so sig[39] must be 40, which proves that the last one arrived in its place.
TEST(WeftRecv, SignatureLengthLimit) {
    for (const uint32_t siglen : {40u, 41u}) {
        SCOPED_TRACE(siglen);
        LogCollector log;
        Link link(log.log());
        ASSERT_NE(link.wh, nullptr);
        Bytes sig(siglen);
        for (size_t i = 0; i < sig.size(); ++i)
            sig[i] = uint8_t(i + 1);
        ASSERT_TRUE(sendAll(link.peer, frameBytes(0, 1012, {1}, 9, sig)));
        uint8_t buf[4];
        WEFT_FRAME frame;
        const bool ok = weftRecvFrame(link.wh.get(), &frame, buf, sizeof buf);
        if (siglen == 40) {
            ASSERT_TRUE(ok);
            EXPECT_EQ(frame.siglen, 40u);
            EXPECT_EQ(frame.sig[39], 40);
            EXPECT_TRUE(log.lines().empty());
            continue;
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{
                      link.ident() +
                      ": weftRecvFrame: signature block too big (len=41, WEFT_MAXSIGLEN=40)!"});
    }
}

// A peer that leaves mid-preamble: ECONNRESET, and the only message is ReadBytes' own, at the
// failure level (6 with debug, else 7).
TEST(WeftRecv, PeerClosingMidPreambleReportsOnlyTheRead) {
    // A message is kept when its level does not exceed the threshold: without debug the level is
    // 7, so threshold 6 hides it and 7 shows it, while debug lowers the level to 6 and threshold 6
    // is enough.
    struct Case {
        int debug, threshold;
        bool shown;
    };
    for (const Case c : {Case{0, 6, false}, Case{0, 7, true}, Case{1, 6, true}}) {
        SCOPED_TRACE(testing::Message() << "debug " << c.debug << " threshold " << c.threshold);
        LogCollector log(c.threshold);
        Link link(log.log(), nullptr, c.debug);
        ASSERT_NE(link.wh, nullptr);
        const Bytes bytes = frameBytes(0, 1, {1, 2, 3, 4});
        // 10 of the preamble's 16 bytes, so the read is left waiting for 6 more.
        ASSERT_TRUE(sendAll(link.peer, Bytes(bytes.begin(), bytes.begin() + 10)));
        // Ends the stream but keeps the descriptor open for Link to close. The handle's side sees
        // a plain end of file, which is reported as ECONNRESET.
        shutdown(link.peer, SHUT_WR);
        uint8_t buf[8];
        WEFT_FRAME frame;
        EXPECT_FALSE(weftRecvFrame(link.wh.get(), &frame, buf, sizeof buf));
        EXPECT_EQ(errno, ECONNRESET);
        std::vector<std::string> expected;
        if (c.shown)
            expected.push_back(link.ident() + ": read: Connection reset by peer");
        EXPECT_EQ(log.lines(), expected);
    }
}

// Once a preamble has been read, the peer owes the rest of the frame, so the receive adds a
// message of its own to the one from the read. Sent are the 16 byte preamble and 3 of the 10
// payload bytes.
TEST(WeftRecv, PeerClosingMidPayload) {
    LogCollector log(7);
    Link link(log.log());
    ASSERT_NE(link.wh, nullptr);
    const Bytes bytes = frameBytes(0, 1012, Bytes(10, 1));
    ASSERT_TRUE(sendAll(link.peer, Bytes(bytes.begin(), bytes.begin() + 16 + 3)));
    shutdown(link.peer, SHUT_WR);
    uint8_t buf[16];
    WEFT_FRAME frame;
    EXPECT_FALSE(weftRecvFrame(link.wh.get(), &frame, buf, sizeof buf));
    EXPECT_EQ(errno, ECONNRESET);
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  link.ident() + ": read: Connection reset by peer",
                  "weftRecvFrame: ERROR: read_to (data payload): Connection reset by peer"}));
}

// After a preamble that promises 5 bytes, the peer would take the start of any later frame for the
// missing payload. The handle therefore refuses all further sends once one has failed part way.
TEST(WeftSend, FailureBreaksTheConnectionForGood) {
    LogCollector log(7);
    Link link(log.log());
    ASSERT_NE(link.wh, nullptr);
    WEFT_FRAME bad;
    bad.type = 1004;
    bad.len = 5; // with no payload: fails after the preamble went out
    EXPECT_FALSE(weftSendFrame(link.wh.get(), &bad));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(
        log.lines(),
        (std::vector<std::string>{
            link.ident() + ": NULL buf!",
            link.ident() + ": weftSendFrame: error sending 5 byte message: Invalid argument"}));

    log.clear();
    EXPECT_FALSE(weftSendUint32(link.wh.get(), 1004, 1));
    // ECONNABORTED tells a refused send from the original failure, and it is not logged again.
    EXPECT_EQ(errno, ECONNABORTED);
    EXPECT_FALSE(weftSendEmptyMessage(link.wh.get(), 0));
    EXPECT_TRUE(log.lines().empty());
    // The failed frame used up number 0; the two refused sends took none.
    EXPECT_EQ(link.wh->seqno, 1u);
    // The payload given here only puts the right length into the preamble. The first 16 bytes are
    // compared, as no more were sent.
    const Bytes whole = frameBytes(0, 1004, Bytes(5));
    EXPECT_EQ(recvExact(link.peer, 16), Bytes(whole.begin(), whole.begin() + 16));
    EXPECT_EQ(pendingBytes(link.peer), 0u) << "nothing may follow the broken frame";
}

// A null handle, or a null frame with a valid handle, yields EINVAL and neither a message nor a
// byte on the wire.
TEST(WeftFrame, NullArgumentsFailWithoutMessage) {
    LogCollector log(7);
    Link link(log.log());
    ASSERT_NE(link.wh, nullptr);
    WEFT_HANDLE *wh = link.wh.get();
    WEFT_FRAME frame;
    uint8_t buf[4];
    const std::vector<std::function<bool()>> calls = {
        [&] { return weftSendFrame(nullptr, &frame); },
        [&] { return weftSendFrame(wh, nullptr); },
        [&] { return weftRecvFrame(nullptr, &frame, buf, sizeof buf); },
        [&] { return weftRecvFrame(wh, nullptr, buf, sizeof buf); },
        [&] { return weftSendEmptyMessage(nullptr, 0); },
        [&] { return weftSendUint32(nullptr, 0, 0); },
        [&] { return write_to(nullptr, buf, sizeof buf); },
        [&] { return read_to(nullptr, buf, sizeof buf); },
        [&] { return ReadBytes(nullptr, 6, buf, sizeof buf) > 0; },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        // Cleared on each pass, so that EINVAL must come from this call and not from the one
        // before.
        errno = 0;
        EXPECT_FALSE(calls[i]());
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(pendingBytes(link.peer), 0u);
}

// The code is read only from an alert frame with a payload of exactly 4 bytes, big-endian.
// UINT32_MAX reports failure, and errno tells why.
TEST(WeftFrame, AlertCode) {
    uint8_t code[] = {0x01, 0x02, 0x03, 0x04};
    struct Case {
        bool null;
        uint32_t type, len;
        uint8_t *payload;
        uint32_t expected;
    };
    const Case cases[] = {
        {true, 0, 0, nullptr, UINT32_MAX},
        {false, WEFT_TYPE_HANDSHAKE, 4, code, UINT32_MAX},
        {false, WEFT_TYPE_ALERT, 4, nullptr, UINT32_MAX},
        {false, WEFT_TYPE_ALERT, 3, code, UINT32_MAX},
        {false, WEFT_TYPE_ALERT, 4, code, 0x01020304},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.len);
        WEFT_FRAME frame;
        frame.type = c.type;
        frame.len = c.len;
        frame.payload = c.payload;
        errno = 0;
        EXPECT_EQ(weftAlertCode(c.null ? nullptr : &frame), c.expected);
        // Success must leave the cleared errno alone.
        EXPECT_EQ(errno, c.expected == UINT32_MAX ? EINVAL : 0);
    }
}

// Frames larger than one socket read or write cross in pieces and keep their order.
TEST(WeftFrame, LargeFramesRoundTripBetweenTwoHandles) {
    LogCollector log;
    auto [client, server] = connectedPair();
    WeftPtr sender(weftAdoptSocket(client, nullptr, log.log(), 0));
    WeftPtr receiver(weftAdoptSocket(server, nullptr, log.log(), 0));
    ASSERT_NE(sender, nullptr);
    ASSERT_NE(receiver, nullptr);

    constexpr uint32_t kLen = 32768;
    constexpr int kFrames = 8;
    // Sending runs in its own thread because 8 frames of 32 KiB may not fit into the socket
    // buffers: a sender with no reader at the other end would wait for room.
    std::thread writer([&] {
        Bytes payload(kLen);
        for (int f = 0; f < kFrames; ++f) {
            for (uint32_t i = 0; i < kLen; ++i)
                payload[i] = uint8_t(i * 7 + f);
            WEFT_FRAME frame;
            frame.type = 1012;
            frame.len = kLen;
            frame.payload = payload.data();
            if (!weftSendFrame(sender.get(), &frame))
                return;
        }
    });
    std::vector<uint8_t> buf(kLen);
    for (int f = 0; f < kFrames; ++f) {
        WEFT_FRAME frame;
        const bool ok = weftRecvFrame(receiver.get(), &frame, buf.data(), kLen);
        // EXPECT rather than ASSERT, since returning here would destroy a thread that has not been
        // joined and end the whole program.
        EXPECT_TRUE(ok) << "frame " << f;
        if (!ok) {
            receiver.reset(); // the writer's next send fails instead of waiting
            break;
        }
        EXPECT_EQ(frame.seqno, uint32_t(f));
        EXPECT_EQ(frame.len, kLen);
        bool same = true;
        // The frame number shifts the pattern, so frames 0 and 1 start with 0 and 1 and differ in
        // every byte. One flag for the whole frame avoids thousands of failure messages.
        for (uint32_t i = 0; i < kLen; ++i)
            same = same && buf[i] == uint8_t(i * 7 + f);
        EXPECT_TRUE(same) << "frame " << f;
    }
    // The writer uses the sender handle and the log, so it must be finished before the log is
    // checked and the handles go away.
    writer.join();
    EXPECT_TRUE(log.lines().empty());
}

TEST(WeftCancel, RaisedFlagEndsReadWait) {
    LogCollector log;
    std::atomic<bool> cancel{false};
    WEFT_ATTR attr;
    attr.cancel = &cancel;
    Link link(log.log(), &attr);
    ASSERT_NE(link.wh, nullptr);

    // The time is stored before the flag is raised, so it is set by the time the read can notice
    // the flag.
    std::atomic<std::chrono::steady_clock::time_point> raisedAt{};
    std::thread raiser([&] {
        std::this_thread::sleep_for(150ms); // let the read start waiting
        raisedAt = std::chrono::steady_clock::now();
        cancel = true;
    });
    uint8_t buf[8];
    WEFT_FRAME frame;
    const bool ok = weftRecvFrame(link.wh.get(), &frame, buf, sizeof buf);
    // Saved at once, because the clock and the join may change errno.
    const int err = errno;
    const auto returned = std::chrono::steady_clock::now();
    raiser.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(err, ECANCELED);
    // Measured from the raising of the flag, so the 150 ms of the raiser's sleep do not count
    // against the limit of one second.
    EXPECT_LT(returned - raisedAt.load(), 100ms + 900ms);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"read_to: cancelled"});
}

// The flag is up before the handle exists. Adopting the socket still succeeds, and the first send
// fails before its preamble goes out, leaving nothing at the peer.
TEST(WeftCancel, RaisedFlagStopsSendBeforeAnyByte) {
    LogCollector log(7);
    std::atomic<bool> cancel{true};
    WEFT_ATTR attr;
    attr.cancel = &cancel;
    Link link(log.log(), &attr);
    ASSERT_NE(link.wh, nullptr);
    EXPECT_FALSE(weftSendEmptyMessage(link.wh.get(), 1002));
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_EQ(
        log.lines(),
        (std::vector<std::string>{
            "write_to: cancelled",
            link.ident() +
                ": weftSendFrame: error sending 16 byte message preamble: Operation canceled"}));
    EXPECT_EQ(pendingBytes(link.peer), 0u);
}

// Gives each test a directory of its own. The process id and the test name in its path keep test
// binaries that run at the same time apart.
class TrafficLog : public testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("weft_traffic_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    // Runs after the test body, when the local Link has already been destroyed and its handle
    // closed.
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(TrafficLog, DumpsEveryPieceSentAndReceived) {
    const fs::path path = dir / "traffic.log";
    // The temporary stream is closed at the end of this statement, so the line is in the file
    // before the handle opens it. It must survive, as the log is appended to.
    std::ofstream(path) << "earlier run\n";
    LogCollector log;
    WEFT_ATTR attr;
    const std::string pathText = path.string();
    // attr.log points into pathText, which therefore has to be a named string and not a temporary.
    attr.log = pathText.c_str();
    Link link(log.log(), &attr);
    ASSERT_NE(link.wh, nullptr);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"logging traffic to " + pathText});

    const std::string text = "ABCDEFGHIJKLMNOPQRST";
    WEFT_FRAME out;
    out.type = 1004;
    out.len = uint32_t(text.size());
    out.payload = reinterpret_cast<uint8_t *>(const_cast<char *>(text.data()));
    ASSERT_TRUE(weftSendFrame(link.wh.get(), &out));
    ASSERT_TRUE(sendAll(link.peer, frameBytes(9, WEFT_TYPE_ALERT, {0, 0, 0, 2})));
    uint8_t buf[8];
    WEFT_FRAME in;
    ASSERT_TRUE(weftRecvFrame(link.wh.get(), &in, buf, sizeof buf));

    const std::string peer = link.ident();
    // A dump row has room for 16 bytes at three columns each. A row of 4 bytes lacks 12, which
    // makes 36 spaces; the rows of 8 bytes lack 8, which makes 24.
    const std::string pad12(36, ' ');
    // An empty prefix marks a line without the local time in front.
    const std::vector<std::pair<bool, std::string>> expected = {
        {false, "earlier run"},
        {true, "SEND preamble peer=" + peer + " seqno=0 type=1004 payload len=20"},
        {false, "00000000 57 45 46 54 00 00 00 00 00 00 03 ec 00 00 00 14 | WEFT............"},
        {true, "SEND payload (20 bytes)"},
        {false, "00000000 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 | ABCDEFGHIJKLMNOP"},
        {false, "00000010 51 52 53 54" + pad12 + " | QRST"},
        {true, "SEND signature preamble peer=" + peer + " seqno=0 id=0 len=0"},
        {false, "00000000 00 00 00 00 00 00 00 00" + std::string(24, ' ') + " | ........"},
        {true, "RECV preamble peer=" + peer + " seqno=9 type=100 payload len=4"},
        {false, "00000000 57 45 46 54 00 00 00 09 00 00 00 64 00 00 00 04 | WEFT.......d...."},
        {true, "RECV payload (4 bytes)"},
        {false, "00000000 00 00 00 02" + pad12 + " | ...."},
        {true, "RECV signature preamble peer=" + peer + " seqno=9 id=0 len=0"},
        {false, "00000000 00 00 00 00 00 00 00 00" + std::string(24, ' ') + " | ........"},
    };
    // The file is read while the handle is still open, so the dump must reach the file without
    // waiting for the close.
    const std::vector<std::string> lines = fileLines(path);
    // ASSERT, because the loop below uses the same index for both lists.
    ASSERT_EQ(lines.size(), expected.size());
    // The local time varies from run to run, so only its form is checked: 4, 3, 2, 2 and 2 digits,
    // four separators and the closing colon and space make 19 characters.
    const std::regex localTime(R"(\d{4}:\d{3}-\d{2}:\d{2}:\d{2}: )");
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        if (!expected[i].first) {
            EXPECT_EQ(lines[i], expected[i].second);
            continue;
        }
        // Guards the cuts at 19 below; substr throws when the start lies beyond the end of the
        // string.
        ASSERT_GT(lines[i].size(), 19u);
        EXPECT_TRUE(std::regex_match(lines[i].substr(0, 19), localTime)) << lines[i];
        EXPECT_EQ(lines[i].substr(19), expected[i].second);
    }
}

// The "missing" directory is never created, so opening the log fails. That costs a message and the
// dump, but not the connection: the handle has no traffic file and still sends a whole 24 byte
// frame.
TEST_F(TrafficLog, UnopenablePathIsIgnored) {
    const std::string path = (dir / "missing" / "traffic.log").string();
    LogCollector log;
    WEFT_ATTR attr;
    attr.log = path.c_str();
    Link link(log.log(), &attr);
    ASSERT_NE(link.wh, nullptr);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"weftInitHandle: fopen: " + path +
                                                    ": No such file or directory (ignored)"});
    EXPECT_EQ(link.wh->tfp, nullptr);
    EXPECT_TRUE(weftSendEmptyMessage(link.wh.get(), 1002));
    EXPECT_EQ(recvExact(link.peer, 24).size(), 24u);
}
