/*
 * Drives CTraceModel through loads from local servers: a test configures a server and a catalogue,
 * selects channels and a view, waits for the load's end, and compares the samples in the traces
 * with what the server's generator made. The fixture owns the model, the client's log and the list
 * of notifications; UseServer has to come before the selection, and Tune after UseServer where a
 * test needs other limits. The later tests take the server away, leave it unreachable or let it
 * send nothing usable, and look at how the load ends and what it says.
 */
#include "display/trace_model.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "load_fixture.h"
#include "transport/pack.h"
#include "transport/weft.h"
#include "vex/vex.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kT0 = 1700000000.0; // the synthetic streams start here
constexpr double kSpan = 600.0;

// Two stations with a fast and a slow stream each. The empty location of DEF.HHZ must match the
// two spaces a catalogue gives, and the AB of DEF.LHZ serves the test of matching by case.
HalodConfig Streams() {
    HalodConfig config;
    config.synthetic = {Synthetic("ABC", "BHZ", "00", 100.0, kT0, kT0 + kSpan),
                        Synthetic("ABC", "LHZ", "00", 1.0, kT0, kT0 + kSpan),
                        Synthetic("DEF", "HHZ", "", 20.0, kT0, kT0 + kSpan),
                        Synthetic("DEF", "LHZ", "AB", 1.0, kT0, kT0 + kSpan)};
    return config;
}

// A model that loads from the given port with fast resumes, its log kept, and its
// notifications written down.
class LoadCycle : public ::testing::Test {
protected:
    void UseServer(int port) {
        // Going through Tune keeps the settings not named here. A test that wants another stall
        // limit or pause calls Tune afterwards, or these values would overwrite its own.
        Tune([&](LoadSettings &settings) {
            settings.server = "127.0.0.1";
            settings.port = port;
            settings.log = &clientLog.log;
            settings.resumeDelayMs = 10;
            // Shorter than the 30 s Select waits, so a load that gets no data ends as Stalled,
            // which a test can report, before the wait itself fails.
            settings.stallLimit = 20s;
        });
        model.m_onRedraw = [this] { calls.push_back("redraw"); };
        model.m_onViewChanged = [this] { calls.push_back("10000"); };
        model.m_onRepaint = [this] { calls.push_back("10001"); };
        model.m_onBusy = [this](bool busy) { calls.push_back(busy ? "busy" : "idle"); };
    }
    // Changes some of the model's load settings.
    template <class Change> void Tune(Change change) {
        LoadSettings settings = model.GetLoadSettings();
        change(settings);
        model.SetLoadSettings(settings);
    }
    // Selects the channels and waits for the load.
    LoadEnd Select(const TestCatalogue &cat, double begin, double end) {
        model.ApplySelection(cat.Channels(), begin, end);
        EXPECT_TRUE(model.WaitForLoad(30s));
        return model.GetLastLoadEnd();
    }

    // Declared before the model, and so destroyed after it: the load settings hold a pointer to
    // this log.
    KeptLog clientLog{"client"};
    CTraceModel model;
    std::vector<std::string> calls;
};

TEST_F(LoadCycle, SelectionLoadsEverySampleOfTheViewIntoItsTrace) {
    LoadServer server(Streams());
    UseServer(server.Port());
    std::promise<void> ended;
    // This test waits for the notification and calls FinishLoad itself, as a window would, instead
    // of using WaitForLoad. A promise takes one value, so a second notification for the load would
    // throw.
    model.m_onLoadEnded = [&] { ended.set_value(); };

    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    cat.Add("ABC", "LHZ", "00", 1.0, false);
    cat.Add("DEF", "HHZ", "  ", 20.0, true);
    // The view begins between two samples. The first at or after 10.005 s is number 1001, the last
    // at 70 s is number 7000, and both ends count: 7000 - 1001 + 1 = 6000.
    const double begin = kT0 + 10.005, end = kT0 + 70.0;
    model.ApplySelection(cat.Channels(), begin, end);
    EXPECT_TRUE(model.IsLoading());
    ASSERT_EQ(ended.get_future().wait_for(30s), std::future_status::ready);
    ASSERT_TRUE(model.FinishLoad());
    EXPECT_FALSE(model.FinishLoad()); // a second notification finds nothing to do

    EXPECT_EQ(model.GetLastLoadEnd(), LoadEnd::Complete);
    ASSERT_EQ(model.Traces().size(), 2u);
    const CTrace &bhz = *model.Traces()[0];
    const CTrace &hhz = *model.Traces()[1];
    EXPECT_EQ(bhz.m_channel, "BHZ");
    EXPECT_EQ(hhz.m_location, "  ");
    std::vector<int32_t> expectBhz = server.Expected("ABC", "BHZ", "00", begin, end);
    std::vector<int32_t> expectHhz = server.Expected("DEF", "HHZ", "", begin, end);
    ASSERT_EQ(expectBhz.size(), 6000u); // 10.01 .. 70.00
    EXPECT_EQ(AllSamples(bhz), expectBhz);
    EXPECT_EQ(AllSamples(hhz), expectHhz);
    ExpectContiguous(bhz);
    ExpectContiguous(hhz);

    // The extent lies a second outside the samples, and is measured from the first sample at 10.01
    // and not from the view's begin at 10.005; the tolerance of 1e-6 tells the two apart.
    EXPECT_NEAR(model.Extent().begin, kT0 + 10.01 - 1.0, 1e-6);
    EXPECT_NEAR(model.Extent().end, end + 1.0, 1e-6);
    LoadProgress progress = model.GetLoadProgress();
    EXPECT_TRUE(progress.finished);
    EXPECT_EQ(progress.samples, expectBhz.size() + expectHhz.size());
    EXPECT_EQ(progress.packets, bhz.m_segments.size() + hhz.m_segments.size());
    EXPECT_GT(progress.readerCpuSeconds, 0.0);
    EXPECT_GT(progress.bytes, (64 + 24) * progress.packets); // headers plus keocmp data
    // One busy and idle pair, then the redraw before the preview's rebuild; a repaint (10001)
    // would show up too.
    EXPECT_EQ(calls, (std::vector<std::string>{"busy", "idle", "redraw", "10000"}));
}

