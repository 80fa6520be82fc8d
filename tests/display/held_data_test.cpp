// The samples the trace model holds between loads: views inside them fetch nothing, views
// reaching past them fetch only what they add, and however the pieces fall every sample of the
// span held is there exactly once; the byte limit lets go of the far end first.
#include "display/trace_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "load_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr double kT0 = 1700000000.0; // the synthetic streams start here
constexpr double kSpan = 600.0;

HalodConfig Streams() {
    HalodConfig config;
    config.synthetic = {Synthetic("ABC", "BHZ", "00", 100.0, kT0, kT0 + kSpan),
                        Synthetic("ABC", "LHZ", "00", 1.0, kT0, kT0 + kSpan),
                        Synthetic("DEF", "HHZ", "", 20.0, kT0, kT0 + kSpan),
                        Synthetic("DEF", "SHZ", "", 40.0, kT0, kT0 + kSpan)};
    return config;
}

class HeldData : public ::testing::Test {
protected:
    HeldData() {
        LoadSettings settings = model.GetLoadSettings();
        settings.server = "127.0.0.1";
        settings.port = server.Port();
        settings.log = &clientLog.log;
        settings.resumeDelayMs = 10;
        settings.stallLimit = 20s;
        model.SetLoadSettings(settings);
        model.m_onRedraw = [this] { ++redraws; };
        cat.Add("ABC", "BHZ", "00", 100.0, true);
        cat.Add("ABC", "LHZ", "00", 1.0, true);
        cat.Add("DEF", "HHZ", "  ", 20.0, true);
        cat.Add("DEF", "SHZ", "  ", 40.0, true);
    }
    void Select(double begin, double end) {
        model.ApplySelection(cat.Channels(), begin, end);
        ASSERT_TRUE(model.WaitForLoad(30s));
        ASSERT_EQ(model.GetLastLoadEnd(), LoadEnd::Complete);
    }
    // Moves the view and waits for whatever it fetches.
    void MoveTo(double begin, double end) {
        model.MoveViewWindow(begin, end, true, kAfterRedraw);
        if (model.IsLoading()) {
            ASSERT_TRUE(model.WaitForLoad(30s));
            ASSERT_EQ(model.GetLastLoadEnd(), LoadEnd::Complete);
        }
    }
    // Every trace holds the server's samples from its first held on to its last, each once,
    // none missing, in time order, and they take in the span held (whole segments let go may leave
    // a trace holding a little beyond it).
    void ExpectHeldExactly() {
        const TimeWindow held = model.Held();
        ASSERT_LE(held.begin, held.end);
        for (const auto &trace : model.Traces()) {
            SCOPED_TRACE(trace->m_station + "." + trace->m_channel);
            double first = HUGE_VAL, last = -HUGE_VAL;
            for (const auto &segment : trace->m_segments) {
                first = std::min(first, segment->m_begin);
                last = std::max(last, segment->m_end);
            }
            const double interval = 1.0 / trace->m_sampleRate;
            EXPECT_LT(first, held.begin + interval);
            EXPECT_GT(last, held.end - interval);
            ExpectContiguous(*trace); // in time order, as drawing expects
            const std::string location = trace->m_location == "  " ? "" : trace->m_location;
            EXPECT_EQ(SamplesInTimeOrder(*trace),
                      server.Expected(trace->m_station.c_str(), trace->m_channel.c_str(),
                                      location.c_str(), std::min(first, held.begin),
                                      std::max(last, held.end)));
        }
    }
    uint64_t Requests() { return server.Server().accepted(); }

    LoadServer server{Streams()};
    KeptLog clientLog{"client"};
    TestCatalogue cat;
    CTraceModel model;
    int redraws = 0;
};

TEST_F(HeldData, ViewsInsideTheHeldSpanAreDrawnAtOnceWithoutARequest) {
    Select(kT0 + 100, kT0 + 300);
    const uint64_t before = Requests();
    redraws = 0;
    ASSERT_TRUE(model.ExpandHorizontal());
    EXPECT_FALSE(model.IsLoading());
    ASSERT_TRUE(model.ShiftLeft());
    EXPECT_FALSE(model.IsLoading());
    model.MoveViewWindow(kT0 + 250.5, kT0 + 300, false, kAfterRedraw);
    EXPECT_FALSE(model.IsLoading());
    model.MoveViewWindow(kT0 + 100, kT0 + 300, false, kAfterRedraw);
    EXPECT_FALSE(model.IsLoading());
    EXPECT_EQ(redraws, 4); // each ran its follow-up at once
    EXPECT_EQ(Requests(), before);
    EXPECT_EQ(model.Held(), (TimeWindow{kT0 + 100, kT0 + 300}));
    ExpectHeldExactly();
}

