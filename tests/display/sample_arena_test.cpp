/*
 * Exercises an arena that hands out runs of 32-bit samples from large blocks and takes them all
 * back at once with Reset. After a Reset the same addresses are handed out again, so pointers
 * obtained before it must no longer be used. The tests watch addresses, block counts and mapped
 * bytes to pin down when memory is added, kept, refused or given back.
 */
#include "display/sample_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// 2 MiB, which holds 524288 samples of four bytes.
constexpr size_t kBlock = size_t(2) << 20;
constexpr size_t kBlockSamples = kBlock / sizeof(int32_t);

TEST(SampleArena, RunsAreDisjointAndWritable) {
    SampleArena arena(kBlock);
    std::vector<std::pair<int32_t *, size_t>> runs;
    for (size_t i = 0; i < 100; ++i) {
        // Run lengths grow from 1000 to 10603 and add up to 580150 samples, more than one block
        // holds, so the runs also continue into a second block.
        size_t count = 1000 + i * 97;
        int32_t *run = arena.Allocate(count);
        ASSERT_NE(run, nullptr);
        for (size_t k = 0; k < count; ++k)
            run[k] = int32_t(i);
        runs.push_back({run, count});
    }
    // All runs are filled before the first is read, so a later run reaching over either end of an
    // earlier one shows here.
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
        EXPECT_EQ(fill(), first);
        EXPECT_EQ(arena.BlockCount(), 3u);
    }
}

TEST(SampleArena, ResetReturnsBlocksTheLastLoadDidNotNeed) {
    SampleArena arena(kBlock);
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(arena.Allocate(kBlockSamples / 2), nullptr);
    EXPECT_EQ(arena.BlockCount(), 5u);
    arena.Reset();
    ASSERT_NE(arena.Allocate(kBlockSamples / 2), nullptr); // a much smaller window
    arena.Reset();
    // What a Reset keeps follows from the use since the Reset before it: five blocks were mapped,
    // but the last load needed half of one.
    EXPECT_EQ(arena.BlockCount(), 1u);
    arena.Reset(); // an empty load keeps one block for the next
    EXPECT_EQ(arena.BlockCount(), 1u);
}

TEST(SampleArena, OversizedRunGetsItsOwnBlock) {
    SampleArena arena(kBlock);
    int32_t *small = arena.Allocate(10);
    int32_t *big = arena.Allocate(kBlockSamples * 3 + 1);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(big, nullptr);
    big[kBlockSamples * 3] = 42;
    EXPECT_EQ(big[kBlockSamples * 3], 42);
    // Three blocks and one sample round up to four blocks, beside the one block that serves the
    // small run.
    EXPECT_EQ(arena.MappedBytes(), kBlock + 4 * kBlock);
}

TEST(SampleArena, LimitRefusesNewBlocksButKeepsServingTheCurrentOne) {
    SampleArena arena(kBlock, kBlock);
    ASSERT_NE(arena.Allocate(kBlockSamples - 10), nullptr);
    // These 10 samples fill the only block the limit allows to its last sample; one more would
    // need a second block.
    EXPECT_NE(arena.Allocate(10), nullptr);
    EXPECT_EQ(arena.Allocate(1), nullptr);
    // The byte count of this run does not fit in size_t, so it has to be refused and not wrap to a
    // small size.
    EXPECT_EQ(arena.Allocate(SIZE_MAX / 2), nullptr);
    arena.Reset();
    EXPECT_NE(arena.Allocate(kBlockSamples), nullptr);
}

TEST(SampleArena, BlocksAreHugePageAligned) {
    SampleArena arena(kBlock);
    int32_t *run = arena.Allocate(1);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(run) % kBlock, 0u);
}

} // namespace
