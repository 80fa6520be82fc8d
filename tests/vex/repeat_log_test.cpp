/*
 * Drives VexRepeatLog through a captured log to pin down how repeats are thinned out: a new kind
 * is written at once, later ones are counted, and the count is written when the period has passed,
 * on a flush or on destruction. The fixture passes times relative to one start, so no test has to
 * sleep.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "support.h"

using namespace vextest;
using Clock = VexRepeatLog::Clock;
using std::chrono::seconds;

namespace {

struct RepeatLogTest : testing::Test {
    LogCapture log{7};
    // Declared after the log because its destructor still writes there; optional so that a test
    // can destroy it early.
    std::optional<VexRepeatLog> repeats{std::in_place};
    Clock::time_point t0 = Clock::now();

    void note(const std::string &what, Clock::duration at, const std::string &detail = "") {
        repeats->note(log.log(), 6, "who", "peer", what, detail, t0 + at);
    }
};

TEST_F(RepeatLogTest, FirstInFullThenCountedUntilThePeriodHasPassed) {
    note("A", seconds(0), " (first details)");
    note("A", seconds(1), " (second details)");
    note("A", seconds(9));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"who: peer: A (first details)"}));
    // The count is three: the notes at 1 s and 9 s and this one, exactly on the period.
    note("A", VexRepeatLog::kPeriod);
    note("A", VexRepeatLog::kPeriod + seconds(1));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"who: peer: A (first details)", "who: peer: A (3 more)"}));
    repeats.reset(); // closing the connection reports what is left
    EXPECT_EQ(log.lines().back(), "who: peer: A (1 more)");
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST_F(RepeatLogTest, InterleavedKindsAreCountedApartAndFlushedTogether) {
    for (int i = 0; i < 100; ++i)
        note(i % 2 ? "B" : "A", seconds(0));
    EXPECT_EQ(log.lines().size(), 2u);
    repeats->flush(t0);
    repeats->flush(t0); // nothing new: nothing written
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"who: peer: A", "who: peer: B", "who: peer: A (49 more)",
                                        "who: peer: B (49 more)"}));
    note("A", seconds(1));
    repeats->flush(t0 + seconds(1));
    EXPECT_EQ(log.lines().back(), "who: peer: A (1 more)") << "a kind seen before stays counted";
}

TEST_F(RepeatLogTest, KindsBeyondTheLimitAreCountedTogether) {
    for (size_t i = 0; i < VexRepeatLog::kMaxKinds + 50; ++i)
        note("kind " + std::to_string(i), seconds(0));
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), VexRepeatLog::kMaxKinds);
    // The last slot is shared: kMaxKinds - 1 kinds are written by name and the other 51 fall into
    // kOthers, one written and 50 counted.
    EXPECT_EQ(lines.back(), std::string("who: peer: ") + VexRepeatLog::kOthers);
    repeats->flush(t0);
    EXPECT_EQ(log.lines().back(),
              std::string("who: peer: ") + VexRepeatLog::kOthers + " (50 more)");
}

} // namespace
