/*
 * Checks the one filter that filterSelect, filterSelectRow, filterStart, filterSample and
 * filterRelease share without passing a handle. Selecting designs a filter and makes it current,
 * starting sets its state from a first sample, and each later call filters one sample in place.
 * The tests pin down when a selection replaces the current filter, keeps it or leaves none, and
 * compare the result with a filter designed and run directly.
 */
#include "filters/filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The current filter outlives a test, so it is released here even when an ASSERT ends the test
// early; the next test can then start with none.
class CurrentFilter : public testing::Test {
protected:
    void TearDown() override { filterRelease(); }
};

TEST_F(CurrentFilter, SelectReplacesAndReleaseClears) {
    EXPECT_EQ(filterCurrent(), nullptr);
    EXPECT_EQ(filterSelect(0.025, 3), 1);
    ASSERT_NE(filterCurrent(), nullptr);
    // Row 3 is a fifth-order low-pass: one first-order and two second-order sections. Row 6 adds a
    // high-pass of the same order, which makes 6.
    EXPECT_EQ(filterCurrent()->design->n, 3);
    EXPECT_EQ(filterSelect(0.025, 6), 1);
    ASSERT_NE(filterCurrent(), nullptr);
    EXPECT_EQ(filterCurrent()->design->n, 6);
    filterRelease();
    EXPECT_EQ(filterCurrent(), nullptr);
    filterRelease();
    EXPECT_EQ(filterCurrent(), nullptr);
}

TEST_F(CurrentFilter, DisabledRowOrUnknownIndexKeepsTheCurrentFilter) {
    filterSelect(0.01, 2);
    FILTER_HANDLE *before = filterCurrent();
    ASSERT_NE(before, nullptr);
    // Only the value 1 enables a row; other nonzero values count as disabled too.
    for (std::int32_t enabled : {0, 2, -1}) {
        FILTER_SPEC row = kFilterTable[7];
        row.enabled = enabled;
        EXPECT_EQ(filterSelectRow(row, 0.01), 1);
        EXPECT_EQ(filterCurrent(), before);
    }
    // Takes the indexes just outside both ends of the table, and one far beyond.
    for (int index : {-1, kFilterCount, 5520})
        EXPECT_EQ(filterSelect(0.01, index), 1);
    EXPECT_EQ(filterCurrent(), before);
}

TEST_F(CurrentFilter, IntervalIsDesignedAtSinglePrecision) {
    // One third has no exact binary form, so its float and double values differ and would give
    // different coefficients.
    const double T = 1.0 / 3.0;
    filterSelect(T, 4);
    ASSERT_NE(filterCurrent(), nullptr);
    FilterHandlePtr expected(filterDesign(0, 0, 2.0, 5, static_cast<float>(T)));
    ASSERT_NE(expected, nullptr);
    const FILTER_DESIGN &a = *filterCurrent()->design;
    const FILTER_DESIGN &b = *expected->design;
    ASSERT_EQ(a.n, b.n);
    for (int k = 0; k < a.n; ++k) {
        EXPECT_EQ(a.b0[k], b.b0[k]);
        EXPECT_EQ(a.a1[k], b.a1[k]);
        EXPECT_EQ(a.a2[k], b.a2[k]);
    }
}

// The order fields are floats rounded to the nearest whole number.
TEST_F(CurrentFilter, RowOrdersAreRounded) {
    FILTER_SPEC row = kFilterTable[6];
    row.lp_order = 3.6f;
    row.hp_order = 2.4f;
    filterSelectRow(row, 0.01);
    ASSERT_NE(filterCurrent(), nullptr);
    EXPECT_EQ(filterCurrent()->design->n, 2 + 1); // order 4: two sections, order 2: one
}

// When no filter could be designed the samples pass unchanged, so the trace is still drawn.
TEST_F(CurrentFilter, FailedDesignLeavesNoFilterAndSamplesPassUnchanged) {
    FILTER_SPEC row = kFilterTable[6];
    row.lp_order = 96.0f; // 5 + 96 > 100
    const std::vector<double> intervals = {0.01, 0.0, -0.01, NAN, INFINITY, 1e300};
    // Round 0 only confirms that 0.01 works, the next five try bad intervals, and the extra last
    // round tries the row with too many orders.
    for (size_t i = 0; i < intervals.size() + 1; ++i) {
        filterSelect(0.01, 1);
        ASSERT_NE(filterCurrent(), nullptr);
        if (i == intervals.size())
            filterSelectRow(row, 0.01);
        else if (i == 0)
            continue;
        else
            filterSelect(intervals[i], 6);
        EXPECT_EQ(filterCurrent(), nullptr) << i;
        float v = 123.0f;
        filterStart(&v);
        filterSample(&v);
        EXPECT_EQ(v, 123.0f);
    }
}

// The display's calling order: select, start on the first sample, filter each in place, release.
TEST_F(CurrentFilter, SampleBySampleMatchesTheDesignRunDirectly) {
    std::vector<float> in(400);
    for (size_t n = 0; n < in.size(); ++n)
        in[n] = static_cast<float>(
            static_cast<int>(800.0 * std::sin(0.05 * n) + 300.0 * std::sin(1.3 * n)));

    // The same corners and orders as row 8, with the interval already in single precision as the
    // selection would make it.
    FilterHandlePtr direct(filterDesign(1.0, 5, 5.0, 5, 0.02f));
    ASSERT_NE(direct, nullptr);
    std::vector<float> expected(in.size());
    filterInitState(direct.get(), in.data());
    filterApply(direct.get(), static_cast<int>(in.size()), in.data(), 1, expected.data());

    filterSelect(0.02, 8);
    std::vector<float> got(in);
    filterStart(&got[0]);
    for (float &v : got)
        filterSample(&v);
    filterRelease();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(filterCurrent(), nullptr);
}

} // namespace
