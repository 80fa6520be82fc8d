#include "transport/weft.h"

#include "log_collector.h"
#include "loopback.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A peer that reads the client's handshake, hands it to the test, answers with reply and waits
// for the client to leave.
ScriptedPeer::Script answerHandshake(Bytes reply, std::promise<RawFrame> *hello = nullptr) {
    return [reply = std::move(reply), hello](int fd, int index) {
        RawFrame frame = readRawFrame(fd);
        if (hello && index == 0)
            hello->set_value(frame);
        sendAll(fd, reply);
        awaitClose(fd);
    };
}

Bytes handshakeFrame(const Bytes &payload) {
    return frameBytes(0, WEFT_TYPE_HANDSHAKE, payload);
}

int socketOption(int sd, int option) {
    int value = 0;
    socklen_t len = sizeof value;
    getsockopt(sd, SOL_SOCKET, option, &value, &len);
    return value;
}

std::string unableToConnect(int port) {
    return "weftOpen: unable to connect to 127.0.0.1:" + std::to_string(port);
}

} // namespace

TEST(WeftOpen, HandshakeExchangesAndAppliesParameters) {
    // The server's reply: pid, time-out, both buffer sizes and one parameter of a later version.
    Bytes reply;
    putU32(reply, 5);
    for (const auto &[type, value] :
         std::vector<std::pair<uint32_t, uint32_t>>{{2, 4242}, {3, 5000}, {4, 65536}, {5, 32768}}) {
        putU32(reply, type);
        putU32(reply, 4);
        putU32(reply, value);
    }
    putU32(reply, 9);
    putU32(reply, 3);
    reply.insert(reply.end(), {7, 7, 7});
    ASSERT_LE(reply.size(), WEFT_HANDSHAKE_BUFLEN);

    std::promise<RawFrame> hello;
    auto helloSeen = hello.get_future();
    ScriptedPeer server(answerHandshake(handshakeFrame(reply), &hello));
    LogCollector log;
    WEFT_ATTR attr;
    attr.timeout = 1000; // raised to the floor of 30 s
    attr.sndbuf = 20000;
    attr.rcvbuf = 24000;
    WeftPtr wh(weftOpen("127.0.0.1", server.port(), &attr, log.log(), 0));
    ASSERT_NE(wh, nullptr);

    ASSERT_EQ(helloSeen.wait_for(5s), std::future_status::ready);
    const RawFrame sent = helloSeen.get();
    ASSERT_TRUE(sent.ok);
    EXPECT_EQ(sent.seqno, 0u);
    EXPECT_EQ(sent.type, WEFT_TYPE_HANDSHAKE);
    EXPECT_EQ(sent.payload.size(), WEFT_HANDSHAKE_LEN);
    EXPECT_EQ(sent.payload,
              handshakePayload({{2, uint32_t(getpid())}, {3, 30000}, {4, 20000}, {5, 24000}}));
    EXPECT_EQ(sent.sigid, 0u);
    EXPECT_TRUE(sent.sig.empty());

    EXPECT_EQ(wh->attr.timeout, 5000u);
    EXPECT_EQ(wh->pid, 4242u);
    EXPECT_EQ(wh->attr.sndbuf, 65536u);
    EXPECT_EQ(wh->attr.rcvbuf, 32768u);
    // The kernel doubles what it is given; it must not give less.
    EXPECT_GE(socketOption(wh->sd, SO_SNDBUF), 65536);
    EXPECT_GE(socketOption(wh->sd, SO_RCVBUF), 32768);
    EXPECT_STREQ(wh->peer, "127.0.0.1");
    EXPECT_EQ(std::string(wh->ident), std::string("pid4242@") + wh->host);
    EXPECT_TRUE(fcntl(wh->sd, F_GETFL) & O_NONBLOCK);
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"skip unknown handshake parameter: type 9, len=3"});

    log.clear();
    logioSetThreshold(log.log(), 7);
    const std::string ident = wh->ident;
    wh.reset();
    EXPECT_EQ(log.lines(), std::vector<std::string>{ident + ": weftClose: connection closed"});
}

