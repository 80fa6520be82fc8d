#include "display/load_storage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr size_t kBlockSamples = (size_t(2) << 20) / sizeof(int32_t);
constexpr double kT0 = 1700006400.0;

TEST(ExpectedSamples, CountsBothEndsOfTheWindowAtTheCatalogueRate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double rate, begin, end;
        size_t expected;
    } cases[] = {
        {100.0, kT0, kT0 + 86400.0 - 0.01, 8640000}, // a day, as the view window ends it
        {100.0, kT0, kT0 + 60.0, 6001},
        {20.0, kT0 + 0.3, kT0 + 0.349, 1}, // less than a sample interval
        {1.0, kT0, kT0, 1},
        {0.1, kT0, kT0 + 3600.0, 361},
        {1e6, kT0, kT0 + 3.2e7, kMaxExpectedSamples}, // a year at 1 MHz: capped
        {0.0, kT0, kT0 + 60.0, 0},                    // a rate the catalogue did not give
        {-100.0, kT0, kT0 + 60.0, 0},
        {nan, kT0, kT0 + 60.0, 0},
        {inf, kT0, kT0 + 60.0, 0},
        {100.0, kT0 + 60.0, kT0, 0}, // an empty window
        {100.0, nan, kT0, 0},
        {100.0, kT0, inf, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExpectedSamples(c.rate, c.begin, c.end), c.expected)
            << c.rate << " sps over " << c.end - c.begin << " s";
}

TEST(ReserveForWindow, ReservesTheWindowAndItsEdgePacketsInOneFreshBlock) {
    SampleArena arena;
    const size_t expected = ExpectedSamples(100.0, kT0, kT0 + 86400.0 - 0.01);
    SampleSpan fresh = ReserveForWindow(arena, 100.0, kT0, kT0 + 86400.0 - 0.01);
    ASSERT_NE(fresh.begin, nullptr);
    EXPECT_EQ(fresh.count, expected); // what the prefault is to fault in: the expected samples
    EXPECT_EQ(arena.BlockCount(), 1u);
    // Every expected sample plus a packet of one-byte samples beyond each end fits.
    EXPECT_GE(arena.Room(), expected + 2 * 32768);
    EXPECT_LT(arena.Room(), expected + 2 * 32768 + kBlockSamples);
    EXPECT_EQ(arena.Allocate(1), fresh.begin);
}

TEST(ReserveForWindow, AReloadFillsTheKeptBlocksAndReservesOnlyTheRest) {
    SampleArena arena;
    ASSERT_NE(ReserveForWindow(arena, 100.0, kT0, kT0 + 3600.0).begin, nullptr);
    for (int i = 0; i < 100; ++i) // the hour arrives
        ASSERT_NE(arena.Allocate(3601), nullptr);
    arena.Reset();
    // The same hour again, and a shorter window: nothing fresh.
    EXPECT_EQ(ReserveForWindow(arena, 100.0, kT0, kT0 + 3600.0).begin, nullptr);
    EXPECT_EQ(ReserveForWindow(arena, 100.0, kT0, kT0 + 600.0).begin, nullptr);
    EXPECT_EQ(arena.BlockCount(), 1u);
    // Three hours: the fresh part is what the kept block cannot hold.
    const size_t room = arena.Room();
    SampleSpan fresh = ReserveForWindow(arena, 100.0, kT0, kT0 + 3 * 3600.0);
    ASSERT_NE(fresh.begin, nullptr);
    EXPECT_EQ(fresh.count, ExpectedSamples(100.0, kT0, kT0 + 3 * 3600.0) - room);
    EXPECT_EQ(arena.BlockCount(), 2u);
}

TEST(ReserveForWindow, NoRateNoReservation) {
    SampleArena arena;
    EXPECT_EQ(ReserveForWindow(arena, 0.0, kT0, kT0 + 3600.0).begin, nullptr);
    EXPECT_EQ(arena.BlockCount(), 0u);
    SampleArena limited(SampleArena::kDefaultBlockBytes, size_t(2) << 20);
    EXPECT_EQ(ReserveForWindow(limited, 100.0, kT0, kT0 + 86400.0).begin, nullptr);
    EXPECT_EQ(limited.MappedBytes(), 0u);
}

} // namespace