TEST_F(LoadCycle, ReselectingTheSameChannelsKeepsTracesAndAmplitudeWindows) {
    LoadServer server(Streams());
    UseServer(server.Port());
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    cat.Add("DEF", "HHZ", "  ", 20.0, true);
    ASSERT_EQ(Select(cat, kT0, kT0 + 30), LoadEnd::Complete);
    CTrace *first = model.Traces()[0].get();
    const int32_t *storage = first->m_segments.at(0)->m_samples;
    first->m_ampMin = -123;
    first->m_ampMax = 456;

    ASSERT_EQ(Select(cat, kT0 + 300, kT0 + 320), LoadEnd::Complete);
    ASSERT_EQ(model.Traces().size(), 2u);
    EXPECT_EQ(model.Traces()[0].get(), first);
    EXPECT_EQ(first->m_ampMin, -123);
    EXPECT_EQ(first->m_ampMax, 456);
    EXPECT_EQ(AllSamples(*first), server.Expected("ABC", "BHZ", "00", kT0 + 300, kT0 + 320));
    // The new samples went into the memory of the old ones, not into freshly faulted pages.
    EXPECT_EQ(first->m_segments.at(0)->m_samples, storage);
    EXPECT_NEAR(model.Extent().begin, kT0 + 299, 1e-6);
}

// 4.5 M samples: more than one arena block of the default size holds.
HalodConfig LongStream() {
    HalodConfig config;
    config.synthetic = {Synthetic("BIG", "HHZ", "00", 1000.0, kT0, kT0 + 4500.0)};
    return config;
}

TEST_F(LoadCycle, AFirstLoadFilesItsSamplesIntoOneReservationSizedFromTheRate) {
    LoadServer server(LongStream());
    UseServer(server.Port());
    TestCatalogue cat;
    cat.Add("BIG", "HHZ", "00", 1000.0, true);
    // One sample period before 4500 s, so that the view holds 4,500,000 samples with both ends
    // counted, numbers 0 to 4,499,999.
    const double end = kT0 + 4500.0 - 0.001;
    ASSERT_EQ(Select(cat, kT0, end), LoadEnd::Complete);
    CTrace &trace = *model.Traces()[0];
    EXPECT_EQ(AllSamples(trace), server.Expected("BIG", "HHZ", "00", kT0, end));
    EXPECT_EQ(trace.Arena().BlockCount(), 1u);
    // At 4 bytes a sample the view takes 18,000,000 bytes, a little over 17 MiB, which with the
    // spare packets fits a reservation of 18 MiB.
    EXPECT_EQ(trace.Arena().MappedBytes(), size_t(18) << 20); // 4.5 M samples and two packets
}

TEST_F(LoadCycle, ARateTooLowForTheDataStillLoadsEverySample) {
    LoadServer server(LongStream());
    UseServer(server.Port());
    TestCatalogue cat;
    cat.Add("BIG", "HHZ", "00", 10.0, true); // the reservation holds a hundredth of the data
    // 4500 s at the stated 10 a second let one expect 45,000 samples where 4.5 million come, so
    // filing has to go on in further blocks once the first is full.
    ASSERT_EQ(Select(cat, kT0, kT0 + 4500.0), LoadEnd::Complete);
    CTrace &trace = *model.Traces()[0];
    EXPECT_EQ(AllSamples(trace), server.Expected("BIG", "HHZ", "00", kT0, kT0 + 4500.0));
    EXPECT_GT(trace.Arena().BlockCount(), 1u);
}