// The client's time-out has a floor of 30 s; the server may lower it, and raise it up to ten
// minutes (or the client's own, when that is longer) but no further.
TEST(WeftOpen, TimeoutKeepsTheFloorAndTheServerItsCeiling) {
    struct Case {
        uint32_t own;
        Bytes reply;
        uint32_t timeout;
        bool limited;
    };
    const Case cases[] = {
        {10, handshakePayload({}), 30000, false},
        {10, handshakePayload({{3, 200}}), 200, false},
        {10, handshakePayload({{3, 600000}}), 600000, false},
        {10, handshakePayload({{3, 600001}}), 600000, true},
        {10, handshakePayload({{3, UINT32_MAX}}), 600000, true},
        {900000, handshakePayload({{3, UINT32_MAX}}), 900000, true},
        {900000, handshakePayload({{3, 700000}}), 700000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.own << " " << c.timeout);
        ScriptedPeer server(answerHandshake(handshakeFrame(c.reply)));
        LogCollector log(4);
        WEFT_ATTR attr;
        attr.timeout = c.own;
        WeftPtr wh(weftOpen("127.0.0.1", server.port(), &attr, log.log(), 0));
        ASSERT_NE(wh, nullptr);
        EXPECT_EQ(wh->attr.timeout, c.timeout);
        EXPECT_EQ(std::string(wh->ident), std::string("pid?@") + wh->host)
            << "no pid in the reply, none in the ident";
        EXPECT_EQ(log.lines().size(), c.limited ? 1u : 0u);
    }
}

// A quiet server is not an error of the transport: the read ends after the time-out, silently.
TEST(WeftOpen, QuietServerTimesOutWithoutMessage) {
    ScriptedPeer server(answerHandshake(handshakeFrame(handshakePayload({{3, 200}}))));
    LogCollector log(7);
    WeftPtr wh(weftOpen("127.0.0.1", server.port(), nullptr, log.log(), 1));
    ASSERT_NE(wh, nullptr);
    log.clear();

    uint8_t buf[64];
    WEFT_FRAME frame;
    const auto start = Clock::now();
    EXPECT_FALSE(weftRecvFrame(wh.get(), &frame, buf, sizeof buf));
    const auto waited = Clock::now() - start;
    EXPECT_EQ(errno, ETIMEDOUT);
    EXPECT_GE(waited, 190ms);
    EXPECT_LT(waited, 5s);
    EXPECT_TRUE(log.lines().empty());
}

// Replies whose count or lengths run past the payload: the open fails at once (EPROTO is fatal to
// the retry loop) and nothing beyond the received bytes is read.
TEST(WeftOpen, MalformedHandshakeReplyFailsWithoutRetry) {
    auto patchCount = [](Bytes payload, uint32_t count) {
        Bytes out;
        putU32(out, count);
        out.insert(out.end(), payload.begin() + 4, payload.end());
        return out;
    };
    Bytes longValue;
    putU32(longValue, 1);
    putU32(longValue, 9);
    putU32(longValue, 8); // declares 8 bytes, carries 4
    putU32(longValue, 1);
    Bytes shortKnown;
    putU32(shortKnown, 1);
    putU32(shortKnown, 3);
    putU32(shortKnown, 2); // a time-out of 2 bytes
    shortKnown.insert(shortKnown.end(), {0, 1});
    Bytes maxCount = handshakePayload({{2, 1}, {3, 40000}});
    maxCount = patchCount(maxCount, UINT32_MAX);

    const std::vector<std::pair<const char *, Bytes>> cases = {
        {"more parameters than carried", patchCount(handshakePayload({{2, 1}}), 2)},
        {"count of all ones", maxCount},
        {"value longer than carried", longValue},
        {"known parameter too short", shortKnown},
        {"count cut short", Bytes{0, 0}},
    };
    for (const auto &[name, payload] : cases) {
        SCOPED_TRACE(name);
        ScriptedPeer server(answerHandshake(handshakeFrame(payload)));
        LogCollector log;
        WEFT_ATTR attr;
        attr.delay = 50;
        errno = 0;
        EXPECT_EQ(weftOpen("127.0.0.1", server.port(), &attr, log.log(), 1), nullptr);
        EXPECT_EQ(errno, EPROTO);
        EXPECT_EQ(server.accepted(), 1);
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "weftClientHandshake: malformed handshake reply");
        EXPECT_EQ(lines[1], unableToConnect(server.port()));
        EXPECT_NE(lines[2].find(": weftClose: connection closed"), std::string::npos);
    }
}

