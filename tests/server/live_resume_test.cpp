// The VEX client following a live stream through lost connections and alerts: it resumes its
// request without end at the sample after the last it got, and every sample arrives exactly once.

#include <gtest/gtest.h>
#include <thread>

#include "live_fixture.h"
#include "support/cancel_after.h"
#include "vex/vex.h"

namespace {

using testsupport::CancelAfter;

// Runs the VEX client against an in-process halod that breaks connections, and counts how often
// each sample index arrives. A ResumeCase picks the fault: dropAfter and alertAfter count packets,
// -1 turns one off, and every repeats the fault on later connections instead of the first alone.
// Reading goes on until a packet reaches the target time; a lost sample then shows as a count of
// 0, a repeated one as 2, and the values are compared with the generator's.
struct ResumeCase {
    const char *name;
    int64_t dropAfter;
    int64_t alertAfter;
    bool every;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResumeCase.
void PrintTo(const ResumeCase &c, std::ostream *os) {
    *os << c.name;
}

class LiveResume : public testing::TestWithParam<ResumeCase> {};

} // namespace

TEST_P(LiveResume, EverySampleArrivesExactlyOnce) {
    const ResumeCase &c = GetParam();
    // The backlog of at least 0.2 s holds 200 samples, or 8 packets of 25, so a drop after 3
    // packets falls within it.
    const double rate = 1000, begin = liveBegin(0.2), target = begin + 0.8;
    HalodConfig config;
    config.synthetic = {liveSpec("SYN", "HHZ", "00", rate, begin)};
    config.packetSamples = 25;
    config.heartbeatSec = 0.05;
    config.dropAfter = c.dropAfter;
    config.alertAfter = c.alertAfter;
    config.alertCode = WEFT_ALERT_SHUTDOWN;
    config.dropEvery = c.every;
    RunningServer s(config);

    CollectedLog clientLog;
    CancelAfter guard(std::chrono::seconds(8));
    VexRequestPtr req(vexAllocSimpleDataRequest(begin, VEX_TIME_FOREVER, "SYN.HHZ.00"));
    ASSERT_TRUE(req);
    req->compress = VEX_COMPRESS_KEOCMP;
    VEX_PARAM par;
    vexInitDefaultPar(&par);
    par.port = s.port;
    par.lp = &clientLog.log;
    // Kept short because the cases that strike every connection reconnect repeatedly: 9 packets
    // carry at most 225 samples, so the 801 wanted need at least four connections.
    par.resumeDelayMs = 10;
    par.attr.cancel = &guard.cancel;
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc);

    // How often each sample up to the target arrived.
    const size_t n = size_t(sampleIndex(target, begin, rate)) + 1;
    std::vector<int> seen(n, 0);
    std::vector<int32_t> got(n, 0);
    for (bool reached = false; !reached;) {
        VexReadStatus status = VEX_READ_AGAIN;
        const VEX_GENERIC_TS *p = vexReadGenericTS(vc.get(), &status);
        ASSERT_NE(status, VEX_READ_STOPPED) << "not at the target within 8 s";
        ASSERT_NE(status, VEX_READ_DONE) << "a request without end never completes";
        if (status != VEX_READ_PACKET)
            continue;
        const int32_t *samples = reinterpret_cast<const int32_t *>(p->data);
        const double interval = vexSampleInterval(p->srate);
        for (uint32_t i = 0; i < p->nsamp; ++i) {
            // Rounding to the nearest index absorbs the floating-point error of epoch seconds.
            const int64_t k = sampleIndex(p->tofs.seconds + i * interval, begin, rate);
            ASSERT_GE(k, 0);
            // The packet that crosses the target may hold later samples, which have no slot in the
            // arrays.
            if (k >= int64_t(n))
                break;
            ++seen[size_t(k)];
            got[size_t(k)] = samples[i];
        }
        reached = p->tols.seconds >= target;
    }
    for (size_t k = 0; k < n; ++k)
        ASSERT_EQ(seen[k], 1) << "sample " << k;
    EXPECT_EQ(got, generated("SYN.HHZ.00", 0, n));
    // Without this, a stream that was never interrupted would pass the counts above.
    EXPECT_GT(s.server->accepted(), 1u) << "the fault did not strike";
    EXPECT_TRUE(clientLog.contains("reconnected to"));
}

INSTANTIATE_TEST_SUITE_P(Faults, LiveResume,
                         testing::Values(ResumeCase{"DropWhileFollowing", 12, -1, false},
                                         ResumeCase{"DropInTheBacklog", 3, -1, false},
                                         ResumeCase{"DropEveryConnection", 9, -1, true},
                                         ResumeCase{"ShutdownEveryConnection", -1, 9, true}),
                         [](const testing::TestParamInfo<ResumeCase> &info) {
                             return info.param.name;
                         });
