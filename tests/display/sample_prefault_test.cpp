/*
 * Checks a background thread that faults in the pages of reserved sample spans ahead of the code
 * that writes them. Spans are registered with Add, whose index the writer later passes to Reached
 * to say how far it has filled; Start launches the thread and Stop ends it. The lead given to the
 * constructor limits how many bytes are faulted in beyond the writers. Results are read from
 * PopulatedBytes and, independently, from the kernel's own record of resident pages.
 */
#include "display/sample_prefault.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr size_t kMiB = size_t(1) << 20;
constexpr size_t kMiBSamples = kMiB / sizeof(int32_t);

// Bytes of [begin, begin + count samples) the kernel has pages for: what the prefault faulted in,
// since the tests touch only what they say.
size_t ResidentBytes(const int32_t *begin, size_t count) {
    // mincore wants a start on a page boundary and fills one byte per page, so the length is
    // rounded up to whole pages.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((count * sizeof(int32_t) + page - 1) / page);
    // A failed query gives SIZE_MAX, which matches none of the sizes the tests expect.
    if (mincore(const_cast<int32_t *>(begin), count * sizeof(int32_t), pages.data()) != 0)
        return SIZE_MAX;
    size_t resident = 0;
    // Only the lowest bit of each byte says whether the page is resident; the others are reserved.
    for (unsigned char p : pages)
        resident += (p & 1) ? page : 0;
    return resident;
}

// Polls until pred holds or the limit has passed. The condition is tested before the clock, so it
// is evaluated at least once and again after each sleep.
template <class Pred> bool Within(std::chrono::milliseconds limit, Pred pred) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class Prefault : public ::testing::Test {
protected:
    void SetUp() override {
        // Kernels before 5.14 refuse to populate: the prefault then does nothing, by design.
        void *probe =
            mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(probe, MAP_FAILED);
        // Tries the request on one small mapping, and the tests are skipped where it fails, since
        // they would wait for pages that never come.
        const bool populates = madvise(probe, 4096, 23 /* MADV_POPULATE_WRITE */) == 0;
        munmap(probe, 4096);
        if (!populates)
            GTEST_SKIP() << "the kernel cannot populate pages on request";
    }
    // A fresh span of count samples, untouched, in an arena of its own.
    SampleSpan Fresh(size_t count) {
        SampleSpan span = arenas.emplace_back().Reserve(count);
        EXPECT_NE(span.begin, nullptr);
        // Reserve rounds up to whole blocks; the count is cut back to what was asked for, so the
        // byte totals in the tests are exact.
        span.count = count;
        return span;
    }
    // The arenas own the memory behind the spans and live as long as the fixture, so they outlast
    // a prefault declared in a test body. A deque does not move its elements when it grows at the
    // end.
    std::deque<SampleArena> arenas;
};

TEST_F(Prefault, FaultsInTheSpanAheadOfAWriterWithoutChangingWhatItWrites) {
    SampleSpan span = Fresh(32 * kMiBSamples);
    SamplePrefault prefault(4 * kMiB);
    const size_t index = prefault.Add(span);
    ASSERT_TRUE(prefault.Start());
    // The writer files runs the size of packets, as the load cycle does, racing the prefault.
    for (size_t at = 0; at < span.count;) {
        const size_t n = std::min<size_t>(span.count - at, 7000 + at % 9000);
        // The value depends on the position, so a page cleared or replaced after the writer filled
        // it would show in the check at the end.
        for (size_t k = 0; k < n; ++k)
            span.begin[at + k] = int32_t(at + k) ^ 0x5a5a;
        at += n;
        // The address passed is one past the last sample written.
        prefault.Reached(index, span.begin + at);
    }
    prefault.Stop();
    for (size_t k = 0; k < span.count; ++k)
        ASSERT_EQ(span.begin[k], int32_t(k) ^ 0x5a5a) << k;
}

