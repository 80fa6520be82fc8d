// Lost connections and alerts in the middle of a request: the client reconnects, asks again for
// what is missing, and every sample of the window arrives exactly once.

#include <cmath>
#include <gtest/gtest.h>

#include "e2e_support.h"

using namespace e2e;

namespace {

struct FaultCase {
    const char *name;
    int64_t dropAfter;
    int64_t alertAfter;
    uint32_t alertCode;
    bool every;
};

class E2eResume : public testing::TestWithParam<FaultCase> {};

// Each stream's samples by index, checked against halod's generator: counts how often each
// sample of the window arrived.
void expectExactlyOnce(const Halod &halod, const Fetch &f, const char *sta, const char *cha,
                       double begin, double end) {
    const std::string name = std::string(sta) + "." + cha + ".00";
    int64_t first = 0;
    const std::vector<int32_t> want = halod.reference(sta, cha, "00", begin, end, &first);
    ASSERT_FALSE(want.empty());
    std::vector<int> seen(want.size(), 0);
    for (const Packet &p : f.packets) {
        if (p.name != name)
            continue;
        for (size_t i = 0; i < p.samples.size(); ++i) {
            const double t = p.tofs + double(i) * p.interval;
            const int64_t k = std::llround((t - kT0) / p.interval) - first;
            ASSERT_GE(k, 0) << name << " sample before the window at " << t;
            ASSERT_LT(k, int64_t(want.size())) << name << " sample after the window at " << t;
            EXPECT_EQ(p.samples[i], want[size_t(k)]) << name << " sample " << k;
            ++seen[size_t(k)];
        }
    }
    for (size_t k = 0; k < seen.size(); ++k)
        ASSERT_EQ(seen[k], 1) << name << " sample " << k << " of " << seen.size();
}

} // namespace

TEST_P(E2eResume, EverySampleArrivesExactlyOnce) {
    const FaultCase &c = GetParam();
    HalodConfig config;
    config.synthetic = {{"SYN", "HHZ", "00", 100, kT0, kT0 + 600},
                        {"SYN", "HHN", "00", 100, kT0, kT0 + 600}};
    config.packetSamples = 250;
    config.dropAfter = c.dropAfter;
    config.alertAfter = c.alertAfter;
    config.alertCode = c.alertCode;
    config.dropEvery = c.every;
    Halod halod(config);
    Lines log;
    // 2 x 200 s at 100 sps: 160 packets, so that a fault every 37 packets strikes within each
    // stream and at the change from one stream to the next.
    const double begin = kT0 + 100.004, end = kT0 + 300.0;
    const Fetch f = fetch(halod.port(), "SYN.HHZ.00+SYN.HHN.00", begin, end, log.log());
    ASSERT_EQ(f.last, VEX_READ_DONE) << log.all();
    expectExactlyOnce(halod, f, "SYN", "HHZ", begin, end);
    expectExactlyOnce(halod, f, "SYN", "HHN", begin, end);
    EXPECT_GT(halod.server().accepted(), 1u) << "the fault did not strike";
    EXPECT_TRUE(log.contains("reconnected to")) << log.all();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, E2eResume,
    testing::Values(FaultCase{"DropOnce", 37, -1, 0, false},
                    FaultCase{"DropEveryConnection", 37, -1, 0, true},
                    FaultCase{"Shutdown", -1, 37, WEFT_ALERT_SHUTDOWN, false},
                    FaultCase{"ShutdownEveryConnection", -1, 37, WEFT_ALERT_SHUTDOWN, true},
                    FaultCase{"DropAtOnce", 0, -1, 0, false}),
    [](const testing::TestParamInfo<FaultCase> &info) { return info.param.name; });

TEST(E2eResume, AFaultFreeFetchMatchesTheGenerator) {
    HalodConfig config;
    config.synthetic = {{"SYN", "HHZ", "00", 100, kT0, kT0 + 600}};
    Halod halod(config);
    Lines log;
    const Fetch f = fetch(halod.port(), "SYN.HHZ.00", kT0, kT0 + 600, log.log());
    ASSERT_EQ(f.last, VEX_READ_DONE) << log.all();
    int64_t first = -1;
    EXPECT_EQ(f.samples("SYN.HHZ.00"), halod.reference("SYN", "HHZ", "00", kT0, kT0 + 600, &first));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(halod.server().accepted(), 1u);
}
