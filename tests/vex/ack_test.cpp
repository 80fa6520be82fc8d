/*
 * Checks how a client reads a server's acknowledgment of its data request and what the connection
 * holds afterwards. An acknowledgment is a run of frames that echo settings and entries, normally
 * closed by a null frame, and its content becomes the connection's current request. The first
 * group writes raw frames into one end of a socket pair and then calls the receiver on the other
 * end in the same thread. The later group starts a peer whose handler answers a real connection,
 * so opening, sending and acknowledging run together. Status values and log lines tell the
 * failures apart.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support.h"
#include "support/golden.h"

using namespace vextest;

namespace {

// Channel and location are fixed, so tests tell entries apart by station. The vector gets its full
// wire length first because vexPackTwindReq writes through a raw pointer and cannot grow it.
std::vector<uint8_t> twindPayload(const char *sta, double beg, double end) {
    VEX_TWIND_REQ e{streamName(sta, "BHZ", "00"), beg, end, 0};
    std::vector<uint8_t> out(VEX_TWIND_WIRE_LEN);
    vexPackTwindReq(out.data(), &e);
    return out;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class Acknowledgment : public testing::Test {
protected:
    LogCapture log{6};
    SocketPair pair;
    // log and pair are declared before vc because its initializer uses both. Members are destroyed
    // in reverse order, so the connection goes before the things it was built on.
    VexConnectionPtr vc = adoptConnection(pair, log.log());
    // The unusual start value shows whether a call really wrote a status.
    uint32_t status = 12345;
};

TEST_F(Acknowledgment, GoldenAcknowledgmentBecomesTheCurrentRequest) {
    // Nothing reads until the write has returned, so the frames of a test have to fit into the
    // socket's buffer.
    pair.writeAll(golden::readHex(QUAVER_GOLDEN_DIR "/ack.hex"));
    ASSERT_TRUE(ReceiveDataRequestAcknowledgment(vc.get(), &status));
    EXPECT_EQ(status, 0u);
    const VEX_DATA_REQUEST &req = vc->request;
    EXPECT_EQ(req.type, VEX_REQ_TWIND);
    EXPECT_EQ(req.format, 1u);
    EXPECT_EQ(req.compress, 2u);
    EXPECT_EQ(req.policy, 2u);
    ASSERT_EQ(req.nreq(), 1u);
    EXPECT_STREQ(req.twind[0].name.sta, "COLA");
    EXPECT_STREQ(req.twind[0].name.chn, "LHZ");
    EXPECT_STREQ(req.twind[0].name.loc, "00");
    EXPECT_EQ(req.twind[0].beg, 1267253400.0);
    EXPECT_EQ(req.twind[0].end, 1267254000.0);
    EXPECT_EQ(req.twind[0].status, VEX_ENTRY_ACKED);
}

// Heartbeats may come before or between the echoed frames, with or without a payload. They neither
// end the acknowledgment nor count as an unexpected type.
TEST_F(Acknowledgment, HeartbeatsAreSkipped) {
    pair.writeAll(concat(
        {frameBytes(WEFT_TYPE_HEARTBEAT, {}), frameBytes(VEX_TYPE_REQ_POLICY, u32Bytes(3)),
         frameBytes(WEFT_TYPE_HEARTBEAT, {1, 2, 3}),
         frameBytes(VEX_TYPE_REQ_TWIND, twindPayload("A", 1, 2)), frameBytes(WEFT_TYPE_NULL, {})}));
    ASSERT_TRUE(ReceiveDataRequestAcknowledgment(vc.get(), &status));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(vc->request.policy, 3u);
    EXPECT_EQ(vc->request.compress, 5u) << "settings not echoed keep their defaults";
    EXPECT_EQ(vc->request.nreq(), 1u);
}

// A request cannot mix entry kinds. The time window is stored first, so adding the sequence entry
// fails, and the log line names vexAppendSeqnoReq as the step that refused it.
TEST_F(Acknowledgment, MixedEntryKindsFailWithStatus10) {
    VEX_SEQNO_REQ sq;
    std::vector<uint8_t> seqno(VEX_SEQNO_WIRE_LEN);
    vexPackSeqnoReq(seqno.data(), &sq);
    pair.writeAll(concat({frameBytes(VEX_TYPE_REQ_TWIND, twindPayload("A", 1, 2)),
                          frameBytes(VEX_TYPE_REQ_SEQNO, seqno), frameBytes(WEFT_TYPE_NULL, {})}));
    EXPECT_FALSE(ReceiveDataRequestAcknowledgment(vc.get(), &status));
    EXPECT_EQ(status, 10u);
    EXPECT_EQ(log.matching("vexSendDataRequest:ReceiveDataRequestAcknowledgment: "
                           "vexAppendSeqnoReq: ")
                  .size(),
              1u);
}

// An alert ends the acknowledgment in place of the null frame. The call succeeds and keeps station
// A, while B, written behind the alert, does not enter the request. The return value alone does
// not show the alert, so callers have to look for status 9.
TEST_F(Acknowledgment, AlertEndsItWithTheEntriesSoFar) {
    pair.writeAll(concat({frameBytes(VEX_TYPE_REQ_FORMAT, u32Bytes(1)),
                          frameBytes(VEX_TYPE_REQ_TWIND, twindPayload("A", 1, 2)),
                          alertFrame(WEFT_ALERT_SHUTDOWN),
                          frameBytes(VEX_TYPE_REQ_TWIND, twindPayload("B", 1, 2))}));
    ASSERT_TRUE(ReceiveDataRequestAcknowledgment(vc.get(), &status));
    EXPECT_EQ(status, 9u);
    ASSERT_EQ(vc->request.nreq(), 1u);
    EXPECT_STREQ(vc->request.twind[0].name.sta, "A");
    EXPECT_EQ(vc->request.twind[0].status, VEX_ENTRY_ACKED);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Acknowledgment, UnexpectedFrameTypeFailsWithStatus10) {
    pair.writeAll(concat(
        {frameBytes(VEX_TYPE_REQ_FORMAT, u32Bytes(1)), frameBytes(VEX_TYPE_GENERIC_TS, {0, 0})}));
    EXPECT_FALSE(ReceiveDataRequestAcknowledgment(vc.get(), &status));
    EXPECT_EQ(status, 10u);
    EXPECT_EQ(log.matching("vexSendDataRequest:ReceiveDataRequestAcknowledgment: unexpected type "
                           "1012 frame received")
                  .size(),
              1u);
}

// A setting travels as four bytes, so a payload of two is refused.
TEST_F(Acknowledgment, ShortPayloadsAreRefused) {
    pair.writeAll(frameBytes(VEX_TYPE_REQ_COMPRESS, {0, 2}));
    EXPECT_FALSE(ReceiveDataRequestAcknowledgment(vc.get(), &status));
    EXPECT_EQ(status, 10u);
}

TEST_F(Acknowledgment, ShortEntryIsRefused) {
    auto entry = twindPayload("A", 1, 2);
    entry.resize(27);
    pair.writeAll(frameBytes(VEX_TYPE_REQ_TWIND, entry));
    EXPECT_FALSE(ReceiveDataRequestAcknowledgment(vc.get(), &status));
    EXPECT_EQ(status, 10u);
}

// The frame written before the close is still delivered, so the failure comes from waiting for the
// next one.
TEST_F(Acknowledgment, LostConnectionGivesStatus3) {
    pair.writeAll(frameBytes(VEX_TYPE_REQ_FORMAT, u32Bytes(1)));
    pair.closeServer();
    EXPECT_FALSE(ReceiveDataRequestAcknowledgment(vc.get(), &status));
    EXPECT_EQ(status, 3u);
    EXPECT_EQ(
        log.matching("vexSendDataRequest:ReceiveDataRequestAcknowledgment: weftRecvFrame: ").size(),
        1u);
}

TEST(SendDataRequest, NullArguments) {
    uint32_t status = 7;
    VEX_DATA_REQUEST req;
    errno = 0;
    EXPECT_FALSE(vexSendDataRequest(nullptr, &req, nullptr));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(vexSendDataRequest(nullptr, &req, &status));
    EXPECT_EQ(status, 99u);
    EXPECT_EQ(errno, EINVAL);
}

TEST(SendDataRequest, ParametersAndCloseContracts) {
    EXPECT_EQ(vexClose(nullptr), nullptr);
    errno = 0;
    EXPECT_FALSE(vexInitDefaultPar(nullptr));
    EXPECT_EQ(errno, EINVAL);
    VEX_PARAM par;
    // Both values differ from the defaults, so the checks below prove that they were overwritten.
    par.port = 1;
    par.decompress = 0;
    ASSERT_TRUE(vexInitDefaultPar(&par));
    EXPECT_EQ(par.port, 39136);
    EXPECT_EQ(par.decompress, 1);
    EXPECT_EQ(par.debug, 0);
    EXPECT_EQ(par.lp, nullptr);
    EXPECT_EQ(par.attr.timeout, 30000u);
    EXPECT_EQ(par.resumeDelayMs, 5000u);
}

TEST(InitiateDataRequest, EchoReplacesTheWildcardByConcreteStreams) {
    VEX_DATA_REQUEST seen;
    TestPeer peer([&](WEFT_HANDLE *wh, int) {
        if (!readRequest(wh, &seen))
            return;
        VEX_DATA_REQUEST echo = seen;
        echo.twind = {VEX_TWIND_REQ{streamName("ABC", "BHZ", "00"), 10, 20, 0},
                      VEX_TWIND_REQ{streamName("DEF", "LHZ", "  "), 10, 20, 0}};
        sendAck(wh, echo);
        // Waiting in a receive keeps the server's end open while the client finishes. vc is
        // declared after peer and so is destroyed first, which ends the wait.
        uint8_t buf[64];
        WEFT_FRAME frame;
        weftRecvFrame(wh, &frame, buf, sizeof buf); // until the client closes
    });
    LogCapture log(6);
    VEX_PARAM par = peer.param(log.log());
    VexRequestPtr req(vexAllocSimpleDataRequest(10, 20, nullptr));
    req->compress = VEX_COMPRESS_KEOCMP;
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc);
    req.reset(); // the connection keeps only the acknowledged copy

    // The handler fills seen on the peer's side. It can be read here because the peer sends its
    // acknowledgment after storing the request, and the client returns after receiving that.
    ASSERT_EQ(seen.nreq(), 1u);
    EXPECT_STREQ(seen.twind[0].name.sta, "*");
    EXPECT_EQ(seen.compress, 2u);
    ASSERT_EQ(vc->request.nreq(), 2u);
    EXPECT_STREQ(vc->request.twind[0].name.sta, "ABC");
    EXPECT_STREQ(vc->request.twind[1].name.chn, "LHZ");
    EXPECT_EQ(vc->request.twind[1].status, VEX_ENTRY_ACKED);
    EXPECT_EQ(vc->request.compress, 2u);
    EXPECT_TRUE(log.lines().empty());
}

TEST(InitiateDataRequest, NullRequestSendsTheDefaultRequest) {
    VEX_DATA_REQUEST seen;
    TestPeer peer([&](WEFT_HANDLE *wh, int) {
        if (readRequest(wh, &seen))
            sendAck(wh, seen);
    });
    VEX_PARAM par = peer.param();
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, nullptr));
    ASSERT_TRUE(vc);
    ASSERT_EQ(seen.nreq(), 1u);
    EXPECT_EQ(seen.twind[0].beg, VEX_TIME_NEWEST);
    EXPECT_EQ(seen.twind[0].end, VEX_TIME_FOREVER);
}

// The peer answers with a frame type that does not belong in an acknowledgment. The caller gets
// null and no status, so the reason has to be found in the log, where both calling levels leave a
// line.
TEST(InitiateDataRequest, FailedAcknowledgmentGivesNull) {
    TestPeer peer([](WEFT_HANDLE *wh, int) {
        VEX_DATA_REQUEST req;
        if (readRequest(wh, &req))
            sendPayload(wh, VEX_TYPE_CNF, {});
    });
    LogCapture log(6);
    VEX_PARAM par = peer.param(log.log());
    VexRequestPtr req(vexAllocSimpleDataRequest(1, 2, "A.B"));
    EXPECT_EQ(vexInitiateDataRequest("127.0.0.1", &par, req.get()), nullptr);
    EXPECT_EQ(log.matching("vexSendDataRequest: ReceiveDataRequestAcknowledgment failed").size(),
              1u);
    EXPECT_EQ(log.matching("vexInitiateDataRequest: vexSendDataRequest: ").size(), 1u);
}

TEST(InitiateDataRequest, UnreachableServerGivesNull) {
    int port;
    {
        // The peer is destroyed at the end of this block, which leaves a port number where nothing
        // is listening any more.
        TestPeer gone([](WEFT_HANDLE *, int) {});
        port = gone.port();
    }
    VEX_PARAM par;
    par.port = port;
    par.attr.retry = WEFT_ERR_NONE; // refused is not retried
    LogCapture log(6);
    par.lp = log.log();
    EXPECT_EQ(vexOpen("127.0.0.1", &par), nullptr);
    EXPECT_EQ(vexInitiateDataRequest("127.0.0.1", &par, nullptr), nullptr);
}

// The receiver alone would keep just the echoed entry A, as in AlertEndsItWithTheEntriesSoFar.
// Through vexInitiateDataRequest both entries remain, and C is marked acknowledged although the
// peer did not echo it, so resuming covers the whole request.
TEST(InitiateDataRequest, AlertDuringAcknowledgmentKeepsTheWholeRequestToResume) {
    TestPeer peer([](WEFT_HANDLE *wh, int) {
        VEX_DATA_REQUEST req;
        if (!readRequest(wh, &req))
            return;
        weftSendUint32(wh, VEX_TYPE_REQ_FORMAT, 1);
        std::vector<uint8_t> entry(VEX_TWIND_WIRE_LEN);
        vexPackTwindReq(entry.data(), &req.twind[0]);
        sendPayload(wh, VEX_TYPE_REQ_TWIND, entry);
        weftSendUint32(wh, WEFT_TYPE_ALERT, WEFT_ALERT_SHUTDOWN);
    });
    VEX_PARAM par = peer.param();
    VexRequestPtr req(vexAllocSimpleDataRequest(1, 2, "A.B+C.D"));
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc) << "an alert during the acknowledgment leaves the connection open";
    ASSERT_EQ(vc->request.nreq(), 2u);
    EXPECT_STREQ(vc->request.twind[1].name.sta, "C");
    EXPECT_EQ(vc->request.twind[1].status, VEX_ENTRY_ACKED);
}

} // namespace
