// The selection dialog's catalogue as the trace window hands it to the display.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/channel_set.h"
#include "display_ui/trace_wnd.h"
#include "select/catalog.h"

namespace {

struct Row {
    std::string station, channel, location;
    int32_t checked;
};

// Walks stations and then their channels as held, so the order of the rows is the order under
// test.
std::vector<Row> Rows(const CChannelSet &set) {
    std::vector<Row> rows;
    for (const auto &entry : set.m_stations)
        for (const auto &item : entry->m_channels)
            rows.push_back({entry->m_station, item->m_channel, item->m_location, item->m_checked});
    return rows;
}

// A catalogue that reads no settings file.
struct Catalogue {
    CStationCatalog catalog{"/nonexistent/quaver-test.ini"};

    void Add(const std::string &station, const std::string &code, const std::string &location,
             double sps, bool selected) {
        catalog.AddChannel(station, code, location, sps);
        // The channel is looked up by code and location joined with a dot, right after it was
        // added, so its station is there to be found.
        catalog.FindStation(station)->FindChannel(code + "." + location)->m_selected =
            selected ? 1 : 0;
    }
};

TEST(ChannelSet, CopiesCatalogueStationsInNameOrderChannelsInServerOrder) {
    Catalogue cat;
    cat.Add("ZZZ", "LHZ", "00", 1.0, true);
    cat.Add("AAA", "HHZ", "00", 100.0, false);
    cat.Add("AAA", "BHZ", "00", 20.0, true); // listed after HHZ by the server
    cat.Add("AAA", "bhz", "00", 40.0, true); // twice, other case: added once

    CChannelSet set;
    // This channel must be gone afterwards: SetFromChoices replaces the set instead of adding to
    // it.
    set.AddChannel("OLD", "BHZ", "00", 20.0, 1);
    set.SetFromChoices(ChannelChoicesOf(cat.catalog));
    std::vector<Row> rows = Rows(set);
    // Four channels were added, but bhz.00 counts as the BHZ.00 already there.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].station + rows[0].channel, "AAAHHZ");
    EXPECT_EQ(rows[0].checked, 0);
    EXPECT_EQ(rows[1].station + rows[1].channel, "AAABHZ");
    EXPECT_EQ(rows[1].checked, 1);
    EXPECT_EQ(rows[2].station + rows[2].channel, "ZZZLHZ");
    // The first listing wins: 20.0 comes from BHZ, not 40.0 from the later bhz.
    EXPECT_EQ(set.m_stations[0]->m_channels[1]->m_sampleRate, 20.0);
}

} // namespace
