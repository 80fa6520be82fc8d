#include "filters/filter_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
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

std::vector<uint32_t> Bits(const std::vector<float> &v) {
    std::vector<uint32_t> bits;
    for (float f : v)
        bits.push_back(std::bit_cast<uint32_t>(f));
    return bits;
}

// Blocks of any length give, bit for bit, what sample after sample gives, for the table's rows
// (whose layouts run written out), for designs of other layouts, across blocks and single
// samples in turn, and for inputs from silence to the ends of the sample range.
TEST(FilterState, BlocksGiveWhatSampleAfterSampleGives) {
    std::vector<float> in = Wave(3000, 0.031, 0.9);
    for (size_t i = 1000; i < 1100; ++i)
        in[i] = 0.0f;
    in[1500] = 2147483648.0f;
    in[1501] = -2147483648.0f;
    std::vector<FILTER_SPEC> rows(kFilterTable, kFilterTable + kFilterCount);
    rows.push_back({1, "4 LP", 0, {}, 0.0f, 0.0f, 2.0f, 4.0f});
    rows.push_back({1, "3-2 BP", 0, {}, 0.5f, 3.0f, 8.0f, 2.0f});
    rows.push_back({1, "none", 0, {}, 0.0f, 0.0f, 0.0f, 0.0f});
    for (double T : {0.01, 0.025, 1.0}) {
        for (const FILTER_SPEC &row : rows) {
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(T));
            CFilter single, blocks;
            single.SelectRow(row, T);
            blocks.SelectRow(row, T);
            ASSERT_NE(single.Handle(), nullptr);
            std::vector<float> one(in), many(in);
            single.Start(&one[0]);
            blocks.Start(&many[0]);
            for (float &x : one)
                single.Sample(&x);
            size_t i = 0;
            for (size_t run = 0; i < many.size(); ++run) {
                const size_t n = std::min(many.size() - i, size_t(run * 37 % 300));
                blocks.SampleBlock(&many[i], int(n));
                i += n;
                if (i < many.size() && run % 3 == 0)
                    blocks.Sample(&many[i++]);
            }
            EXPECT_EQ(Bits(many), Bits(one));
        }
    }
    CFilter empty;
    std::vector<float> same(in);
    empty.SampleBlock(same.data(), int(same.size()));
    EXPECT_EQ(Bits(same), Bits(in));
}

} // namespace