TEST_F(HeldData, APanUncoveringATenthFetchesOnlyThatTenth) {
    Select(kT0 + 100, kT0 + 300);
    const uint64_t before = Requests();
    MoveTo(kT0 + 120, kT0 + 320);
    EXPECT_EQ(Requests(), before + 1);
    // The request's samples are those of the 20 s uncovered and no more.
    uint64_t uncovered = 0;
    for (const auto &trace : model.Traces()) {
        const std::string location = trace->m_location == "  " ? "" : trace->m_location;
        auto count = [&](double end) {
            return server
                .Expected(trace->m_station.c_str(), trace->m_channel.c_str(), location.c_str(),
                          kT0 + 100, end)
                .size();
        };
        uncovered += count(kT0 + 320) - count(kT0 + 300);
    }
    EXPECT_EQ(model.GetLoadProgress().samples, uncovered);
    EXPECT_EQ(model.Held(), (TimeWindow{kT0 + 100, kT0 + 320}));
    ExpectHeldExactly();
}

// Pieces on either side, ends on sample times and between them, at four rates: the held samples
// stay exactly the server's, whatever order the pieces came in.
TEST_F(HeldData, EverySampleIsHeldOnceAcrossPartialFetches) {
    Select(kT0 + 200, kT0 + 300);
    const TimeWindow moves[] = {
        {kT0 + 180, kT0 + 280},         // before, on sample times
        {kT0 + 190.013, kT0 + 310.377}, // after, between samples of every rate
        {kT0 + 150.5, kT0 + 350.25},    // both sides at once
        {kT0 + 150.5, kT0 + 350.26},    // less than a sample of the fastest further
        {kT0 + 100, kT0 + 200},         // inside
        {kT0 + 20, kT0 + 120},          // before again, overlapping
    };
    for (const TimeWindow &move : moves) {
        SCOPED_TRACE(move.begin - kT0);
        MoveTo(move.begin, move.end);
        EXPECT_LE(model.Held().begin, move.begin);
        EXPECT_GE(model.Held().end, move.end);
        ExpectHeldExactly();
    }
    EXPECT_EQ(model.Held(), (TimeWindow{kT0 + 20, kT0 + 350.26}));
}

TEST_F(HeldData, AViewApartFromTheHeldSpanAndANewSelectionLoadAnew) {
    Select(kT0 + 100, kT0 + 200);
    MoveTo(kT0 + 150, kT0 + 250);
    MoveTo(kT0 + 400, kT0 + 500);
    EXPECT_EQ(model.Held(), (TimeWindow{kT0 + 400, kT0 + 500}));
    ExpectHeldExactly();

    MoveTo(kT0 + 350, kT0 + 450);
    const size_t blocks = model.Traces()[0]->Arena().BlockCount();
    Select(kT0 + 400, kT0 + 500); // the same channels: traces and their arenas stay
    EXPECT_EQ(model.Held(), (TimeWindow{kT0 + 400, kT0 + 500}));
    EXPECT_EQ(model.Traces()[0]->Arena().BlockCount(), blocks);
    ExpectHeldExactly();
}

TEST_F(HeldData, APieceThatDoesNotCompleteLeavesNothingHeld) {
    Select(kT0 + 100, kT0 + 200);
    model.MoveViewWindow(kT0 + 150, kT0 + 250, false, kAfterRedraw);
    model.CancelLoad();
    ASSERT_TRUE(model.WaitForLoad(30s));
    if (model.GetLastLoadEnd() == LoadEnd::Complete)
        GTEST_SKIP() << "the piece completed before the cancel";
    EXPECT_EQ(model.Held(), TimeWindow{});
    // So the next view is loaded whole rather than pieced onto samples of unknown reach.
    MoveTo(kT0 + 160, kT0 + 260);
    EXPECT_EQ(model.Held(), (TimeWindow{kT0 + 160, kT0 + 260}));
    ExpectHeldExactly();
}

TEST_F(HeldData, PastTheByteLimitTheFarEndIsLetGoFirst) {
    Select(kT0 + 200, kT0 + 300);
    const uint64_t view = model.HeldBytes();
    LoadSettings settings = model.GetLoadSettings();
    settings.heldBytesLimit = view * 3; // room for about three views
    model.SetLoadSettings(settings);
    for (double begin = kT0 + 250; begin <= kT0 + 450; begin += 50)
        MoveTo(begin, begin + 100);
    // The view went forward: its end of the span stays, its begin shrank.
    EXPECT_LE(model.HeldBytes(), settings.heldBytesLimit);
    EXPECT_EQ(model.Held().end, kT0 + 550);
    EXPECT_GT(model.Held().begin, kT0 + 200);
    EXPECT_LE(model.Held().begin, kT0 + 450);
    ExpectHeldExactly();

    // What was let go is fetched again, once.
    MoveTo(kT0 + 200, kT0 + 300);
    EXPECT_LE(model.Held().begin, kT0 + 200);
    ExpectHeldExactly();

    // A limit below the view keeps the view.
    settings.heldBytesLimit = 1;
    model.SetLoadSettings(settings);
    MoveTo(kT0 + 190, kT0 + 290);
    EXPECT_LE(model.Held().begin, kT0 + 190);
    EXPECT_GE(model.Held().end, kT0 + 290);
    ExpectHeldExactly();
}

TEST(HeldBytesLimit, IsAQuarterOfTheMemoryAtMostFourGibibytes) {
    const uint64_t limit = DefaultHeldBytesLimit();
    EXPECT_GT(limit, 0u);
    EXPECT_LE(limit, uint64_t(4) << 30);
}

} // namespace
