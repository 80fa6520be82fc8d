/*
 * Checks how an arena hands out runs of int32_t samples from large blocks and what becomes of
 * those blocks between loads. Allocate takes runs from the current block and goes on to another
 * when a run does not fit; Reserve maps ahead what the existing room lacks. Reset begins a new
 * load, serving the same memory again and giving back blocks that the load just ended did not use.
 * Pointers from before a Reset may therefore be handed out again or no longer be mapped. The tests
 * follow this through BlockCount, Room, MappedBytes and the addresses returned.
 */
#include "display/sample_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t kBlock = size_t(2) << 20;
// 2 MiB of four-byte samples is 524288 per block, the unit in which the counts below are worked
// out.
constexpr size_t kBlockSamples = kBlock / sizeof(int32_t);

TEST(SampleArena, RunsAreDisjointAndWritable) {
    SampleArena arena(kBlock);
    std::vector<std::pair<int32_t *, size_t>> runs;
    for (size_t i = 0; i < 100; ++i) {
        // The runs grow from 1000 to 10603 samples, 580150 in all, so they cannot all come from
        // one block.
        size_t count = 1000 + i * 97;
        int32_t *run = arena.Allocate(count);
        ASSERT_NE(run, nullptr);
        for (size_t k = 0; k < count; ++k)
            run[k] = int32_t(i);
        runs.push_back({run, count});
    }
    // Read back only after all runs are written. As the runs grow, a later one that overlapped an
    // earlier one would cover its first or last sample, so checking the two ends is enough.
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].first[0], int32_t(i));
        EXPECT_EQ(runs[i].first[runs[i].second - 1], int32_t(i));
    }
    EXPECT_EQ(arena.Allocate(0), nullptr);
}

TEST(SampleArena, ResetReusesTheSameBlocks) {
    SampleArena arena(kBlock);
    auto fill = [&] {
        std::vector<int32_t *> runs;
        for (int i = 0; i < 10; ++i) // 2.5 blocks
            runs.push_back(arena.Allocate(kBlockSamples / 4));
        return runs;
    };
    std::vector<int32_t *> first = fill();
    EXPECT_EQ(arena.BlockCount(), 3u);
    for (int cycle = 0; cycle < 3; ++cycle) {
        arena.Reset();
        // The addresses must match in order as well, so a reload of the same size touches the same
        // memory.
        EXPECT_EQ(fill(), first);
        EXPECT_EQ(arena.BlockCount(), 3u);
    }
}

TEST(SampleArena, ResetReturnsBlocksTheLastLoadDidNotNeed) {
    SampleArena arena(kBlock);
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(arena.Allocate(kBlockSamples / 2), nullptr);
    // Two half-block runs fill a block exactly, so ten runs take five.
    EXPECT_EQ(arena.BlockCount(), 5u);
    arena.Reset();
    ASSERT_NE(arena.Allocate(kBlockSamples / 2), nullptr); // a much smaller window
    // What is kept depends on the load just ended: it used one block, so the other four go back
    // here.
    arena.Reset();
    EXPECT_EQ(arena.BlockCount(), 1u);
    arena.Reset(); // an empty load keeps one block for the next
    EXPECT_EQ(arena.BlockCount(), 1u);
}

TEST(SampleArena, OversizedRunGetsItsOwnBlock) {
    SampleArena arena(kBlock);
    int32_t *small = arena.Allocate(10);
    // One sample more than three blocks is rounded up to four, which with the block of the small
    // run makes the five counted below.
    int32_t *big = arena.Allocate(kBlockSamples * 3 + 1);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(big, nullptr);
    big[kBlockSamples * 3] = 42;
    EXPECT_EQ(big[kBlockSamples * 3], 42);
    EXPECT_EQ(arena.MappedBytes(), kBlock + 4 * kBlock);
}

TEST(SampleArena, LimitRefusesNewBlocksButKeepsServingTheCurrentOne) {
    // The second argument limits the mapped bytes, here to a single block.
    SampleArena arena(kBlock, kBlock);
    ASSERT_NE(arena.Allocate(kBlockSamples - 10), nullptr);
    EXPECT_NE(arena.Allocate(10), nullptr);
    EXPECT_EQ(arena.Allocate(1), nullptr);
    // In bytes this count is more than size_t can hold, and it must still be refused rather than
    // wrap round to a size that fits.
    EXPECT_EQ(arena.Allocate(SIZE_MAX / 2), nullptr);
    arena.Reset();
    // The refusals above did no lasting harm: after Reset the whole block can be had again.
    EXPECT_NE(arena.Allocate(kBlockSamples), nullptr);
}

