/*
 * Checks the trace model while it shows samples read from files instead of from a server.
 * ApplyFiles puts the model into file mode with the given traces, and from then on view operations
 * work on the samples held; selecting channels from the server, or setting new ones and building
 * the traces, ends the mode. A real server runs beside every test, so a fetch that should not
 * happen is counted there. The model's callbacks append to one shared list, which lets a test
 * compare both which notices came and in what order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/trace_model.h"
#include "display/trace_samples.h"
#include "load_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr double kT0 = 1700000000.0;

// Two streams as files give them: ABC.BHZ.00 over kT0 .. kT0 + 100 in two records, DEF.HHZ.00
// over kT0 + 50 .. kT0 + 150.
std::vector<std::unique_ptr<CTrace>> FileTraces() {
    // At 10 samples a second, 500 samples last 50 s, so the second record begins where the first
    // ends. At 1 a second, 100 samples last 100 s. The values 7, -7 and 3 tell the records apart,
    // and no sample is random.
    std::vector<std::unique_ptr<CTrace>> traces;
    traces.push_back(testdraw::MakeTrace(10.0, "ABC", "BHZ"));
    testdraw::AddSamples(*traces.back(), kT0, std::vector<int32_t>(500, 7));
    testdraw::AddSamples(*traces.back(), kT0 + 50, std::vector<int32_t>(500, -7));
    traces.push_back(testdraw::MakeTrace(1.0, "DEF", "HHZ"));
    testdraw::AddSamples(*traces.back(), kT0 + 50, std::vector<int32_t>(100, 3));
    return traces;
}

// The file traces hold 2 + 1 = 3 segments, so any other count means that samples were dropped or
// added.
size_t SegmentsHeld(const CTraceModel &model) {
    size_t count = 0;
    for (const auto &trace : model.Traces())
        count += trace->m_segments.size();
    return count;
}

// A model in file mode whose load settings point at a live halod, so that any fetch it made
// would show as a connection the server accepted.
class FileMode : public ::testing::Test {
protected:
    // The server offers ABC.BHZ.00, which the files hold too, and XYZ.LHZ, which they lack. The
    // first can show file samples being replaced and the second a channel new to the model.
    void SetUp() override {
        HalodConfig config;
        config.synthetic = {Synthetic("ABC", "BHZ", "00", 10.0, kT0, kT0 + 600),
                            Synthetic("XYZ", "LHZ", "", 1.0, kT0, kT0 + 600)};
        server = std::make_unique<LoadServer>(config);
        // Starts from the model's own settings, so that whatever is not set here keeps its value.
        LoadSettings settings = model.GetLoadSettings();
        settings.server = "127.0.0.1";
        settings.port = server->Port();
        settings.log = &clientLog.log;
        settings.stallLimit = 20s;
        model.SetLoadSettings(settings);
        model.m_onRedraw = [this] { calls.push_back("redraw"); };
        model.m_onViewChanged = [this] { calls.push_back("10000"); };
        model.m_onRepaint = [this] { calls.push_back("10001"); };
        model.m_onBusy = [this](bool busy) { calls.push_back(busy ? "busy" : "idle"); };
    }

    // The load settings point into this log, so it is declared before the model and is destroyed
    // after it.
    KeptLog clientLog{"client"};
    std::unique_ptr<LoadServer> server;
    CTraceModel model;
    std::vector<std::string> calls;
};

TEST_F(FileMode, FilesReplaceTheTracesAndShowTheWholeData) {
    model.AddTrace(testdraw::MakeTrace(20.0, "OLD", "BHZ"));
    model.ApplyFiles(FileTraces());
    EXPECT_TRUE(model.InFileMode());
    ASSERT_EQ(model.Traces().size(), 2u);
    EXPECT_EQ(model.Traces()[0]->m_station, "ABC");
    EXPECT_EQ(model.DisplayList().GetCount(), 2);
    // The samples run from kT0, where ABC starts, to kT0 + 150, where DEF ends, and the extent
    // adds one second on either side.
    EXPECT_EQ(model.Extent(), (TimeWindow{kT0 - 1, kT0 + 151}));
    EXPECT_EQ(model.View(), model.Extent());
    EXPECT_EQ(calls, (std::vector<std::string>{"redraw", "10000"}));
    // Every stream is a checked channel, so that rebuilding the traces keeps them all.
    for (const char *station : {"ABC", "DEF"}) {
        const CStationEntry *entry = model.Channels().FindStation(station);
        ASSERT_NE(entry, nullptr) << station;
        ASSERT_EQ(entry->m_channels.size(), 1u);
        EXPECT_NE(entry->m_channels[0]->m_checked, 0);
    }
    // The list is emptied first, so the two entries found afterwards must come from BuildTraces.
    // The three segments show that the traces kept their samples.
    model.DisplayList().Clear();
    model.BuildTraces();
    EXPECT_EQ(model.Traces().size(), 2u);
    EXPECT_EQ(model.DisplayList().GetCount(), 2);
    EXPECT_EQ(SegmentsHeld(model), 3u);
}

TEST_F(FileMode, ViewOperationsRunAtOnceOnTheHeldSamplesWithoutAskingTheServer) {
    struct Case {
        const char *name;
        std::function<bool(CTraceModel &)> operation;
        std::vector<std::string> calls;
    };
    // The notices expected of an operation that changes the view: the redraw first, then the view
    // change. Neither "busy" nor "idle" is among them, since no load starts.
    const std::vector<std::string> moved{"redraw", "10000"};
    // The first click also asks for a repaint, yet no "10001" is expected. The preview click goes
    // to kT0 + 500, far beyond the files' last sample, where a model working from the server would
    // have to fetch. A load asked for outright has nothing to wait for and reports just the view
    // change.
    const Case cases[] = {
        {"expand", [](CTraceModel &m) { return m.ExpandHorizontal(); }, moved},
        {"contract", [](CTraceModel &m) { return m.ContractHorizontal(); }, moved},
        {"shift left", [](CTraceModel &m) { return m.ShiftLeft(); }, moved},
        {"shift right", [](CTraceModel &m) { return m.ShiftRight(); }, moved},
        {"click",
         [](CTraceModel &m) {
             m.MoveViewWindow(kT0 + 10, kT0 + 20, true, kAfterRedraw | kAfterRepaint);
             return true;
         },
         moved},
        {"preview click",
         [](CTraceModel &m) {
             m.MoveViewWindow(kT0 + 500, kT0 + 600, false, kAfterRedraw);
             return true;
         },
         moved},
        {"fit",
         [](CTraceModel &m) {
             m.Fit();
             return true;
         },
         {"redraw", "10000"}},
        {"load", [](CTraceModel &m) { return m.LoadDataAndWait() == LoadEnd::Running; }, {"10000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Applying the files again gives every case the same starting view, and clearing the list
        // then removes the notices this caused.
        model.ApplyFiles(FileTraces());
        calls.clear();
        EXPECT_TRUE(c.operation(model));
        EXPECT_FALSE(model.IsLoading());
        EXPECT_EQ(calls, c.calls);
        EXPECT_TRUE(model.InFileMode());
        EXPECT_EQ(SegmentsHeld(model), 3u);
        EXPECT_EQ(AllSamples(*model.Traces()[1]), std::vector<int32_t>(100, 3));
    }
    // Counted after all the cases, so one connection from any of them fails the test.
    EXPECT_EQ(server->Server().accepted(), 0u);
    EXPECT_FALSE(clientLog.Contains("127.0.0.1"));
}

TEST_F(FileMode, FilesEndALoadFromTheServer) {
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 10.0, true);
    model.ApplySelection(cat.Channels(), kT0, kT0 + 600);
    // Without a load under way the rest would prove nothing about ending one.
    ASSERT_TRUE(model.IsLoading());
    model.ApplyFiles(FileTraces());
    EXPECT_FALSE(model.IsLoading());
    // The ended load leaves nothing to finish, so no late result can be put over the files'
    // samples.
    EXPECT_FALSE(model.FinishLoad());
    // The selection's follow-up went with its load: the files' own redraw comes once.
    EXPECT_EQ(calls, (std::vector<std::string>{"busy", "idle", "redraw", "10000"}));
    // The two records from the file, with nothing from the server added.
    EXPECT_EQ(model.Traces()[0]->m_segments.size(), 2u);
}

TEST_F(FileMode, AServerSelectionLeavesFileModeAndReplacesTheFiles) {
    model.ApplyFiles(FileTraces());
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 10.0, true);
    cat.Add("XYZ", "LHZ", "  ", 1.0, true);
    // XYZ's location is two spaces here and empty in the server's configuration; the load still
    // completes, with both channels fetched over a single connection.
    model.ApplySelection(cat.Channels(), kT0 + 200, kT0 + 260);
    EXPECT_FALSE(model.InFileMode());
    ASSERT_TRUE(model.WaitForLoad(30s));
    EXPECT_EQ(model.GetLastLoadEnd(), LoadEnd::Complete);
    EXPECT_EQ(server->Server().accepted(), 1u);
    // ABC.BHZ.00 was in the files too: it now holds the server's samples only.
    ASSERT_EQ(model.Traces().size(), 2u);
    EXPECT_EQ(model.Traces()[0]->m_station, "ABC");
    EXPECT_EQ(AllSamples(*model.Traces()[0]),
              server->Expected("ABC", "BHZ", "00", kT0 + 200, kT0 + 260));
    EXPECT_EQ(model.Channels().FindStation("DEF"), nullptr);
    // The extent again begins one second early, now before the selection's start at kT0 + 200.
    EXPECT_EQ(model.Extent().begin, kT0 + 199);
    // View operations fetch again.
    ASSERT_TRUE(model.ShiftLeft());
    EXPECT_TRUE(model.IsLoading());
    ASSERT_TRUE(model.WaitForLoad(30s));
    EXPECT_EQ(server->Server().accepted(), 2u);
}

TEST_F(FileMode, ChoosingChannelsForLiveDataDropsTheFiles) {
    model.ApplyFiles(FileTraces());
    TestCatalogue cat;
    cat.Add("XYZ", "LHZ", "  ", 1.0, true);
    // No load is asked for here: setting the channels and building the traces is enough to leave
    // file mode. XYZ was not in the files, so its trace starts without samples.
    model.SetChannels(cat.Channels());
    model.BuildTraces();
    EXPECT_FALSE(model.InFileMode());
    ASSERT_EQ(model.Traces().size(), 1u);
    EXPECT_EQ(model.Traces()[0]->m_station, "XYZ");
    EXPECT_TRUE(model.Traces()[0]->m_segments.empty());
}

TEST_F(FileMode, FilesWithoutSamplesLeaveTheViewOperationsOff) {
    std::vector<std::unique_ptr<CTrace>> none;
    model.ApplyFiles(std::move(none));
    EXPECT_TRUE(model.Traces().empty());
    // With no samples there is no time span to show, but the extent still gets a fixed value.
    EXPECT_EQ(model.Extent(), (TimeWindow{-2.0, 0.0}));
    calls.clear();
    // The operations report false and send no notice, so a caller can tell that the view did not
    // move.
    EXPECT_FALSE(model.ShiftLeft());
    EXPECT_FALSE(model.ExpandHorizontal());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(server->Server().accepted(), 0u);
}

} // namespace