TEST(WeftOpen, AlertInsteadOfHandshakeFailsWithoutRetry) {
    ScriptedPeer server(answerHandshake(frameBytes(0, WEFT_TYPE_ALERT, {0, 0, 0, 7})));
    LogCollector log;
    WEFT_ATTR attr;
    attr.delay = 50;
    EXPECT_EQ(weftOpen("127.0.0.1", server.port(), &attr, log.log(), 1), nullptr);
    EXPECT_EQ(errno, EPROTO);
    EXPECT_EQ(server.accepted(), 1);
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "weftClientHandshake: protocol error (not WEFT_TYPE_HANDSHAKE)");
    EXPECT_EQ(lines[1], unableToConnect(server.port()));
}

// A server that drops the first two connections after the client's hello is a passing trouble:
// the third attempt gets through. Every attempt is a new frame stream whose hello is frame 0.
TEST(WeftOpen, HandshakeLostToTransientErrorIsRetried) {
    const Bytes reply = handshakeFrame(handshakePayload({{2, 31}}));
    std::vector<uint32_t> helloSeqnos(3, UINT32_MAX);
    ScriptedPeer server([&reply, &helloSeqnos](int fd, int index) {
        const RawFrame hello = readRawFrame(fd);
        if (hello.ok && index < 3)
            helloSeqnos[size_t(index)] = hello.seqno;
        if (index < 2)
            return;
        sendAll(fd, reply);
        awaitClose(fd);
    });
    LogCollector log;
    WEFT_ATTR attr;
    attr.delay = 50;
    WeftPtr wh(weftOpen("127.0.0.1", server.port(), &attr, log.log(), 1));
    ASSERT_NE(wh, nullptr);
    EXPECT_EQ(server.accepted(), 3);
    EXPECT_EQ(wh->pid, 31u);
    EXPECT_EQ(log.count("weftClientHandshake: weftRecvFrame failed"), 2u);
    EXPECT_EQ(log.count("weftConnect: delay 50 msec"), 2u);
    EXPECT_EQ(helloSeqnos, std::vector<uint32_t>(3, 0u));
}

// A server that closes a connection as soon as it has accepted it (busy, restarting) is a
// passing trouble too, however the close meets the client's hello: a reset while the reply is
// awaited, or a broken pipe on one of the hello's sends.
TEST(WeftOpen, ConnectionClosedRightAfterAcceptIsRetried) {
    const Bytes reply = handshakeFrame(handshakePayload({{2, 32}}));
    ScriptedPeer server([&reply](int fd, int index) {
        if (index % 2 == 0)
            return; // closed at once
        readRawFrame(fd);
        sendAll(fd, reply);
        awaitClose(fd);
    });
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        LogCollector log;
        WEFT_ATTR attr;
        attr.delay = 10;
        WeftPtr wh(weftOpen("127.0.0.1", server.port(), &attr, log.log(), 1));
        ASSERT_NE(wh, nullptr) << testing::PrintToString(log.lines());
        EXPECT_EQ(wh->pid, 32u);
        EXPECT_EQ(server.accepted(), 2 * (round + 1));
    }
}