// Runs of sizes that do not divide the block, totalling count.
std::vector<size_t> RunSizes(size_t count) {
    std::vector<size_t> sizes;
    for (size_t i = 0; count > 0; ++i) {
        // Sizes run from 3000 to 32999 samples; the last one is cut to what remains, so the total
        // is exact.
        size_t n = std::min(count, 3000 + (i * 7919) % 30000);
        sizes.push_back(n);
        count -= n;
    }
    return sizes;
}

TEST(SampleArena, ReservedRoomTakesTheRunsWithoutANewBlock) {
    SampleArena arena(kBlock);
    const size_t count = 3 * kBlockSamples + 5;
    SampleSpan fresh = arena.Reserve(count);
    ASSERT_NE(fresh.begin, nullptr);
    // The reservation is one block four units long, not four blocks, so runs inside it meet no
    // block ends and none of its room is skipped.
    EXPECT_EQ(fresh.count, 4 * kBlockSamples); // rounded up to whole 2 MiB
    EXPECT_EQ(arena.BlockCount(), 1u);
    EXPECT_EQ(arena.Room(), fresh.count);
    for (size_t n : RunSizes(count)) {
        int32_t *run = arena.Allocate(n);
        ASSERT_NE(run, nullptr);
        EXPECT_GE(run, fresh.begin);
        EXPECT_LE(run + n, fresh.begin + fresh.count);
        run[0] = run[n - 1] = 7;
    }
    EXPECT_EQ(arena.BlockCount(), 1u);
    // Room falls by exactly the samples handed out, so nothing is lost between runs.
    EXPECT_EQ(arena.Room(), fresh.count - count);
    EXPECT_EQ(arena.Reserve(0).begin, nullptr);
}

TEST(SampleArena, ReserveMapsOnlyWhatTheKeptBlocksLack) {
    SampleArena arena(kBlock);
    for (int i = 0; i < 10; ++i) // 2.5 blocks in 3
        ASSERT_NE(arena.Allocate(kBlockSamples / 4), nullptr);
    arena.Reset();
    // A reload of the same window: the kept blocks hold it.
    SampleSpan none = arena.Reserve(3 * kBlockSamples);
    EXPECT_EQ(none.begin, nullptr);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(arena.BlockCount(), 3u);
    // A longer one: one block for the shortfall, filled after the kept ones.
    ASSERT_NE(arena.Allocate(kBlockSamples / 2), nullptr);
    SampleSpan fresh = arena.Reserve(4 * kBlockSamples);
    ASSERT_NE(fresh.begin, nullptr);
    // After the half-block run 2.5 blocks are free, and 4 are wanted.
    EXPECT_EQ(fresh.count, 2 * kBlockSamples); // 1.5 blocks short, rounded up
    EXPECT_EQ(arena.BlockCount(), 4u);
    EXPECT_EQ(arena.Room(), 4 * kBlockSamples + kBlockSamples / 2);
    // The kept blocks take runs first (whole-block runs skip the rest of block 0), then the new.
    int32_t *kept1 = arena.Allocate(kBlockSamples);
    int32_t *kept2 = arena.Allocate(kBlockSamples);
    EXPECT_TRUE(kept1 && kept2 && kept1 != fresh.begin && kept2 != fresh.begin);
    EXPECT_EQ(arena.Allocate(kBlockSamples), fresh.begin);
}

TEST(SampleArena, ReserveStaysWithinTheLimit) {
    SampleArena arena(kBlock, 2 * kBlock);
    // One sample over two blocks rounds up to three, which passes the limit; nothing is mapped,
    // not even the part that would fit.
    EXPECT_EQ(arena.Reserve(2 * kBlockSamples + 1).begin, nullptr);
    EXPECT_EQ(arena.MappedBytes(), 0u);
    EXPECT_EQ(arena.Reserve(SIZE_MAX).begin, nullptr);
    ASSERT_NE(arena.Reserve(2 * kBlockSamples).begin, nullptr);
    EXPECT_EQ(arena.MappedBytes(), 2 * kBlock);
    EXPECT_NE(arena.Allocate(2 * kBlockSamples), nullptr);
    EXPECT_EQ(arena.Allocate(1), nullptr);
}

TEST(SampleArena, AReservationTheLoadDidNotReachGoesBackAtReset) {
    SampleArena arena(kBlock);
    ASSERT_NE(arena.Allocate(10), nullptr);
    // The first block has room for all but 10 of its samples, so the request falls short and a
    // second block is mapped.
    ASSERT_NE(arena.Reserve(2 * kBlockSamples).begin, nullptr);
    EXPECT_EQ(arena.BlockCount(), 2u);
    arena.Reset();
    EXPECT_EQ(arena.BlockCount(), 1u);
}

TEST(SampleArena, BlocksAreHugePageAligned) {
    SampleArena arena(kBlock);
    int32_t *run = arena.Allocate(1);
    ASSERT_NE(run, nullptr);
    // The first run starts at the start of its block, so its address shows the alignment of the
    // block itself.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(run) % kBlock, 0u);
}

} // namespace