TEST_F(LoadCycle, PacketsFindTracesIgnoringCaseExceptInTheLocation) {
    LoadServer server(Streams());
    UseServer(server.Port());
    const double begin = kT0, end = kT0 + 20;

    // The server matches requests ignoring case and names its packets its own way.
    TestCatalogue lower;
    // Codes in lower case find the upper-case stream, but ab is not AB for a location. By name DEF
    // sorts before abc, as capitals come first in ASCII, so the trace left empty is the first one.
    lower.Add("abc", "bhz", "00", 100.0, true);
    lower.Add("DEF", "LHZ", "ab", 1.0, true);
    ASSERT_EQ(Select(lower, begin, end), LoadEnd::Complete);
    ASSERT_EQ(model.Traces().size(), 2u);
    ASSERT_EQ(model.Traces()[0]->m_station, "DEF");     // the catalogue's name order
    EXPECT_TRUE(model.Traces()[0]->m_segments.empty()); // packets of DEF.LHZ.AB are dropped
    EXPECT_EQ(AllSamples(*model.Traces()[1]), server.Expected("ABC", "BHZ", "00", begin, end));
    EXPECT_GT(model.GetLoadProgress().dropped, 0u);

    // Two traces whose codes differ only in case: the first one takes the stream.
    TestCatalogue both;
    both.Add("ABC", "BHZ", "00", 100.0, true);
    both.Add("abc", "BHZ", "00", 100.0, true);
    ASSERT_EQ(Select(both, begin, end), LoadEnd::Complete);
    ASSERT_EQ(model.Traces().size(), 2u);
    EXPECT_EQ(model.Traces()[0]->m_station, "ABC");
    EXPECT_EQ(AllSamples(*model.Traces()[0]), server.Expected("ABC", "BHZ", "00", begin, end));
    EXPECT_TRUE(model.Traces()[1]->m_segments.empty());
}

TEST_F(LoadCycle, NoTraceStillSendsTheRequestAndLeavesTheViewOperationsOff) {
    LoadServer server(Streams());
    UseServer(server.Port());
    TestCatalogue cat;
    // With no channel drawn there is nowhere to file a sample, but the connection is still made
    // and the load completes. The extent of -2 to 0 is what a model without samples shows, and
    // shifts and zooms are refused on it.
    cat.Add("ABC", "BHZ", "00", 100.0, false);
    ASSERT_EQ(Select(cat, kT0, kT0 + 60), LoadEnd::Complete);
    EXPECT_TRUE(model.Traces().empty());
    EXPECT_EQ(server.Server().accepted(), 1u);
    EXPECT_EQ(model.Extent(), (TimeWindow{-2.0, 0.0}));
    EXPECT_FALSE(model.ShiftLeft());
    EXPECT_FALSE(model.ExpandHorizontal());
    EXPECT_FALSE(model.IsLoading());
}

TEST_F(LoadCycle, ViewWithoutDataLeavesEmptyTracesAndTheViewOperationsOff) {
    LoadServer server(Streams());
    UseServer(server.Port());
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    cat.Add("DEF", "HHZ", "  ", 20.0, true);
    // The view ends 60 s before the first sample: the server answers and has nothing to send,
    // which counts as a complete load and not as a stall.
    ASSERT_EQ(Select(cat, kT0 - 600, kT0 - 60), LoadEnd::Complete); // before the streams begin
    ASSERT_EQ(model.Traces().size(), 2u);
    EXPECT_TRUE(model.Traces()[0]->m_segments.empty());
    EXPECT_TRUE(model.Traces()[1]->m_segments.empty());
    EXPECT_EQ(model.Extent(), (TimeWindow{-2.0, 0.0}));
    // Cleared after the selection's own notifications, so that the empty list below shows that
    // refused operations notify nobody.
    calls.clear();
    EXPECT_FALSE(model.ShiftLeft());
    EXPECT_FALSE(model.ShiftRight());
    EXPECT_FALSE(model.ExpandHorizontal());
    EXPECT_FALSE(model.ContractHorizontal());
    EXPECT_FALSE(model.IsLoading());
    EXPECT_EQ(model.View(), (TimeWindow{kT0 - 600, kT0 - 60}));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(server.Server().accepted(), 1u);
}