// What a failed attempt leaves in the handle (a frame counted, the connection marked broken by a
// hello that could not be sent) must not reach the next socket.
TEST(WeftConnect, EveryAttemptStartsACleanFrameStream) {
    std::promise<RawFrame> hello;
    auto helloSeen = hello.get_future();
    ScriptedPeer server(answerHandshake(handshakeFrame(handshakePayload({{2, 33}})), &hello));
    LogCollector log;
    WEFT_HANDLE wh;
    ASSERT_TRUE(weftInitHandle(&wh, "127.0.0.1", server.port(), nullptr, log.log(), 1));
    wh.seqno = 3;
    wh.broken = true;
    ASSERT_TRUE(weftConnect(&wh)) << testing::PrintToString(log.lines());
    ASSERT_EQ(helloSeen.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(helloSeen.get().seqno, 0u);
    EXPECT_EQ(wh.seqno, 1u);
    EXPECT_FALSE(wh.broken);
    EXPECT_EQ(wh.pid, 33u);
}

// A refused server is retried after the delay for as long as it takes; either flag (the caller's
// cancel flag or the owner's stop flag) ends the loop promptly while the other stays down.
class RefusedServer : public testing::TestWithParam<bool> {};

TEST_P(RefusedServer, IsRetriedUntilCancelled) {
    const bool raiseStop = GetParam();
    const int port = closedPort();
    LogCollector log;
    std::atomic<bool> cancel{false}, stop{false};
    WEFT_ATTR attr;
    attr.delay = 100;
    attr.cancel = &cancel;
    attr.stop = &stop;

    WEFT_HANDLE *result = nullptr;
    int err = 0;
    Clock::time_point returned;
    std::thread opener([&] {
        result = weftOpen("127.0.0.1", port, &attr, log.log(), 1);
        err = errno;
        returned = Clock::now();
    });
    const std::string delayLine = "weftConnect: delay 100 msec";
    const bool retried = log.waitFor(delayLine, 4, 10s);
    const auto raised = Clock::now();
    (raiseStop ? stop : cancel) = true;
    opener.join();

    ASSERT_TRUE(retried);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(err, ECANCELED);
    EXPECT_LT(returned - raised, 100ms + 900ms);
    EXPECT_GE(log.count("weftConnect: connect: Connection refused"), 4u);
    EXPECT_EQ(log.count("weftConnect: cancelled"), 1u);
    EXPECT_EQ(log.count(unableToConnect(port)), 1u);

    const auto lines = log.lines();
    const auto times = log.times();
    std::vector<Clock::time_point> delays;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == delayLine)
            delays.push_back(times[i]);
    for (size_t i = 1; i < delays.size(); ++i)
        EXPECT_GE(delays[i] - delays[i - 1], 90ms) << "attempt " << i;
}

INSTANTIATE_TEST_SUITE_P(WeftOpen, RefusedServer, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "StopFlag" : "CancelFlag";
                         });

// Each failed attempt is reported as it happens, in words a user can act on; a limit on the
// attempts ends the loop with the last failure's errno, and a name that does not resolve is
// reported once and never retried.
TEST(WeftOpen, FailedAttemptsAreReportedAndBounded) {
    const int port = closedPort();
    const std::string where = "127.0.0.1:" + std::to_string(port);
    struct Case {
        const char *host;
        uint32_t attempts;
        std::vector<std::string> texts;
        int error;
    };
    const std::vector<Case> cases = {
        {"127.0.0.1",
         3,
         {"connection refused by " + where + ", retrying in 20 ms, attempt 1",
          "connection refused by " + where + ", retrying in 20 ms, attempt 2",
          "connection refused by " + where + ", attempt 3, giving up"},
         ECONNREFUSED},
        {"127.0.0.1",
         1,
         {"connection refused by " + where + ", attempt 1, giving up"},
         ECONNREFUSED},
        {"no-such-host.invalid", 3, {"server name no-such-host.invalid does not resolve"}, ENOENT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.attempts));
        LogCollector log;
        std::vector<WeftAttemptReport> reports;
        WEFT_ATTR attr;
        attr.delay = 20;
        attr.attempts = c.attempts;
        attr.onFailedAttempt = [&reports](const WeftAttemptReport &r) { reports.push_back(r); };
        errno = 0;
        EXPECT_EQ(weftOpen(c.host, port, &attr, log.log(), 1), nullptr);
        EXPECT_EQ(errno, c.error);
        std::vector<std::string> texts;
        for (const WeftAttemptReport &r : reports)
            texts.push_back(weftAttemptText(r));
        EXPECT_EQ(texts, c.texts);
        ASSERT_FALSE(reports.empty());
        EXPECT_TRUE(reports.back().lastAttempt);
        EXPECT_EQ(reports.back().error, c.error);
    }
}

