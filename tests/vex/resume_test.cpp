#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <sys/socket.h>

#include "support.h"

using namespace vextest;
using Clock = std::chrono::steady_clock;

namespace {

// A server for one synthetic window: each stream has samples k = 0 .. n-1 at t0 + k * dt whose
// values are k. A request entry is served from its begin to its end, both included, in packets
// of a few samples, taking turns between the streams. How each connection ends is scripted:
// after a number of packets it drops the connection, sends an alert, or breaks off in the
// middle of a frame; the last connection serves everything and says "request complete".
class WindowServer {
public:
    struct Stream {
        VEX_STREAM_NAME name;
        int n;
    };
    struct Fate {
        int packets;    // packets sent before the connection ends
        uint32_t alert; // 0: just drop
        bool halfFrame; // break off in the middle of the next frame
    };
    static constexpr double kT0 = 1000.0;
    static constexpr double kDt = 0.25; // exact in binary, so resume times compare exactly
    static constexpr int kPerPacket = 7;

    WindowServer(std::vector<Stream> streams, std::vector<Fate> fates)
        : streams_(std::move(streams)), fates_(std::move(fates)),
          peer_([this](WEFT_HANDLE *wh, int index) { serve(wh, index); }) {}

    VEX_PARAM param(LOGIO *lp) const { return peer_.param(lp, 10); }
    std::vector<VEX_DATA_REQUEST> requests() const {
        std::lock_guard<std::mutex> guard(lock_);
        return requests_;
    }
    int accepted() const { return peer_.accepted(); }

private:
    void serve(WEFT_HANDLE *wh, int index) {
        VEX_DATA_REQUEST req;
        if (!readRequest(wh, &req))
            return;
        {
            std::lock_guard<std::mutex> guard(lock_);
            requests_.push_back(req);
        }
        if (!sendAck(wh, req))
            return;
        // Next sample index per entry, from its begin.
        std::vector<std::pair<const Stream *, std::pair<int, int>>> todo;
        for (const VEX_TWIND_REQ &e : req.twind) {
            for (const Stream &s : streams_) {
                if (!vexStreamMatch(&s.name, &e.name))
                    continue;
                int first = int(std::ceil((e.beg - kT0) / kDt));
                int last = e.end < 0 ? s.n - 1 : int(std::floor((e.end - kT0) / kDt));
                todo.push_back({&s, {std::max(first, 0), std::min(last, s.n - 1)}});
            }
        }
        std::optional<Fate> fate;
        if (size_t(index) < fates_.size())
            fate = fates_[size_t(index)];
        int sent = 0;
        for (bool more = true; more;) {
            more = false;
            for (auto &[stream, range] : todo) {
                if (range.first > range.second)
                    continue;
                more = true;
                if (fate && sent == fate->packets) {
                    endConnection(wh, *fate, stream, range.first);
                    return;
                }
                int count = std::min(kPerPacket, range.second - range.first + 1);
                std::vector<int32_t> values;
                for (int k = range.first; k < range.first + count; ++k)
                    values.push_back(k);
                PacketSpec spec =
                    keocmpPacket(stream->name, 4, 1, kT0 + kDt * range.first, kDt, values);
                if (!sendPayload(wh, VEX_TYPE_GENERIC_TS, packetPayload(spec)))
                    return;
                range.first += count;
                ++sent;
            }
        }
        weftSendUint32(wh, WEFT_TYPE_ALERT, WEFT_ALERT_DONE);
    }

    void endConnection(WEFT_HANDLE *wh, const Fate &fate, const Stream *stream, int k) {
        if (fate.alert != 0) {
            weftSendUint32(wh, WEFT_TYPE_ALERT, fate.alert);
        } else if (fate.halfFrame) {
            PacketSpec spec = keocmpPacket(stream->name, 4, 1, kT0 + kDt * k, kDt, {k, k + 1});
            std::vector<uint8_t> bytes = frameBytes(VEX_TYPE_GENERIC_TS, packetPayload(spec));
            send(wh->sd, bytes.data(), bytes.size() / 2, MSG_NOSIGNAL);
        }
    }

