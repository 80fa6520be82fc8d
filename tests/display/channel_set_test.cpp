/*
 * Checks how a channel set groups and filters the channels given to it, and how the trace model
 * turns the checked ones into traces. Channels enter a set one by one or as a whole list; the
 * model takes such a list through SetChannels, and BuildTraces then brings the traces and the
 * display list into line with it. The two sides compare codes differently: the set treats channel
 * and location codes that differ in letter case as equal, while traces are matched exactly.
 */
#include "display/channel_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/trace_model.h"

namespace {

struct Row {
    std::string station, channel, location;
    int32_t checked;
};

// Flattens the set station by station, so the rows follow the order of stations and then of
// channels within them, not the order of the calls that added them.
std::vector<Row> Rows(const CChannelSet &set) {
    std::vector<Row> rows;
    for (const auto &entry : set.m_stations)
        for (const auto &item : entry->m_channels)
            rows.push_back({entry->m_station, item->m_channel, item->m_location, item->m_checked});
    return rows;
}

std::vector<std::string> TraceNames(const CTraceModel &model) {
    std::vector<std::string> names;
    for (const auto &trace : model.Traces())
        names.push_back(trace->m_station + "." + trace->m_channel + "." + trace->m_location);
    return names;
}

// Seven calls leave five rows. When a channel comes again, the first one's rate and check mark
// stay.
TEST(ChannelSet, AddChannelKeepsFirstOfEqualCodesIgnoringCaseInStation) {
    CChannelSet set;
    set.AddChannel("ABC", "BHZ", "00", 20.0, 1);
    set.AddChannel("ABC", "bhz", "00", 40.0, 0); // same channel, other case: ignored
    set.AddChannel("ABC", "BHZ", "0a", 40.0, 0);
    set.AddChannel("ABC", "BHZ", "0A", 40.0, 1); // same location, other case: ignored
    set.AddChannel("abc", "BHZ", "00", 10.0, 1); // stations compare exactly: a new station
    set.AddChannel("DEF", "LHZ", "  ", 1.0, 0);
    set.AddChannel("ABC", "LHZ", "00", 1.0, 1);

    // LHZ was added last but stands at index 2, with its station ABC, ahead of the stations "abc"
    // and "DEF" that came before it.
    std::vector<Row> rows = Rows(set);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].channel, "BHZ");
    EXPECT_EQ(rows[0].checked, 1);
    EXPECT_EQ(rows[1].location, "0a");
    EXPECT_EQ(rows[1].checked, 0);
    EXPECT_EQ(rows[2].channel, "LHZ"); // appended to the existing station ABC
    EXPECT_EQ(rows[2].station, "ABC");
    EXPECT_EQ(rows[3].station, "abc");
    EXPECT_EQ(rows[4].station, "DEF");
    // Still 20, not the 40 of the ignored repeat.
    EXPECT_EQ(set.m_stations[0]->m_channels[0]->m_sampleRate, 20.0);
}

// A station keeps the place of its first channel, however the list interleaves the stations.
TEST(ChannelSet, SetFromChoicesGroupsChannelsUnderTheirFirstStation) {
    CChannelSet set;
    set.AddChannel("OLD", "BHZ", "00", 20.0, 1);
    // The list replaces the set, so OLD is gone afterwards. BBB comes first with both its channels
    // although AAA stands between them in the list, which makes three rows out of four choices.
    set.SetFromChoices({{"BBB", "LHZ", "00", 1.0, true},
                        {"AAA", "HHZ", "", 100.0, false},
                        {"BBB", "BHZ", "10", 20.0, false},
                        {"BBB", "lhz", "00", 40.0, false}}); // a repeat in other case: dropped
    std::vector<Row> rows = Rows(set);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].station + rows[0].channel + rows[0].location, "BBBLHZ00");
    EXPECT_EQ(rows[0].checked, 1);
    EXPECT_EQ(rows[1].station + rows[1].channel + rows[1].location, "BBBBHZ10");
    EXPECT_EQ(rows[1].checked, 0);
    EXPECT_EQ(rows[2].station + rows[2].channel, "AAAHHZ");
    EXPECT_EQ(set.m_stations[0]->m_channels[0]->m_sampleRate, 1.0);
    EXPECT_EQ(set.m_stations[1]->m_channels[0]->m_sampleRate, 100.0);
}

