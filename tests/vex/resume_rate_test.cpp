#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

#include "support.h"

using namespace vextest;

namespace {

// A server of one stream whose sample k (values k) lies at t0 + k * interval, computed the way a
// server computes it, rounding and all. A request entry gets the samples whose times are at or
// after its begin and at or before its end, compared exactly, two samples per packet; the
// connection is dropped after each packet, so every sample but the first two is fetched after
// a reconnection from the client's resume point. With resendFirst, every connection starts with
// the stream's first packet again, wherever the request begins.
class RateServer {
public:
    static constexpr double kT0 = 1267253400.0;

    RateServer(VEX_SRATE rate, int n, bool resendFirst)
        : rate_(rate), n_(n), resendFirst_(resendFirst),
          peer_([this](WEFT_HANDLE *wh, int) { serve(wh); }) {}

    double time(int k) const { return kT0 + k * vexSampleInterval(rate_); }
    VEX_PARAM param() const { return peer_.param(nullptr, 1); }
    int accepted() const { return peer_.accepted(); }

private:
    bool send(WEFT_HANDLE *wh, const VEX_STREAM_NAME &name, int first, int count) {
        std::vector<int32_t> values;
        for (int k = first; k < first + count; ++k)
            values.push_back(k);
        PacketSpec spec = keocmpPacket(name, rate_.factor, rate_.multiplier, time(first),
                                       vexSampleInterval(rate_), values);
        spec.tols = time(first + count - 1);
        return sendPayload(wh, VEX_TYPE_GENERIC_TS, packetPayload(spec));
    }

    void serve(WEFT_HANDLE *wh) {
        VEX_DATA_REQUEST req;
        if (!readRequest(wh, &req) || !sendAck(wh, req))
            return;
        if (req.twind.empty()) {
            weftSendUint32(wh, WEFT_TYPE_ALERT, WEFT_ALERT_DONE);
            return;
        }
        const VEX_TWIND_REQ &e = req.twind[0];
        if (resendFirst_ && !send(wh, e.name, 0, 2))
            return;
        int first = 0;
        while (first < n_ && time(first) < e.beg)
            ++first;
        int count = 0;
        while (count < 2 && first + count < n_ && time(first + count) <= e.end)
            ++count;
        if (count == 0) {
            weftSendUint32(wh, WEFT_TYPE_ALERT, WEFT_ALERT_DONE);
            return;
        }
        send(wh, e.name, first, count); // and drop
    }

    VEX_SRATE rate_;
    int n_;
    bool resendFirst_;
    TestPeer peer_;
};

// Reads to the end: the values received, in order.
std::vector<int32_t> readAll(VEX_CONNECTION *vc) {
    std::vector<int32_t> got;
    for (int guard = 0; guard < 500; ++guard) {
        VexReadStatus status;
        VEX_GENERIC_TS *pkt = vexReadGenericTS(vc, &status);
        if (status == VEX_READ_DONE || status == VEX_READ_STOPPED)
            break;
        if (pkt == nullptr)
            continue;
        std::vector<int32_t> values(pkt->nsamp);
        std::memcpy(values.data(), pkt->data, size_t(pkt->nsamp) * 4);
        got.insert(got.end(), values.begin(), values.end());
    }
    return got;
}

std::vector<int32_t> upTo(int n) {
    std::vector<int32_t> v;
    for (int k = 0; k < n; ++k)
        v.push_back(k);
    return v;
}

struct RateCase {
    VEX_SRATE rate;
    bool resendFirst;
};

class ResumeAtRate : public testing::TestWithParam<RateCase> {};

// The window ends exactly on its last sample: none may be lost or come twice, however many
// reconnections it takes and whatever the server sends again.
TEST_P(ResumeAtRate, EverySampleOfTheWindowArrivesOnce) {
    const RateCase &c = GetParam();
    const int n = 9;
    RateServer server(c.rate, n, c.resendFirst);
    VEX_PARAM par = server.param();
    VexRequestPtr req(vexAllocSimpleDataRequest(server.time(0), server.time(n - 1), "COLA.LHZ.00"));
    req->compress = VEX_COMPRESS_KEOCMP;
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc);
    EXPECT_EQ(readAll(vc.get()), upTo(n)) << "rate " << c.rate.factor << "/" << c.rate.multiplier
                                          << ", interval " << vexSampleInterval(c.rate);
    EXPECT_EQ(server.accepted(), 6) << "five packets of two samples, then the end";
}

INSTANTIATE_TEST_SUITE_P(
    Rates, ResumeAtRate,
    testing::Values(RateCase{{40, 1}, false}, RateCase{{100, 1}, false}, RateCase{{1, -10}, false},
                    RateCase{{-10, 1}, false}, RateCase{{50, 2}, false}, RateCase{{3, 1}, false},
                    RateCase{{40, 1}, true}, RateCase{{100, 1}, true}, RateCase{{1, -10}, true}),
    [](const testing::TestParamInfo<RateCase> &info) {
        const RateCase &c = info.param;
        auto code = [](int v) { return (v < 0 ? "m" : "") + std::to_string(v < 0 ? -v : v); };
        return "F" + code(c.rate.factor) + "M" + code(c.rate.multiplier) +
               (c.resendFirst ? "Resend" : "");
    });

} // namespace
