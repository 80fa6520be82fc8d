#include "filters/filter_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> Wave(size_t n, double a, double b) {
    std::vector<float> in(n);
    for (size_t i = 0; i < n; ++i)
        in[i] = static_cast<float>(static_cast<int>(900.0 * std::sin(a * double(i)) +
                                                    250.0 * std::sin(b * double(i)) + 40.0));
    return in;
}

// What a fresh design of row index for interval T makes of in, run in one block.
std::vector<float> RunAlone(int index, double T, const std::vector<float> &in) {
    CFilter reference;
    reference.Select(T, index);
    std::vector<float> out(in.size());
    filterInitState(reference.Handle(), in.data());
    filterApply(reference.Handle(), static_cast<int>(in.size()), in.data(), 1, out.data());
    return out;
}

// Two filters fed in turn, in uneven runs, keep apart: each gives, bit for bit, what its design
// gives alone. Every row of the table is run against another row at another interval.
TEST(FilterState, InterleavedFiltersEachMatchTheirDesignAlone) {
    const std::vector<float> inA = Wave(700, 0.07, 1.1);
    const std::vector<float> inB = Wave(500, 0.02, 0.6);
    for (int row = 0; row < kFilterCount; ++row) {
        const int other = (row + 5) % kFilterCount;
        CFilter a, b;
        a.Select(0.01, row);
        b.Select(0.025, other);
        ASSERT_NE(a.Handle(), nullptr) << row;
        ASSERT_NE(b.Handle(), nullptr) << other;
        std::vector<float> gotA(inA), gotB(inB);
        a.Start(&gotA[0]);
        b.Start(&gotB[0]);
        size_t ia = 0, ib = 0;
        for (size_t run = 1; ia < gotA.size() || ib < gotB.size(); ++run) {
            for (size_t k = 0; k < run % 7 && ia < gotA.size(); ++k)
                a.Sample(&gotA[ia++]);
            for (size_t k = 0; k < run % 4 && ib < gotB.size(); ++k)
                b.Sample(&gotB[ib++]);
        }
        EXPECT_EQ(gotA, RunAlone(row, 0.01, inA)) << row;
        EXPECT_EQ(gotB, RunAlone(other, 0.025, inB)) << other;
    }
}

// The process-wide filter is a filter of its own: selecting it leaves every other alone.
TEST(FilterState, CurrentFilterIsSeparateFromOtherFilters) {
    const std::vector<float> in = Wave(300, 0.05, 1.3);
    CFilter own;
    own.Select(0.02, 8);
    std::vector<float> got(in);
    own.Start(&got[0]);
    for (size_t i = 0; i < got.size(); ++i) {
        filterSelect(0.01, static_cast<int>(i % kFilterCount));
        float x = 1.0f;
        filterStart(&x);
        filterSample(&x);
        own.Sample(&got[i]);
    }
    filterRelease();
    EXPECT_EQ(got, RunAlone(8, 0.02, in));
    EXPECT_NE(own.Handle(), nullptr);
    own.Release();
    EXPECT_EQ(own.Handle(), nullptr);
}

} // namespace