TEST(BuildTraces, OneTracePerCheckedChannelInSetOrder) {
    CTraceModel model;
    model.SetChannels({{"ABC", "BHZ", "00", 20.0, true},
                       {"ABC", "BHN", "00", 20.0, false},
                       {"DEF", "LHZ", "  ", 1.0, true}});
    model.BuildTraces();
    // The blank location is kept as two spaces, not trimmed.
    EXPECT_EQ(TraceNames(model), (std::vector<std::string>{"ABC.BHZ.00", "DEF.LHZ.  "}));
    EXPECT_EQ(model.Traces()[1]->m_sampleRate, 1.0);
    ASSERT_EQ(model.DisplayList().GetCount(), 2);
    // The display list refers to traces by their index in Traces(). DEF is the third channel but
    // the second trace, so its entry is 1.
    EXPECT_EQ(model.DisplayList().GetTrace(0), 0);
    EXPECT_EQ(model.DisplayList().GetTrace(1), 1);
}

TEST(BuildTraces, StayingTracesKeepAmplitudeWindowsNewOnesGoLast) {
    CTraceModel model;
    model.SetChannels({{"ABC", "BHZ", "00", 20.0, true}, {"DEF", "LHZ", "00", 1.0, true}});
    model.BuildTraces();
    // The address is kept to show later that the same trace object stayed in the model, not a new
    // one with the same codes.
    CTrace *kept = model.Traces()[1].get();
    kept->m_ampMin = -17;
    kept->m_ampMax = 42;
    // Sets a mark so that its loss in the rebuild can be seen.
    model.DisplayList().ToggleMark(0);

    model.SetChannels({{"ABC", "BHZ", "00", 20.0, false}, // unchecked: trace deleted
                       {"DEF", "LHZ", "00", 1.0, true},
                       {"GHI", "HHZ", "00", 100.0, true}});
    model.BuildTraces();

    // DEF moves up from index 1 to 0 when ABC goes, and the new GHI is added behind it.
    EXPECT_EQ(TraceNames(model), (std::vector<std::string>{"DEF.LHZ.00", "GHI.HHZ.00"}));
    EXPECT_EQ(model.Traces()[0].get(), kept);
    EXPECT_EQ(kept->m_ampMin, -17);
    EXPECT_EQ(kept->m_ampMax, 42);
    EXPECT_EQ(model.DisplayList().GetCount(), 2);
    EXPECT_EQ(model.DisplayList().GetMarkCount(), 0); // the list is rebuilt: marks are gone
}

TEST(BuildTraces, StationLeavingTheSetTakesAllItsTraces) {
    CTraceModel model;
    model.SetChannels({{"ABC", "BHZ", "00", 20.0, true},
                       {"ABC", "BHN", "00", 20.0, true},
                       {"DEF", "LHZ", "00", 1.0, true}});
    model.BuildTraces();
    ASSERT_EQ(model.Traces().size(), 3u);

    // ABC is missing from the new list altogether, rather than present and unchecked, and both its
    // traces have to go.
    model.SetChannels({{"DEF", "LHZ", "00", 1.0, true}});
    model.BuildTraces();
    EXPECT_EQ(TraceNames(model), (std::vector<std::string>{"DEF.LHZ.00"}));
    EXPECT_EQ(model.DisplayList().GetCount(), 1);
}

TEST(BuildTraces, TraceMatchesItsItemExactlyNotIgnoringCase) {
    CTraceModel model;
    model.SetChannels({{"ABC", "BHZ", "00", 20.0, true}});
    model.BuildTraces();

    // The same channel in other letter case is another channel for the traces.
    model.SetChannels({{"ABC", "bhz", "00", 20.0, true}});
    model.BuildTraces();
    EXPECT_EQ(TraceNames(model), (std::vector<std::string>{"ABC.bhz.00"}));
}

} // namespace