// A connect that the server never completes (its accept queue is full) is cancellable too.
TEST(WeftOpen, PendingConnectIsCancellable) {
    int port = 0;
    const int listener = listenLoopback(0, &port);
    std::vector<int> fillers;
    bool pending = false;
    for (int i = 0; i < 8 && !pending; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        fillers.push_back(fd);
        pollfd pfd{fd, POLLOUT, 0};
        pending = poll(&pfd, 1, 300) == 0;
    }
    if (!pending) {
        for (int fd : fillers)
            close(fd);
        close(listener);
        GTEST_SKIP() << "the accept queue never filled";
    }

    LogCollector log(7);
    std::atomic<bool> cancel{false};
    WEFT_ATTR attr;
    attr.cancel = &cancel;
    WEFT_HANDLE *result = nullptr;
    int err = 0;
    Clock::time_point returned;
    std::thread opener([&] {
        result = weftOpen("127.0.0.1", port, &attr, log.log(), 0);
        err = errno;
        returned = Clock::now();
    });
    std::this_thread::sleep_for(200ms); // let the connect start waiting
    const auto raised = Clock::now();
    cancel = true;
    opener.join();
    for (int fd : fillers)
        close(fd);
    close(listener);

    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(err, ECANCELED);
    EXPECT_LT(returned - raised, 100ms + 900ms);
    EXPECT_EQ(log.count("weftConnect: cancelled"), 1u);
    EXPECT_EQ(log.count("weftConnect: delay 10000 msec"), 0u);
}

TEST(WeftOpen, InvalidArguments) {
    LogCollector log;
    EXPECT_EQ(weftOpen(nullptr, 39136, nullptr, log.log(), 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(weftOpen("127.0.0.1", 0, nullptr, log.log(), 0), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(log.lines(), std::vector<std::string>(2, "weftOpen: invalid argument(s)"));
}

// A port beyond 16 bits is refused, not cut: the server's port plus 65536 would otherwise reach
// the server itself.
TEST(WeftOpen, PortBeyondSixteenBitsIsRefused) {
    ScriptedPeer server(answerHandshake(handshakeFrame(handshakePayload({}))));
    for (const int port : {server.port() + 65536, 65536, INT32_MAX}) {
        SCOPED_TRACE(port);
        LogCollector log;
        WEFT_ATTR attr;
        attr.retry = WEFT_ERR_NONE; // a wrong refusal must not be retried for ever
        errno = 0;
        EXPECT_EQ(weftOpen("127.0.0.1", port, &attr, log.log(), 0), nullptr);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"weftOpen: port " + std::to_string(port) +
                                                        " out of range 1-65535"});
    }
    EXPECT_EQ(server.accepted(), 0);
    LogCollector log;
    WeftPtr wh(weftOpen("127.0.0.1", server.port(), nullptr, log.log(), 0));
    EXPECT_NE(wh, nullptr) << "the port itself is fine";
}

TEST(WeftClose, NullHandleReturnsNullAndWritesNothing) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(weftClose(nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(WeftAlert, StringTable) {
    const std::vector<std::string> texts = {"no error",
                                            "normal disconnect",
                                            "request complete",
                                            "I/O error",
                                            "server fault",
                                            "too many active connections",
                                            "frame signature failed to verify",
                                            "access to server refused",
                                            "client request refused",
                                            "shutdown in progress",
                                            "illegal frame received",
                                            "unexpected frame data"};
    for (uint32_t code = 0; code < texts.size(); ++code)
        EXPECT_EQ(weftAlertString(code), texts[code]) << code;
    EXPECT_STREQ(weftAlertString(42), "alert code 42");
    EXPECT_STREQ(weftAlertString(UINT32_MAX), "alert code 4294967295");
}

TEST(WeftErrorLevel, SortsErrorsIntoTransientAndFatal) {
    for (int err : {EINTR, ENETDOWN, ENETUNREACH, ENETRESET, ECONNRESET, ETIMEDOUT, ECONNREFUSED,
                    EHOSTDOWN, EHOSTUNREACH, EPIPE})
        EXPECT_EQ(weftErrorLevel(err), WEFT_ERR_TRANSIENT) << err;
    for (int err : {0, EINVAL, EPROTO, EPROTOTYPE, ECANCELED, ECONNABORTED, ENOENT})
        EXPECT_EQ(weftErrorLevel(err), WEFT_ERR_FATAL) << err;
}
