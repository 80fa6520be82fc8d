/*
 * Queries a scripted server for its configuration or state-of-health records and checks the report
 * that comes back, or the null and errno. TestPeer plays the server while the test calls vexGetCnf
 * or vexGetSoh; listServer makes the usual script, which reads the request, sends prepared frames
 * and returns. A null frame completes a list, and a query that ends in another way must give null
 * even if records had arrived. Two tests use scripts that go on sending heartbeats instead, to try
 * the time-out and the cancel flag.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>

#include "support.h"

using namespace vextest;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<uint8_t> cnfPayload(const char *sta, const char *chn, int16_t factor, int16_t mult) {
    VEX_STREAM_NAME name = streamName(sta, chn, "00");
    std::vector<uint8_t> out(VEX_CNF_WIRE_LEN);
    uint8_t *p = out.data();
    p += vexPackStreamName(p, &name);
    // The cast keeps the bit pattern, so -10 travels as 0xfff6 and is read back as -10.
    p += weftPackU16(p, uint16_t(factor));
    p += weftPackU16(p, uint16_t(mult));
    // Eight distinct values from 0.5 to 7.5 expose mixed-up positions: the record test expects 0.5
    // at group1[0] and 7.5 at group2[3].
    for (int i = 0; i < 8; ++i)
        p += weftPackF32(p, float(i) + 0.5f);
    weftPackText(p, "Quanta", 7);
    return out;
}

std::vector<uint8_t> sohPayload(const char *sta, double tofs, double tols) {
    VEX_STREAM_NAME name = streamName(sta, "BHZ", "00");
    std::vector<uint8_t> out(VEX_SOH_WIRE_LEN);
    uint8_t *p = out.data();
    p += vexPackStreamName(p, &name);
    p += weftPackF64(p, tofs);
    p += weftPackU16(p, 1);
    p += weftPackF64(p, tols);
    p += weftPackU16(p, 2);
    p += weftPackF64(p, 99.5);
    p += weftPackU32(p, 7);
    weftPackU32(p, 8);
    return out;
}

// A server answering one list query: it checks the request frame, then sends the frames.
TestPeer::Script listServer(uint32_t requestType,
                            std::vector<std::pair<uint32_t, std::vector<uint8_t>>> frames,
                            std::atomic<uint32_t> *seenType = nullptr) {
    // The script holds copies of the frames, since it runs after listServer has returned. seenType
    // is copied as a pointer, so the atomic must outlive the peer.
    return [=](WEFT_HANDLE *wh, int) {
        uint8_t buf[64];
        WEFT_FRAME frame;
        if (!weftRecvFrame(wh, &frame, buf, sizeof buf))
            return;
        if (seenType)
            *seenType = frame.type;
        // An unexpected request gets no answer: the script returns and the client is left without
        // its list.
        if (frame.type != requestType || frame.len != 0)
            return;
        // A send can fail because the client has gone, for instance when an alert made it give up
        // before the remaining frames.
        for (const auto &[type, payload] : frames)
            if (!sendPayload(wh, type, payload))
                return;
    };
}

TEST(Query, ConfigurationRecordsInServerOrder) {
    std::atomic<uint32_t> seen{0};
    // The heartbeat between the two records must neither end the list nor count as a record.
    TestPeer peer(listServer(VEX_TYPE_CNF_REQ,
                             {{VEX_TYPE_CNF, cnfPayload("ABC", "BHZ", 20, 1)},
                              {WEFT_TYPE_HEARTBEAT, {}},
                              {VEX_TYPE_CNF, cnfPayload("DEF", "LHZ", 1, -10)},
                              {WEFT_TYPE_NULL, {}}},
                             &seen));
    VEX_PARAM par = peer.param();
    VEX_CNF_REPORT *report = vexGetCnf("127.0.0.1", &par);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(seen.load(), VEX_TYPE_CNF_REQ);
    ASSERT_EQ(report->count(), 2u);
    const VEX_STREAM_CNF &a = report->records[0];
    EXPECT_STREQ(a.name.sta, "ABC");
    EXPECT_DOUBLE_EQ(vexSampleInterval(a.srate), 0.05);
    EXPECT_EQ(a.group1[0], 0.5f);
    EXPECT_EQ(a.group2[3], 7.5f);
    EXPECT_STREQ(a.text, "Quanta");
    EXPECT_STREQ(report->records[1].name.chn, "LHZ");
    EXPECT_DOUBLE_EQ(vexSampleInterval(report->records[1].srate), 10.0);
    EXPECT_EQ(vexFreeReport(report), nullptr);
    // A null report is accepted too; the cast says which report type is meant.
    EXPECT_EQ(vexFreeReport(static_cast<VEX_CNF_REPORT *>(nullptr)), nullptr);
}

TEST(Query, StateOfHealthRecords) {
    TestPeer peer(listServer(VEX_TYPE_SOH_REQ, {{VEX_TYPE_SOH, sohPayload("ABC", 100.5, 200.25)},
                                                {WEFT_TYPE_NULL, {}}}));
    VEX_PARAM par = peer.param();
    std::unique_ptr<VEX_SOH_REPORT> report(vexGetSoh("127.0.0.1", &par));
    ASSERT_TRUE(report);
    ASSERT_EQ(report->count(), 1u);
    const VEX_STREAM_SOH &r = report->records[0];
    EXPECT_STREQ(r.name.sta, "ABC");
    EXPECT_EQ(r.tofs.seconds, 100.5);
    EXPECT_EQ(r.tofs.status, 1);
    EXPECT_EQ(r.tols.seconds, 200.25);
    EXPECT_EQ(r.tols.status, 2);
    EXPECT_EQ(r.further, 99.5);
    EXPECT_EQ(r.value1, 7u);
    EXPECT_EQ(r.value2, 8u);
}

TEST(Query, EndFrameAtOnceGivesAnEmptyReport) {
    TestPeer peer(listServer(VEX_TYPE_CNF_REQ, {{WEFT_TYPE_NULL, {}}}));
    VEX_PARAM par = peer.param();
    // An empty list is a success, told apart from a failure by a report without records instead of
    // null.
    std::unique_ptr<VEX_CNF_REPORT> report(vexGetCnf("127.0.0.1", &par));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->count(), 0u);
}

struct FailCase {
    const char *what;
    uint32_t requestType;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> frames;
    int error; // 0: any
    const char *message;
};

TEST(Query, FailuresGiveNull) {
    // These records are wrong in length alone. Too long gives EINVAL and too short gives EBADMSG.
    auto big = cnfPayload("ABC", "BHZ", 1, 1);
    big.resize(161);
    auto bigSoh = sohPayload("ABC", 1, 2);
    bigSoh.resize(145);
    auto shortSoh = sohPayload("ABC", 1, 2);
    shortSoh.resize(47);
    const FailCase cases[] = {
        {"alert mid-list discards the records",
         VEX_TYPE_CNF_REQ,
         {{VEX_TYPE_CNF, cnfPayload("ABC", "BHZ", 1, 1)},
          {WEFT_TYPE_ALERT, u32Bytes(4)},
          {WEFT_TYPE_NULL, {}}},
         ECONNABORTED,
         "vexRequestCnf: vexWeftRecvStreamCnfList failed"},
        {"server can't answer",
         VEX_TYPE_SOH_REQ,
         {{WEFT_TYPE_NOSUPPORT, {}}},
         EOPNOTSUPP,
         "vexRequestSoh: vexWeftRecvStreamSohList failed"},
        {"record longer than the buffer",
         VEX_TYPE_CNF_REQ,
         {{VEX_TYPE_CNF, big}},
         EINVAL,
         "vexRequestCnf: vexWeftRecvStreamCnfList failed"},
        {"soh record longer than its buffer",
         VEX_TYPE_SOH_REQ,
         {{VEX_TYPE_SOH, bigSoh}},
         EINVAL,
         "vexRequestSoh: vexWeftRecvStreamSohList failed"},
        {"short record",
         VEX_TYPE_SOH_REQ,
         {{VEX_TYPE_SOH, shortSoh}},
         EBADMSG,
         "vexRequestSoh: vexWeftRecvStreamSohList failed"},
        {"connection dropped mid-list",
         VEX_TYPE_CNF_REQ,
         {{VEX_TYPE_CNF, cnfPayload("ABC", "BHZ", 1, 1)}},
         ECONNRESET,
         "vexRequestCnf: vexWeftRecvStreamCnfList failed"},
    };
    for (const FailCase &c : cases) {
        TestPeer peer(listServer(c.requestType, c.frames));
        LogCapture log(6);
        VEX_PARAM par = peer.param(log.log());
        // Cleared so that the error of the previous case can't pass for this one.
        errno = 0;
        bool null = c.requestType == VEX_TYPE_CNF_REQ ? vexGetCnf("127.0.0.1", &par) == nullptr
                                                      : vexGetSoh("127.0.0.1", &par) == nullptr;
        EXPECT_TRUE(null) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
        EXPECT_EQ(log.matching(c.message).size(), 1u) << c.what;
    }
}

TEST(Query, HeartbeatsOnlyTimeOutAfterTheConnectionTimeOut) {
    // The handshake lowers the connection's time-out to 400 ms.
    TestPeer peer(
        [&peer](WEFT_HANDLE *wh, int) {
            uint8_t buf[64];
            WEFT_FRAME frame;
            if (!weftRecvFrame(wh, &frame, buf, sizeof buf))
                return;
            // The script names peer while peer is still being constructed. It touches it after a
            // request has come in, and the query that sends one starts once the constructor is
            // done. The 20 s limit lies above the 10 s allowed below, so a client that doesn't
            // time out fails the test instead of hanging it.
            auto until = Clock::now() + std::chrono::seconds(20);
            while (!peer.stopping() && Clock::now() < until &&
                   weftSendEmptyMessage(wh, WEFT_TYPE_HEARTBEAT))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        },
        400);
    LogCapture log(6);
    VEX_PARAM par = peer.param(log.log());
    auto start = Clock::now();
    errno = 0;
    EXPECT_EQ(vexGetCnf("127.0.0.1", &par), nullptr);
    EXPECT_EQ(errno, ETIMEDOUT);
    auto took = Clock::now() - start;
    // With a heartbeat about every 20 ms the connection isn't silent for 400 ms, so the time-out
    // has to measure the wait for a record, not for just any frame.
    EXPECT_GE(took, std::chrono::milliseconds(400));
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(Query, CancelFlagEndsAQuery) {
    TestPeer peer([&peer](WEFT_HANDLE *wh, int) {
        uint8_t buf[64];
        WEFT_FRAME frame;
        if (!weftRecvFrame(wh, &frame, buf, sizeof buf))
            return;
        while (!peer.stopping() && weftSendEmptyMessage(wh, WEFT_TYPE_HEARTBEAT))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    std::atomic<bool> cancel{false};
    LogCapture log(6);
    VEX_PARAM par = peer.param(log.log());
    // The query reads this flag while the raiser thread writes it, hence the atomic.
    par.attr.cancel = &cancel;
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    auto start = Clock::now();
    errno = 0;
    EXPECT_EQ(vexGetCnf("127.0.0.1", &par), nullptr);
    EXPECT_EQ(errno, ECANCELED);
    // Destroying a thread that hasn't been joined terminates the program. The checks before this
    // are EXPECTs, which don't return early, so the join is reached.
    raiser.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << "30 s time-out not waited for";
}

TEST(Query, NullConnection) {
    errno = 0;
    // A missing connection gives an empty optional and EINVAL, not a crash.
    EXPECT_FALSE(vexRequestCnf(nullptr).has_value());
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(vexRequestSoh(nullptr).has_value());
    EXPECT_FALSE(vexWeftRecvStreamCnfList(nullptr, nullptr));
}

} // namespace