TEST_F(Prefault, SkipsWhatTheWriterHasFilledAndFaultsInTheRest) {
    SampleSpan span = Fresh(8 * kMiBSamples);
    for (size_t k = 0; k < 3 * kMiBSamples; ++k)
        span.begin[k] = -int32_t(k);
    SamplePrefault prefault;
    const size_t index = prefault.Add(span);
    // Progress reported before Start counts too: of the 8 MiB only the last 5 are left to fault
    // in.
    prefault.Reached(index, span.begin + 3 * kMiBSamples);
    ASSERT_TRUE(prefault.Start());
    ASSERT_TRUE(Within(5s, [&] { return prefault.PopulatedBytes() == 5 * kMiB; }));
    prefault.Stop();
    EXPECT_EQ(ResidentBytes(span.begin, span.count), 8 * kMiB);
    for (size_t k = 0; k < 3 * kMiBSamples; ++k)
        ASSERT_EQ(span.begin[k], -int32_t(k));
    // One sample in every 4096 bytes; pages that were populated but not written read as zero.
    for (size_t k = 3 * kMiBSamples; k < span.count; k += 1024)
        ASSERT_EQ(span.begin[k], 0);
}

TEST_F(Prefault, TheLeadBoundsWhatIsFaultedInBeyondTheWriters) {
    SampleSpan a = Fresh(16 * kMiBSamples), b = Fresh(16 * kMiBSamples);
    SamplePrefault prefault(3 * kMiB);
    const size_t first = prefault.Add(a);
    prefault.Add(b);
    auto resident = [&] {
        // The spans are added together because the lead is shared by all of them, not granted to
        // each.
        return ResidentBytes(a.begin, a.count) + ResidentBytes(b.begin, b.count);
    };
    ASSERT_TRUE(prefault.Start());
    ASSERT_TRUE(Within(5s, [&] { return prefault.PopulatedBytes() == 3 * kMiB; }));
    // Leaves the thread time to run past its lead, which the checks that follow would then catch.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(prefault.PopulatedBytes(), 3 * kMiB);
    EXPECT_EQ(resident(), 3 * kMiB);
    // A writer moving on frees its part of the lead; an address outside the span is ignored.
    for (size_t k = 0; k < 2 * kMiBSamples; ++k)
        a.begin[k] = 1;
    prefault.Reached(first, a.begin + 2 * kMiBSamples);
    prefault.Reached(first, b.begin + b.count);
    // 2 MiB written plus the lead of 3 MiB beyond the writer makes 5.
    ASSERT_TRUE(Within(5s, [&] { return resident() == 5 * kMiB; }));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(resident(), 5 * kMiB);
    prefault.Stop();
}

TEST_F(Prefault, StopEndsItPromptlyPartWay) {
    // 1 GiB is meant to keep the thread busy long enough for Stop to arrive part way.
    SampleSpan span = Fresh(1024 * kMiBSamples);
    SamplePrefault prefault(SIZE_MAX);
    prefault.Add(span);
    ASSERT_TRUE(prefault.Start());
    ASSERT_TRUE(Within(5s, [&] { return prefault.PopulatedBytes() > 0; }));
    const auto asked = std::chrono::steady_clock::now();
    prefault.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
    const size_t populated = prefault.PopulatedBytes();
    EXPECT_LT(populated, 1024 * kMiB);
    // After Stop the count and the kernel agree, so no page was populated without being counted.
    EXPECT_EQ(ResidentBytes(span.begin, span.count), populated);
    prefault.Stop(); // a second time does nothing
}

TEST_F(Prefault, NothingToFaultInStartsNoThread) {
    SamplePrefault prefault;
    prefault.Add({});
    prefault.Add({nullptr, 1000});
    EXPECT_FALSE(prefault.Start());
    EXPECT_EQ(prefault.PopulatedBytes(), 0u);
    // With a lead of zero nothing may be faulted in ahead of the writer, so even a good span gives
    // the thread no work.
    SamplePrefault noLead(0);
    noLead.Add(Fresh(kMiBSamples));
    EXPECT_FALSE(noLead.Start());
}

} // namespace
