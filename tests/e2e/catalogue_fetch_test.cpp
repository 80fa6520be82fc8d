// The catalogue, the data spans and the samples of the demo file, read by the VEX client from
// halod, against libmseed's own decoding of the file.

#include <cmath>
#include <gtest/gtest.h>

#include "e2e_support.h"

using namespace e2e;

namespace {

HalodConfig demoConfig() {
    HalodConfig c;
    // Halod serves the same file that Demo decodes through libmseed, so both sides of each
    // comparison start from the same records.
    c.mseedFiles = {QUAVER_DEMO_MSEED};
    return c;
}

} // namespace

TEST(E2eCatalogue, StreamsAndSpansOfTheDemoFile) {
    Halod halod(demoConfig());
    Demo demo;
    Lines log;
    const VEX_PARAM par = param(halod.port(), log.log());

    VEX_CNF_REPORT *cnf = vexGetCnf("127.0.0.1", &par);
    ASSERT_NE(cnf, nullptr) << log.all();
    ASSERT_EQ(cnf->count(), 1u);
    const VEX_STREAM_CNF &c = cnf->records[0];
    EXPECT_STREQ(c.name.sta, "COLA");
    EXPECT_STREQ(c.name.chn, "LHZ");
    EXPECT_STREQ(c.name.loc, "00");
    EXPECT_DOUBLE_EQ(vexSampleInterval(c.srate), 1.0 / demo.rate);
    // The reference c points into the report, so its checks have to come before this call frees
    // it.
    EXPECT_EQ(vexFreeReport(cnf), nullptr);

    VEX_SOH_REPORT *soh = vexGetSoh("127.0.0.1", &par);
    ASSERT_NE(soh, nullptr) << log.all();
    ASSERT_EQ(soh->count(), 1u);
    const VEX_STREAM_SOH &s = soh->records[0];
    EXPECT_STREQ(s.name.sta, "COLA");
    EXPECT_NEAR(s.tofs.seconds, demo.begin, 1e-6);
    // libmseed truncates the last sample's time to the microsecond.
    EXPECT_NEAR(s.tols.seconds, demo.begin + double(demo.samples.size() - 1) / demo.rate, 1e-6);
    EXPECT_NEAR(s.tols.seconds, demo.end, 2e-6);
    EXPECT_EQ(vexFreeReport(soh), nullptr);
}

TEST(E2eFetch, TheDemoFileComesBackAsLibmseedDecodesIt) {
    HalodConfig config = demoConfig();
    config.packetSamples = 300; // many packets, so that their joins are checked too
    Halod halod(config);
    Demo demo;
    // A Demo that could not read the file has no samples; stopping here keeps an empty fetch from
    // matching an empty reference.
    ASSERT_EQ(demo.samples.size(), 4200u);
    Lines log;
    // The window reaches 10 s past the file at both ends, so the comparison takes in the first and
    // last samples too.
    const Fetch f = fetch(halod.port(), "COLA.LHZ.00", demo.begin - 10, demo.end + 10, log.log());

    ASSERT_TRUE(f.opened) << log.all();
    EXPECT_EQ(f.last, VEX_READ_DONE) << "alert 2 ends the read";
    EXPECT_FALSE(f.weftAfter) << "the connection is gone after the request is complete";
    EXPECT_EQ(f.again, 0);
    ASSERT_GT(f.packets.size(), 10u);
    EXPECT_EQ(f.samples("COLA.LHZ.00"), demo.samples);
    size_t index = 0;
    for (const Packet &p : f.packets) {
        EXPECT_EQ(p.interval, 1.0 / demo.rate);
        EXPECT_NEAR(p.tofs, demo.begin + double(index) * p.interval, 1e-6) << "sample " << index;
        // index moves between the two time checks: before, it is the packet's first sample, and
        // afterwards index - 1 is its last. A first packet of 300 samples is checked at offsets of
        // 0 and 299 intervals and the next one from 300, so a gap or overlap fails.
        index += p.samples.size();
        EXPECT_NEAR(p.tols, demo.begin + double(index - 1) * p.interval, 1e-6);
    }
}

TEST(E2eFetch, AWindowGivesTheSamplesWithinIt) {
    Halod halod(demoConfig());
    Demo demo;
    Lines log;
    // From sample 100 to sample 700, the bounds a quarter of an interval inside and outside.
    const double begin = demo.begin + 100 - 0.25, end = demo.begin + 700 + 0.25;
    const Fetch f = fetch(halod.port(), "COLA.LHZ.00", begin, end, log.log());
    ASSERT_EQ(f.last, VEX_READ_DONE) << log.all();
    // The iterator range excludes its end, hence 701: samples 100 to 700, both within the window,
    // make 601 values.
    const std::vector<int32_t> want(demo.samples.begin() + 100, demo.samples.begin() + 701);
    EXPECT_EQ(f.samples("COLA.LHZ.00"), want);
    ASSERT_FALSE(f.packets.empty());
    EXPECT_NEAR(f.packets.front().tofs, demo.begin + 100, 1e-6);
}

TEST(E2eFetch, AStreamTheServerDoesNotHaveEndsWithNothing) {
    Halod halod(demoConfig());
    Lines log;
    const Fetch f = fetch(halod.port(), "NONE.BHZ", kT0, kT0 + 3600, log.log());
    EXPECT_TRUE(f.opened) << log.all();
    // last starts as VEX_READ_AGAIN, so this tells a completed empty answer from a fetch that gave
    // up early.
    EXPECT_EQ(f.last, VEX_READ_DONE);
    EXPECT_TRUE(f.packets.empty());
}