TEST_F(LoadCycle, ShiftLeftFetchesOnlyWhatIsNewAndShiftingBackNothing) {
    LoadServer server(Streams());
    UseServer(server.Port());
    TestCatalogue cat;
    cat.Add("DEF", "HHZ", "  ", 20.0, true);
    // The view is 100 s wide and a shift moves it by a fifth, 20 s. To the left that uncovers 180
    // to 200, which is all the second connection has to bring.
    const TimeWindow view{kT0 + 200, kT0 + 300};
    ASSERT_EQ(Select(cat, view.begin, view.end), LoadEnd::Complete);
    uint64_t before = server.Server().accepted();
    calls.clear();

    ASSERT_TRUE(model.ShiftLeft());
    EXPECT_EQ(model.View(), (TimeWindow{kT0 + 180, kT0 + 280}));
    // The shift takes the new view's begin as it is, without the margin of a second that a
    // selection adds, and before the load has brought anything.
    EXPECT_EQ(model.Extent().begin, kT0 + 180); // widened at once
    ASSERT_TRUE(model.WaitForLoad(30s));
    EXPECT_EQ(server.Server().accepted(), before + 1);
    // The 20 s uncovered came and were appended to what was held.
    EXPECT_EQ(SamplesInTimeOrder(*model.Traces()[0]),
              server.Expected("DEF", "HHZ", "", kT0 + 180, kT0 + 300));

    ASSERT_TRUE(model.ShiftRight());
    EXPECT_FALSE(model.IsLoading()); // held already: no fetch
    EXPECT_NEAR(model.View().begin, view.begin, 1e-6);
    EXPECT_NEAR(model.View().end, view.end, 1e-6);
    EXPECT_EQ(server.Server().accepted(), before + 1);
    EXPECT_EQ(model.Extent().begin, kT0 + 180); // no recomputation after a shift
    EXPECT_EQ(SamplesInTimeOrder(*model.Traces()[0]),
              server.Expected("DEF", "HHZ", "", kT0 + 180, kT0 + 300));
    // New samples rebuild the preview (10000), and so does a view drawn from the samples held,
    // at once, as in file mode.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"busy", "idle", "redraw", "10000", "redraw", "10000"}));
}

TEST_F(LoadCycle, CancelEndsPromptlyKeepingWhatArrived) {
    HalodConfig config = Streams();
    // The 60,000 samples make 600 packets, at 50 ms each some 30 s of sending, so the cancel falls
    // well within the load.
    config.packetSamples = 100;
    config.packetDelayMs = 50;
    LoadServer server(config);
    UseServer(server.Port());
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    model.ApplySelection(cat.Channels(), kT0, kT0 + kSpan);
    ASSERT_TRUE(Eventually([&] { return model.GetLoadProgress().packets >= 3; }));

    auto cancelled = Clock::now();
    model.CancelLoad();
    ASSERT_TRUE(model.WaitForLoad(10s));
    EXPECT_LT(Clock::now() - cancelled, 2s); // the promise is ~100 ms; generous on a busy box
    EXPECT_EQ(model.GetLastLoadEnd(), LoadEnd::Cancelled);

    const CTrace &trace = *model.Traces()[0];
    std::vector<int32_t> got = AllSamples(trace);
    EXPECT_EQ(got.size(), model.GetLoadProgress().samples);
    ASSERT_GE(got.size(), 300u);
    std::vector<int32_t> all = server.Expected("ABC", "BHZ", "00", kT0, kT0 + kSpan);
    ASSERT_LT(got.size(), all.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()));
    // What arrived is shown: the extent and the notifications follow as after a full load.
    EXPECT_NEAR(model.Extent().begin, kT0 - 1, 1e-6);
    EXPECT_EQ(calls.back(), "10000");
}

struct Fault {
    const char *name;
    // Packets after which the server closes or, for the next field, sends its alert; -1 leaves
    // that fault out.
    int64_t dropAfter;
    int64_t alertAfter;
    uint32_t alertCode;
    bool every;
};

class LostConnection : public LoadCycle, public ::testing::WithParamInterface<Fault> {};

TEST_P(LostConnection, EverySampleArrivesExactlyOnce) {
    const Fault fault = GetParam();
    HalodConfig config = Streams();
    // The view holds 11,951 and 2,391 samples, in packets of 250 at least 58 packets. Faults after
    // 5 to 9 packets therefore strike well before the end; a loss after every ninth takes seven
    // connections.
    config.packetSamples = 250;
    config.dropAfter = fault.dropAfter;
    config.alertAfter = fault.alertAfter;
    config.alertCode = fault.alertCode;
    config.dropEvery = fault.every;
    LoadServer server(config);
    UseServer(server.Port());
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    cat.Add("DEF", "HHZ", "  ", 20.0, true);
    const double begin = kT0 + 0.5, end = kT0 + 120;
    ASSERT_EQ(Select(cat, begin, end), LoadEnd::Complete);
    EXPECT_GT(server.Server().accepted(), 1u); // the connection really was lost
    EXPECT_TRUE(clientLog.Contains("reconnected to"));
    EXPECT_EQ(AllSamples(*model.Traces()[0]), server.Expected("ABC", "BHZ", "00", begin, end));
    EXPECT_EQ(AllSamples(*model.Traces()[1]), server.Expected("DEF", "HHZ", "", begin, end));
    ExpectContiguous(*model.Traces()[0]);
    ExpectContiguous(*model.Traces()[1]);
}