    std::vector<Stream> streams_;
    std::vector<Fate> fates_;
    mutable std::mutex lock_;
    std::vector<VEX_DATA_REQUEST> requests_;
    TestPeer peer_;
};

// Reads until the server says "request complete"; the values received per station.
std::map<std::string, std::vector<int32_t>> readAll(VEX_CONNECTION *vc) {
    std::map<std::string, std::vector<int32_t>> got;
    for (int guard = 0; guard < 2000; ++guard) {
        VexReadStatus status;
        VEX_GENERIC_TS *pkt = vexReadGenericTS(vc, &status);
        if (status == VEX_READ_DONE || status == VEX_READ_STOPPED)
            break;
        if (pkt == nullptr)
            continue;
        std::vector<int32_t> values(pkt->nsamp);
        std::memcpy(values.data(), pkt->data, size_t(pkt->nsamp) * 4);
        auto &list = got[pkt->name.sta];
        list.insert(list.end(), values.begin(), values.end());
        // The packet's times agree with its values.
        EXPECT_EQ(pkt->tofs.seconds, WindowServer::kT0 + WindowServer::kDt * values.front());
    }
    return got;
}

std::vector<int32_t> iota(int n) {
    std::vector<int32_t> v(size_t(n), 0);
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = i;
    return v;
}

TEST(Resume, EverySampleArrivesExactlyOnceAcrossDropsAndAlerts) {
    const int nA = 60, nB = 100;
    WindowServer server({{streamName("A", "BHZ", "00"), nA}, {streamName("B", "BHZ", "00"), nB}},
                        {{3, 0, false},                   // dropped after 3 packets
                         {2, WEFT_ALERT_SHUTDOWN, false}, // alert 9
                         {1, 0, true},                    // broken off mid-frame
                         {5, WEFT_ALERT_FAULT, false}});
    LogCapture log(6);
    VEX_PARAM par = server.param(log.log());
    // A's window ends on its last sample (served, as the end is included); B's between samples.
    double endA = WindowServer::kT0 + WindowServer::kDt * (nA - 1);
    double endB = WindowServer::kT0 + WindowServer::kDt * (nB - 1) + 0.1;
    VexRequestPtr req(vexAllocSimpleDataRequest(WindowServer::kT0, endA, "A.BHZ.00+B.BHZ.00"));
    req->twind[1].end = endB;
    req->compress = VEX_COMPRESS_KEOCMP;
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc);

    auto got = readAll(vc.get());
    EXPECT_EQ(got["A"], iota(nA));
    EXPECT_EQ(got["B"], iota(nB));
    EXPECT_EQ(server.accepted(), 5);

    // Each resent request starts every stream half an interval after the last sample received.
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    ASSERT_EQ(requests[1].nreq(), 2u);
    EXPECT_EQ(requests[1].twind[0].beg, WindowServer::kT0 + WindowServer::kDt * 13.5);
    EXPECT_EQ(requests[1].twind[1].beg, WindowServer::kT0 + WindowServer::kDt * 6.5);
    EXPECT_EQ(requests[1].twind[0].end, endA);
    EXPECT_EQ(requests[1].compress, VEX_COMPRESS_KEOCMP);
    EXPECT_EQ(log.matching("reconnected to ").size(), 4u);
}

TEST(Resume, FinishedStreamsAreNotRequestedAgain) {
    // A is complete within the first connection's packets; B is not.
    WindowServer server({{streamName("A", "BHZ", "00"), 5}, {streamName("B", "BHZ", "00"), 30}},
                        {{3, 0, false}});
    VEX_PARAM par = server.param(nullptr);
    VexRequestPtr req(
        vexAllocSimpleDataRequest(WindowServer::kT0, WindowServer::kT0 + 100, "A.BHZ.00+B.BHZ.00"));
    req->twind[0].end = WindowServer::kT0 + WindowServer::kDt * 4; // A's last sample
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc);
    auto got = readAll(vc.get());
    EXPECT_EQ(got["A"], iota(5));
    EXPECT_EQ(got["B"], iota(30));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_EQ(requests[1].nreq(), 1u) << "A reached its end: only B is resumed";
    EXPECT_STREQ(requests[1].twind[0].name.sta, "B");
}

TEST(Resume, ForeverEntriesAreResumedFromTheirAdvancedBegin) {
    WindowServer server({{streamName("A", "BHZ", "00"), 20}}, {{1, 0, false}, {1, 0, false}});
    VEX_PARAM par = server.param(nullptr);
    VexRequestPtr req(vexAllocSimpleDataRequest(WindowServer::kT0, VEX_TIME_FOREVER, "A.BHZ.00"));
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc);
    EXPECT_EQ(readAll(vc.get())["A"], iota(20));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        ASSERT_EQ(requests[i].nreq(), 1u);
        EXPECT_EQ(requests[i].twind[0].beg, WindowServer::kT0 + WindowServer::kDt * (7 * i - 0.5));
        EXPECT_EQ(requests[i].twind[0].end, VEX_TIME_FOREVER);
    }
}

TEST(Resume, MinimalDelayResumesAtTheNewestData) {
    std::vector<VEX_DATA_REQUEST> seen;
    std::mutex lock;
    TestPeer peer([&](WEFT_HANDLE *wh, int index) {
        VEX_DATA_REQUEST req;
        if (!readRequest(wh, &req) || !sendAck(wh, req))
            return;
        {
            std::lock_guard<std::mutex> guard(lock);
            seen.push_back(req);
        }
        if (index == 0) {
            PacketSpec spec = keocmpPacket(req.twind[0].name, 1, 1, 1000, 1, {1, 2, 3});
            sendPayload(wh, VEX_TYPE_GENERIC_TS, packetPayload(spec));
            return; // dropped
        }
        weftSendUint32(wh, WEFT_TYPE_ALERT, WEFT_ALERT_DONE);
    });
    VEX_PARAM par = peer.param();
    VexRequestPtr req(vexAllocSimpleDataRequest(1000, 2000, "A.BHZ.00"));
    req->policy = VEX_POLICY_MINDELAY;
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc);
    VexReadStatus status;
    ASSERT_NE(vexReadGenericTS(vc.get(), &status), nullptr);
    EXPECT_EQ(vexReadGenericTS(vc.get(), &status), nullptr);
    EXPECT_EQ(status, VEX_READ_DONE);
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].policy, VEX_POLICY_MINDELAY);
    ASSERT_EQ(seen[1].nreq(), 1u);
    EXPECT_EQ(seen[1].twind[0].beg, VEX_TIME_NEWEST);
    EXPECT_EQ(seen[1].twind[0].end, 2000);
}

