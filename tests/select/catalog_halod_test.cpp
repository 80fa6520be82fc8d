// Catalogue and data span queries against halod, in process on an ephemeral loopback port.

#include "select/catalog.h"

#include <gtest/gtest.h>

#include "server/halod_server.h"
#include "temp_dir.h"

namespace {

constexpr double kBegin = 1189000000.0;

// Describes one hour of data from kBegin. The end is exclusive: the last sample lies one sample
// interval before it.
HalodSyntheticSpec Synthetic(const char *sta, const char *cha, const char *loc, double rate) {
    HalodSyntheticSpec spec;
    spec.sta = sta;
    spec.cha = cha;
    spec.loc = loc;
    spec.rate = rate;
    spec.begin = kBegin;
    spec.end = kBegin + 3600.0;
    return spec;
}

TEST(CatalogHalod, CatalogueAndDataSpansOfTheServedStreams) {
    HalodConfig config;
    // Port 0 lets the system pick a free port; start() returns the one it got.
    config.port = 0;
    // STA1's LHZ comes before its BHZ here, while the checks below expect BHZ first, so they do
    // not depend on this order.
    config.synthetic = {Synthetic("STA2", "BHZ", "", 40.0), Synthetic("STA1", "LHZ", "00", 1.0),
                        Synthetic("STA1", "BHZ", "00", 20.0)};
    HalodServer server(config);
    const int port = server.start();
    ASSERT_GT(port, 0) << server.error();

    TempDir dir;
    const std::string file = dir.File("quaver.ini");
    // GONE exists only in the file, so the catalogue query has to drop it.
    WriteWhole(file, "[-STATIONS-]\nN=1\nSTATION0=GONE\n[GONE]\nN=1\nCH0=BHZ\nCH0.Selected=1\n");
    CStationCatalog catalog(file);
    ASSERT_TRUE(catalog.QueryCatalog("127.0.0.1", port));
    EXPECT_EQ(catalog.FindStation("GONE"), nullptr);
    ASSERT_EQ(catalog.Stations().size(), 2u);

    const CCatalogStation *sta1 = catalog.FindStation("STA1");
    ASSERT_NE(sta1, nullptr);
    const auto channels = sta1->ChannelsInOrder();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0]->Key(), "BHZ.00");
    EXPECT_DOUBLE_EQ(channels[0]->m_samplesPerSecond, 20.0);
    EXPECT_EQ(channels[1]->Key(), "LHZ.00");
    EXPECT_DOUBLE_EQ(channels[1]->m_samplesPerSecond, 1.0);
    const CCatalogStation *sta2 = catalog.FindStation("STA2");
    ASSERT_NE(sta2, nullptr);
    // An empty location code is keyed as two blanks after the dot.
    const CCatalogChannel *blank = sta2->FindChannel("BHZ.  ");
    ASSERT_NE(blank, nullptr);
    EXPECT_DOUBLE_EQ(blank->m_samplesPerSecond, 40.0);
    EXPECT_EQ(blank->m_dataBegin, 0.0) << "no span before the span query";

    // The channel pointers taken above are read again below, so this query has to fill in the
    // existing channels rather than replace them.
    ASSERT_TRUE(catalog.QueryDataSpans("127.0.0.1", port));
    EXPECT_DOUBLE_EQ(channels[0]->m_dataBegin, kBegin);
    // At 20 samples per second the last sample is 1/20 = 0.05 s before the end; at 1 per second it
    // is 1 s before, hence 3599.
    EXPECT_NEAR(channels[0]->m_dataEnd, kBegin + 3600.0 - 0.05, 1e-6);
    EXPECT_NEAR(channels[1]->m_dataEnd, kBegin + 3599.0, 1e-6);
    EXPECT_DOUBLE_EQ(blank->m_dataBegin, kBegin);

    ASSERT_TRUE(catalog.Save());
    CStationCatalog reloaded(file);
    EXPECT_NE(reloaded.FindStation("STA2")->FindChannel("BHZ.  "), nullptr);
    server.stop();
}

} // namespace