// The cases set one fault and leave the other at -1. Only the second repeats it on every
// connection; the alerts come once, and the load must carry on after either code.
INSTANTIATE_TEST_SUITE_P(Faults, LostConnection,
                         ::testing::Values(Fault{"DroppedOnce", 7, -1, 0, false},
                                           Fault{"DroppedOnEveryConnection", 9, -1, 0, true},
                                           Fault{"ShutdownAlert", -1, 5, 9, false},
                                           Fault{"RequestRefusedMidway", -1, 5, 8, false}),
                         [](const ::testing::TestParamInfo<Fault> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(LoadCycle, UnreachableServerEndsAtTheStallLimit) {
    // Nothing listens on this port, so an attempt fails at once; the limit of 300 ms then has to
    // cut short the pause before the next one.
    UseServer(ClosedPort());
    Tune([](LoadSettings &s) { s.stallLimit = 300ms; });
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    auto start = Clock::now();
    EXPECT_EQ(Select(cat, kT0, kT0 + 60), LoadEnd::Stalled);
    EXPECT_LT(Clock::now() - start, 5s); // the connection retry pause alone is 10 s
    EXPECT_TRUE(model.Traces()[0]->m_segments.empty());
    EXPECT_EQ(model.Extent(), (TimeWindow{-2.0, 0.0}));
    EXPECT_TRUE(clientLog.Contains("giving up"));
}

TEST_F(LoadCycle, UnreachableServerCanBeCancelled) {
    UseServer(ClosedPort());
    Tune([](LoadSettings &s) { s.stallLimit = 0ms; }); // only the user ends it
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    model.ApplySelection(cat.Channels(), kT0, kT0 + 60);
    // False means the wait ran out with the load still trying, so the cancel below meets a running
    // load, most likely within its 10 s pause.
    EXPECT_FALSE(model.WaitForLoad(200ms));
    auto cancelled = Clock::now();
    model.CancelLoad();
    ASSERT_TRUE(model.WaitForLoad(10s));
    EXPECT_LT(Clock::now() - cancelled, 2s);
    EXPECT_EQ(model.GetLastLoadEnd(), LoadEnd::Cancelled);
    EXPECT_EQ(model.TakeLoadFailure(), ""); // the user knows why it ended
}

// While a refused server is tried again, each failed attempt shows in the progress; the load
// then ends at the stall limit saying why nothing came.
TEST_F(LoadCycle, RefusedServerShowsEachAttemptAndEndsWithTheReason) {
    const int port = ClosedPort();
    UseServer(port);
    Tune([](LoadSettings &s) {
        // Short pauses against the limit: at 20 ms there is room for some 30 attempts in 600 ms,
        // so two failures are seen while the load still runs.
        s.retryDelayMs = 20;
        s.stallLimit = 600ms;
    });
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    model.ApplySelection(cat.Channels(), kT0, kT0 + 60);
    const std::string where = "127.0.0.1:" + std::to_string(port);
    LoadProgress running;
    ASSERT_TRUE(Eventually([&] {
        // The snapshot that ends the wait is kept, so the checks below look at one state. A
        // finished load ends the wait too, which gives the message below rather than a long
        // timeout.
        running = model.GetLoadProgress();
        return running.finished || running.failedAttempts >= 2;
    }));
    ASSERT_FALSE(running.finished) << "no failed attempt was reported while the load ran";
    // rfind from position 0 tests for a prefix; the number after it is left open, since more
    // attempts may have failed by the time of the look.
    EXPECT_EQ(running.attempt.rfind(
                  "connection refused by " + where + ", retrying in 20 ms, attempt ", 0),
              0u)
        << running.attempt;

    ASSERT_TRUE(model.WaitForLoad(10s));
    EXPECT_EQ(model.GetLastLoadEnd(), LoadEnd::Stalled);
    const LoadProgress last = model.GetLoadProgress();
    EXPECT_GE(last.failedAttempts, running.failedAttempts);
    EXPECT_EQ(model.TakeLoadFailure(), "No data from " + where + ": connection refused by " +
                                           where + " (" + std::to_string(last.failedAttempts) +
                                           " attempts).");
    EXPECT_EQ(model.TakeLoadFailure(), ""); // told once
}

// A server that comes up while the load is trying: the complaint goes once data arrives, and a
// load that completes has nothing to tell.
TEST_F(LoadCycle, ServerThatComesUpLateClearsTheAttemptLine) {
    const int port = ClosedPort();
    UseServer(port);
    Tune([](LoadSettings &s) { s.retryDelayMs = 20; });
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    model.ApplySelection(cat.Channels(), kT0, kT0 + 60);
    // The server is started after the first reported failure, or the load might connect at once
    // and have no complaint to clear.
    ASSERT_TRUE(Eventually([&] { return !model.GetLoadProgress().attempt.empty(); }));

    KeptLog serverLog("server");
    HalodConfig config = Streams();
    config.port = port;
    config.log = &serverLog.log;
    HalodServer server(config);
    ASSERT_EQ(server.start(), port) << server.error();
    ASSERT_TRUE(model.WaitForLoad(20s));
    server.stop();
    EXPECT_EQ(model.GetLastLoadEnd(), LoadEnd::Complete);
    EXPECT_FALSE(model.Traces()[0]->m_segments.empty());
    const LoadProgress last = model.GetLoadProgress();
    EXPECT_EQ(last.attempt, "");
    EXPECT_EQ(last.failedAttempts, 0u);
    EXPECT_EQ(model.TakeLoadFailure(), "");
}

// After a lost connection the reconnection attempts are reported too, and a load that brought
// data has nothing to complain about when it ends.
TEST_F(LoadCycle, LostServerShowsTheReconnectionAttempts) {
    HalodConfig config = Streams();
    config.packetSamples = 100;
    config.packetDelayMs = 20;
    // Held by pointer so that it can be destroyed in the middle of the load; the port is kept
    // aside, as the message is checked after that.
    auto server = std::make_unique<LoadServer>(config);
    const int port = server->Port();
    UseServer(port);
    Tune([](LoadSettings &s) { s.retryDelayMs = 20; });
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    model.ApplySelection(cat.Channels(), kT0, kT0 + kSpan);
    ASSERT_TRUE(Eventually([&] { return model.GetLoadProgress().packets >= 3; }));
    EXPECT_EQ(model.GetLoadProgress().attempt, "");
    server.reset();
    const std::string refused = "connection refused by 127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(Eventually([&] { return model.GetLoadProgress().attempt.rfind(refused, 0) == 0; }))
        << model.GetLoadProgress().attempt;
    model.CancelLoad();
    ASSERT_TRUE(model.WaitForLoad(10s));
    EXPECT_EQ(model.GetLastLoadEnd(), LoadEnd::Cancelled);
    EXPECT_EQ(model.TakeLoadFailure(), "");
}

struct Unaskable {
    const char *name;
    const char *host;
    int port;
    std::string message; // "{}" stands for host:port
    uint32_t attempts;   // connection attempts reported
};

class ServerThatCannotBeAsked : public LoadCycle,
                                public ::testing::WithParamInterface<Unaskable> {};

// Nothing to retry: the load ends at once, with the reason.
TEST_P(ServerThatCannotBeAsked, EndsAtOnceSayingWhy) {
    const Unaskable c = GetParam();
    UseServer(c.port);
    Tune([&c](LoadSettings &s) {
        s.server = c.host;
        s.retryDelayMs = 20;
    });
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    const auto start = Clock::now();
    EXPECT_EQ(Select(cat, kT0, kT0 + 60), LoadEnd::NoConnection);
    EXPECT_LT(Clock::now() - start, 1s);
    std::string expected = c.message;
    // The host and port take the place of the first {}; a message without one would make replace
    // throw, as find returns npos.
    expected.replace(expected.find("{}"), 2, std::string(c.host) + ":" + std::to_string(c.port));
    EXPECT_EQ(model.TakeLoadFailure(), expected);
    EXPECT_EQ(model.GetLoadProgress().failedAttempts, c.attempts);
}

// A name under .invalid is reserved so as not to resolve. Its lookup counts as one failed attempt,
// while port 0 is turned down before an attempt is made, hence 1 and 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerThatCannotBeAsked,
    ::testing::Values(Unaskable{"NameDoesNotResolve", "no-such-host.invalid", VEX_DEFAULT_PORT,
                                "No data from {}: server name no-such-host.invalid does not "
                                "resolve.",
                                1},
                      Unaskable{"PortZero", "127.0.0.1", 0,
                                "No data from {}: port 0 is outside 1..65535.", 0}),
    [](const ::testing::TestParamInfo<Unaskable> &info) { return std::string(info.param.name); });

TEST_F(LoadCycle, ServerSendingOnlyHeartbeatsEndsAtTheStallLimit) {
    HalodConfig config = Streams();
    config.heartbeatsOnly = true;
    config.heartbeatSec = 0.05;
    LoadServer server(config);
    UseServer(server.Port());
    // About ten heartbeats come in the 500 ms. They keep the connection alive but don't count as
    // data, so the load stalls; a load of a closed time span has to end, unlike a live one.
    Tune([](LoadSettings &s) { s.stallLimit = 500ms; });
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    EXPECT_EQ(Select(cat, kT0, kT0 + 60), LoadEnd::Stalled);
    EXPECT_TRUE(model.Traces()[0]->m_segments.empty());
}

// A server that acknowledges the request and then, for up to 10 s on its first connection, sends
// 8-bit packets of the first stream asked for, each with new samples: packets the display drops.
class DroppedPacketServer {
public:
    DroppedPacketServer() {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        // Port 0, left by the zeroed address, lets the system pick a free one, which getsockname
        // reads back.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        EXPECT_EQ(bind(m_listen, reinterpret_cast<sockaddr *>(&addr), len), 0);
        EXPECT_EQ(listen(m_listen, 4), 0);
        getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        logioInit(
            &m_quiet, nullptr, [](const char *) {}, "peer");
        m_thread = std::thread([this] { Run(); });
    }
    ~DroppedPacketServer() {
        // The flag first, then the join: Run looks at it after a poll of at most 20 ms. The socket
        // is closed after the join because Run may still poll it until then.
        m_stop = true;
        m_thread.join();
        close(m_listen);
    }
    int Port() const { return m_port; }

private:
    static bool Send(WEFT_HANDLE *wh, uint32_t type, std::vector<uint8_t> payload) {
        WEFT_FRAME frame;
        frame.type = type;
        frame.len = uint32_t(payload.size());
        frame.payload = payload.data();
        return weftSendFrame(wh, &frame);
    }
    // Answers the handshake and echoes the request; the first entry's stream name.
    static bool Accept(WEFT_HANDLE *wh, VEX_STREAM_NAME *name) {
        uint8_t buf[256];
        WEFT_FRAME frame;
        if (!weftRecvFrame(wh, &frame, buf, sizeof buf))
            return false;
        std::vector<uint8_t> hs(16);
        weftPackU32(&hs[0], 1);
        weftPackU32(&hs[4], WEFT_HS_PID);
        weftPackU32(&hs[8], 4);
        weftPackU32(&hs[12], 4242);
        if (!Send(wh, WEFT_TYPE_HANDSHAKE, hs))
            return false;
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> echo;
        // The request is read to its closing null frame before the echo starts. Each payload is
        // copied, because the next receive writes into buf again.
        while (weftRecvFrame(wh, &frame, buf, sizeof buf) && frame.type != WEFT_TYPE_NULL)
            echo.emplace_back(frame.type,
                              std::vector<uint8_t>(frame.payload, frame.payload + frame.len));
        bool named = false;
        for (const auto &[type, payload] : echo) {
            if (!Send(wh, type, payload))
                return false;
            VEX_TWIND_REQ entry;
            // Only the first time window entry that unpacks gives the name. A request without one
            // makes Accept fail, and Run drops the connection.
            if (type == VEX_TYPE_REQ_TWIND && !named &&
                vexUnpackTwindReq(payload.data(), payload.size(), &entry)) {
                *name = entry.name;
                named = true;
            }
        }
        return named && weftSendEmptyMessage(wh, WEFT_TYPE_NULL);
    }
    void Run() {
        bool first = true;
        while (!m_stop) {
            pollfd pfd{m_listen, POLLIN, 0};
            if (poll(&pfd, 1, 20) <= 0)
                continue;
            int sd = accept(m_listen, nullptr, nullptr);
            WEFT_ATTR attr;
            // The destructor's flag also cancels the weft calls, so that a client that sends
            // nothing can't hold up the join.
            attr.cancel = &m_stop;
            WeftPtr wh(weftAdoptSocket(sd, &attr, &m_quiet, 0));
            VEX_STREAM_NAME name;
            if (!wh || !Accept(wh.get(), &name))
                continue;
            // Later connections get a time already reached: they skip the packets and go straight
            // to the closing alert, so a load that reconnects gets no further data from them.
            const auto until = Clock::now() + (first ? 10s : 0s);
            first = false;
            for (uint32_t i = 0; Clock::now() < until && !m_stop; ++i) {
                std::vector<uint8_t> p(VEX_TS_HEADER_LEN + 10, 0);
                // The pointer at moves on by what each call packed, and by 2 for bytes left zero.
                // Packet i holds ten samples 0.01 s apart: packet 3 runs from 0.30 to 0.39 s and
                // packet 4 starts at 0.40, so none repeats an earlier time and a drop can't come
                // from that.
                uint8_t *at = p.data() + vexPackStreamName(p.data(), &name);
                at += weftPackU16(at, 100);
                at += weftPackU16(at, 1);
                at += weftPackF64(at, kT0 + 0.1 * i);
                at += 2;
                weftPackF64(at, kT0 + 0.1 * i + 0.09);
                weftPackU32(p.data() + 52, 10);
                weftPackU32(p.data() + 56, 10);
                p[60] = VEX_COMPRESS_NONE;
                p[61] = VEX_DATA_INT8;
                if (!Send(wh.get(), VEX_TYPE_GENERIC_TS, p))
                    break;
                std::this_thread::sleep_for(2ms);
            }
            std::vector<uint8_t> done(4);
            weftPackU32(done.data(), WEFT_ALERT_DONE);
            Send(wh.get(), WEFT_TYPE_ALERT, done);
        }
    }

    LOGIO m_quiet;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST_F(LoadCycle, PacketsThatAreDroppedAreNoProgress) {
    DroppedPacketServer server;
    UseServer(server.Port());
    // If dropped packets put off the stall, the load would run for the 10 s of sending; ending
    // within 5 s with dropped above zero shows that they came and didn't count.
    Tune([](LoadSettings &s) { s.stallLimit = 300ms; });
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    const auto start = Clock::now();
    EXPECT_EQ(Select(cat, kT0, kT0 + 60), LoadEnd::Stalled);
    EXPECT_LT(Clock::now() - start, 5s) << "the server sends for 10 s";
    EXPECT_GT(model.GetLoadProgress().dropped, 0u);
    EXPECT_TRUE(model.Traces()[0]->m_segments.empty());
}

TEST_F(LoadCycle, SixteenBitPacketsAreStoredUndecodableOnesSkippedWithoutPause) {
    HalodConfig plain = Streams();
    plain.int16 = true;
    LoadServer server16(plain);
    UseServer(server16.Port());
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    ASSERT_EQ(Select(cat, kT0, kT0 + 120), LoadEnd::Complete);
    EXPECT_EQ(AllSamples(*model.Traces()[0]),
              server16.Expected("ABC", "BHZ", "00", kT0, kT0 + 120));

    // keocmp 16-bit packets can't be decoded: each is skipped while the connection stays up,
    // so no resume pause is taken.
    HalodConfig compressed = Streams();
    compressed.int16 = true;
    compressed.compress16 = true;
    compressed.packetSamples = 500;
    LoadServer serverC(compressed);
    UseServer(serverC.Port());
    // One resume pause of 5 s would break the limit of 4 s below, so the test fails if a bad
    // packet costs the connection.
    Tune([](LoadSettings &s) { s.resumeDelayMs = 5000; });
    auto start = Clock::now();
    ASSERT_EQ(Select(cat, kT0, kT0 + 120), LoadEnd::Complete);
    EXPECT_LT(Clock::now() - start, 4s);
}

TEST_F(LoadCycle, NewerLoadReplacesRunningOneAndKeepsItsFollowUp) {
    HalodConfig config = Streams();
    config.packetSamples = 100;
    // The first selection is 300 packets or about 6 s of sending, so it is still running when the
    // second view replaces it.
    config.packetDelayMs = 20;
    LoadServer server(config);
    UseServer(server.Port());
    TestCatalogue cat;
    cat.Add("ABC", "BHZ", "00", 100.0, true);
    model.ApplySelection(cat.Channels(), kT0, kT0 + 300);
    ASSERT_TRUE(Eventually([&] { return model.GetLoadProgress().packets >= 1; }));
    model.Fit(); // waits for the data instead of fitting empty traces

    // A preview click: no widening, only a redraw of its own.
    model.MoveViewWindow(kT0 + 400, kT0 + 401, false, kAfterRedraw);
    ASSERT_TRUE(model.WaitForLoad(30s));
    EXPECT_EQ(model.GetLastLoadEnd(), LoadEnd::Complete);
    // Seconds 400 to 401 lie outside the first view, so an exact match also shows that the samples
    // of the replaced load are gone.
    EXPECT_EQ(AllSamples(*model.Traces()[0]),
              server.Expected("ABC", "BHZ", "00", kT0 + 400, kT0 + 401));
    // The selection's extent and notification still happen, for the data now loaded.
    EXPECT_NEAR(model.Extent().begin, kT0 + 399, 1e-6);
    // One busy and idle pair spans both loads: the replaced load gives no idle or redraw of its
    // own.
    EXPECT_EQ(calls, (std::vector<std::string>{"busy", "idle", "redraw", "10000"}));
}

} // namespace