// A server that acknowledges and then says nothing until the test ends.
TestPeer::Script quietServer(std::atomic<bool> *acked = nullptr) {
    return [acked](WEFT_HANDLE *wh, int) {
        VEX_DATA_REQUEST req;
        if (!readRequest(wh, &req) || !sendAck(wh, req))
            return;
        if (acked)
            *acked = true;
        uint8_t buf[64];
        WEFT_FRAME frame;
        weftRecvFrame(wh, &frame, buf, sizeof buf); // ends when the client or the peer stops
    };
}

// Runs a read on another thread, raises the stop flag once ready() holds, and returns how long
// the read took to end after that; status receives its result.
template <class Ready>
Clock::duration stopWhile(VEX_CONNECTION *vc, Ready ready, void (*raise)(VEX_CONNECTION *),
                          VexReadStatus *status) {
    VEX_GENERIC_TS *pkt = reinterpret_cast<VEX_GENERIC_TS *>(1);
    std::thread reader([&] { pkt = vexReadGenericTS(vc, status); });
    auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!ready() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Give the reader time to settle into its wait; the flag must end the wait, not precede it.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    auto raised = Clock::now();
    raise(vc);
    reader.join();
    EXPECT_EQ(pkt, nullptr);
    return Clock::now() - raised;
}

TEST(Stop, RaisedFromAnotherThreadEndsABlockedFrameWait) {
    TestPeer peer(quietServer());
    VEX_PARAM par = peer.param();
    VexRequestPtr req(vexAllocSimpleDataRequest(1000, 2000, "A.BHZ.00"));
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc);
    VexReadStatus status = VEX_READ_PACKET;
    auto took = stopWhile(
        vc.get(), [] { return true; }, vexStop, &status);
    EXPECT_EQ(status, VEX_READ_STOPPED);
    EXPECT_LT(took, std::chrono::milliseconds(500));
    // Once raised it stays raised: the next read returns at once.
    EXPECT_EQ(vexReadGenericTS(vc.get(), &status), nullptr);
    EXPECT_EQ(status, VEX_READ_STOPPED);
}

TEST(Stop, EndsTheResumePause) {
    TestPeer peer([](WEFT_HANDLE *wh, int) {
        VEX_DATA_REQUEST req;
        if (readRequest(wh, &req))
            sendAck(wh, req); // and drop
    });
    LogCapture log(6);
    VEX_PARAM par = peer.param(log.log(), 60000);
    VexRequestPtr req(vexAllocSimpleDataRequest(1000, 2000, "A.BHZ.00"));
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc);
    VexReadStatus status = VEX_READ_PACKET;
    auto took = stopWhile(
        vc.get(), [&] { return !log.matching("vexReadGenericTS:ReadNextFrame").empty(); }, vexStop,
        &status);
    EXPECT_EQ(status, VEX_READ_STOPPED);
    EXPECT_LT(took, std::chrono::milliseconds(500));
}

TEST(Stop, EndsTheReconnectionAttempts) {
    std::optional<TestPeer> peer;
    std::atomic<bool> acked{false};
    peer.emplace([&](WEFT_HANDLE *wh, int) {
        VEX_DATA_REQUEST req;
        if (readRequest(wh, &req) && sendAck(wh, req))
            acked = true;
    });
    LogCapture log(7);
    VEX_PARAM par = peer->param(log.log(), 10);
    par.attr.delay = 60000; // a refused server is tried again only after a minute
    VexRequestPtr req(vexAllocSimpleDataRequest(1000, 2000, "A.BHZ.00"));
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc);
    peer.reset(); // the server is gone
    VexReadStatus status = VEX_READ_PACKET;
    auto took = stopWhile(
        vc.get(), [&] { return !log.matching("contacting 127.0.0.1:").empty(); }, vexStop, &status);
    EXPECT_EQ(status, VEX_READ_STOPPED);
    EXPECT_LT(took, std::chrono::milliseconds(500));
}

std::atomic<bool> g_userCancel{false};

TEST(Stop, TheCallersCancelFlagEndsTheRead) {
    TestPeer peer(quietServer());
    VEX_PARAM par = peer.param();
    g_userCancel = false;
    par.attr.cancel = &g_userCancel;
    VexRequestPtr req(vexAllocSimpleDataRequest(1000, 2000, "A.BHZ.00"));
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc);
    VexReadStatus status = VEX_READ_PACKET;
    auto took = stopWhile(
        vc.get(), [] { return true; }, [](VEX_CONNECTION *) { g_userCancel = true; }, &status);
    EXPECT_EQ(status, VEX_READ_STOPPED);
    EXPECT_LT(took, std::chrono::milliseconds(500));
}

} // namespace
