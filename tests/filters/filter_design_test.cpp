#include "filters/filter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Kind = SectionKind;

// Takes the high-pass half first, as filterDesign does; T is the sample interval in seconds. The
// returned pointer owns the handle, so a test can leave early without a leak.
FilterHandlePtr design(double hpCorner, int hpOrder, double lpCorner, int lpOrder, double T) {
    return FilterHandlePtr(filterDesign(hpCorner, hpOrder, lpCorner, lpOrder, T));
}

FilterHandlePtr designRow(int index, double T) {
    const FILTER_SPEC &row = kFilterTable[index];
    // Adding 0.5 before the cast rounds the float order to the nearest whole number, where the
    // cast alone would cut 4.9 down to 4.
    return design(row.hp_corner, static_cast<int>(row.hp_order + 0.5), row.lp_corner,
                  static_cast<int>(row.lp_order + 0.5), T);
}

std::vector<Kind> kinds(const FILTER_DESIGN &d) {
    // Takes only the n sections in use, so comparing the result checks their number, kind and
    // order at once.
    return {d.kind, d.kind + d.n};
}

// Angle of a second-order section's poles from the negative real axis, from its analog terms.
double poleAngleDegrees(const FILTER_DESIGN &d, int k) {
    // With the denominator s² + c1·s + c0, the cosine of the angle is c1 / (2·√c0). For c0 = 1 and
    // c1 = 1.8478 that is 0.9239, or 22.5 degrees.
    return std::acos(d.c1[k] / (2.0 * std::sqrt(d.c0[k]))) * 180.0 / M_PI;
}

// Relative tolerance for six significant digits.
void expectSix(double actual, double expected) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-5) << "expected " << expected;
}

TEST(FilterTable, RowsInMenuOrder) {
    struct Row {
        const char *name;
        double duration;
        float hpCorner, hpOrder, lpCorner, lpOrder;
    };
    const Row rows[kFilterCount] = {
        {"0.02 LP", 350, 0, 0, 0.02f, 5},      {"0.1 LP", 120, 0, 0, 0.1f, 5},
        {"0.5 LP", 14, 0, 0, 0.5f, 5},         {"1.0 LP", 12, 0, 0, 1.0f, 5},
        {"2.0 LP", 3.5, 0, 0, 2.0f, 5},        {"5.0 LP", 2, 0, 0, 5.0f, 5},
        {"0.1-1.0 BP", 120, 0.1f, 5, 1.0f, 5}, {"1.0-2.0 BP", 12, 1.0f, 5, 2.0f, 5},
        {"1.0-5.0 BP", 12, 1.0f, 5, 5.0f, 5},  {"1.0-10.0 BP", 12, 1.0f, 5, 10.0f, 5},
        {"5.0-10.0 BP", 2, 5.0f, 5, 10.0f, 5},
    };
    for (int i = 0; i < kFilterCount; ++i) {
        SCOPED_TRACE(i);
        const FILTER_SPEC &entry = kFilterTable[i];
        EXPECT_EQ(entry.enabled, 1);
        EXPECT_STREQ(entry.name, rows[i].name);
        EXPECT_EQ(entry.duration, rows[i].duration);
        EXPECT_EQ(entry.hp_corner, rows[i].hpCorner);
        EXPECT_EQ(entry.hp_order, rows[i].hpOrder);
        EXPECT_EQ(entry.lp_corner, rows[i].lpCorner);
        EXPECT_EQ(entry.lp_order, rows[i].lpOrder);
        const std::uint8_t zero[8] = {};
        EXPECT_EQ(std::memcmp(entry.reserved, zero, sizeof zero), 0);
    }
    // This is 0.02f widened to double. The corner is held in single precision, and designs are
    // worked from this value and not from 0.02.
    EXPECT_EQ(static_cast<double>(kFilterTable[0].lp_corner), 0.0199999995529651641845703125);
}

// Row "1.0 LP" at 40 samples per second, against independently worked coefficients.
TEST(FilterDesign, WorkedExampleOneHertzLowPassAtFortyHertz) {
    auto h = designRow(3, 0.025);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->check, kFilterCheckWord);
    const FILTER_DESIGN &d = *h->design;
    ASSERT_EQ(kinds(d), (std::vector<Kind>{Kind::LowPass1, Kind::LowPass2, Kind::LowPass2}));
    EXPECT_EQ(d.gain, 1.0);

    // By hand: g = 2·tan(π·1·0.025) = 0.157403, so b0 = g / (2 + g) = 0.07296 and a1 = (2 - g) /
    // (2 + g) = 0.85408.
    expectSix(d.b0[0], 0.0729596);
    expectSix(d.b1[0], 0.0729596);
    EXPECT_EQ(d.b2[0], 0.0);
    expectSix(d.a1[0], 0.854081);
    EXPECT_EQ(d.a2[0], 0.0);

    expectSix(d.b0[1], 0.00546428);
    expectSix(d.b1[1], 0.0109286);
    expectSix(d.b2[1], 0.00546428);
    expectSix(d.a1[1], 1.75346);
    // Negative because the difference equation adds the feedback terms. At zero frequency the
    // section's gain is (b0 + b1 + b2) / (1 - a1 - a2), which comes to 1 here.
    expectSix(d.a2[1], -0.775319);

    expectSix(d.b0[2], 0.00587197);
    expectSix(d.b1[2], 0.0117439);
    expectSix(d.b2[2], 0.00587197);
    expectSix(d.a1[2], 1.88429);
    expectSix(d.a2[2], -0.907776);
}

// For an odd order n the angles are multiples of 180/n, such as 36 and 72 for 5. For an even order
// they are odd multiples of 90/n, such as 22.5 and 67.5 for 4. An odd order also has one real
// pole, which becomes the first-order section at the head of its half.
TEST(FilterDesign, SectionKindsAndPoleAnglesByOrder) {
    struct Case {
        int lpOrder, hpOrder;
        std::vector<Kind> kinds;
        std::vector<double> angles; // second-order sections, in cascade order
    };
    const Case cases[] = {
        {1, 0, {Kind::LowPass1}, {}},
        {4, 0, {Kind::LowPass2, Kind::LowPass2}, {22.5, 67.5}},
        {5, 0, {Kind::LowPass1, Kind::LowPass2, Kind::LowPass2}, {36, 72}},
        {0, 3, {Kind::HighPass1, Kind::HighPass2}, {60}},
        {0, 2, {Kind::HighPass2}, {45}},
        {5,
         5,
         {Kind::LowPass1, Kind::LowPass2, Kind::LowPass2, Kind::HighPass1, Kind::HighPass2,
          Kind::HighPass2},
         {36, 72, 36, 72}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "lp " << c.lpOrder << " hp " << c.hpOrder);
        auto h = design(0.5, c.hpOrder, 2.0, c.lpOrder, 0.01);
        ASSERT_NE(h, nullptr);
        const FILTER_DESIGN &d = *h->design;
        EXPECT_EQ(kinds(d), c.kinds);
        std::vector<double> angles;
        for (int k = 0; k < d.n; ++k) {
            // First-order sections are passed over: their only pole lies on the real axis, and the
            // angle formula doesn't fit their terms.
            if (d.kind[k] == Kind::LowPass2 || d.kind[k] == Kind::HighPass2)
                angles.push_back(poleAngleDegrees(d, k));
        }
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(angles.size(), c.angles.size());
        for (size_t i = 0; i < angles.size(); ++i)
            EXPECT_NEAR(angles[i], c.angles[i], 1e-4);
    }
}

// The pole angles take pi as the program always has, 3.141592, and the corners 2pi as 6.283184:
// every filtered trace stays what earlier prints show. The analog terms of each second-order
// section are exactly 2cos(angle) wc and wc^2, before and after the high-pass transformation.
TEST(FilterDesign, PoleAnglesAndCornersUseTheProgramsConstants) {
    const double pi = 3.141592;
    for (int order : {2, 4, 5, 8}) {
        for (bool highPass : {false, true}) {
            SCOPED_TRACE(testing::Message() << "order " << order << (highPass ? " hp" : " lp"));
            const double corner = 1.5;
            auto h = highPass ? design(corner, order, 0.0, 0, 0.01)
                              : design(0.0, 0, corner, order, 0.01);
            ASSERT_NE(h, nullptr);
            const FILTER_DESIGN &d = *h->design;
            const double wc = 6.283184 * corner;
            int pair = order % 2 == 1 ? 1 : 0;
            for (int k = 0; k < d.n; ++k) {
                if (d.kind[k] != Kind::LowPass2 && d.kind[k] != Kind::HighPass2)
                    continue;
                const double step = order % 2 == 1 ? pair : pair + 0.5;
                EXPECT_DOUBLE_EQ(d.c1[k], 2.0 * std::cos(pi * step / order) * wc) << k;
                EXPECT_DOUBLE_EQ(d.c0[k], wc * wc) << k;
                ++pair;
            }
        }
    }
}

TEST(FilterDesign, BandPassRowsPutLowPassSectionsFirst) {
    // Rows from 6 on have both halves; the ones before are low-pass only.
    for (int i = 6; i < kFilterCount; ++i) {
        SCOPED_TRACE(kFilterTable[i].name);
        auto h = designRow(i, 0.01);
        ASSERT_NE(h, nullptr);
        const FILTER_DESIGN &d = *h->design;
        EXPECT_EQ(kinds(d), (std::vector<Kind>{Kind::LowPass1, Kind::LowPass2, Kind::LowPass2,
                                               Kind::HighPass1, Kind::HighPass2, Kind::HighPass2}));
        // Analog natural frequencies tell which corner each part was built for.
        const double wl = 2.0 * M_PI * kFilterTable[i].lp_corner;
        const double wh = 2.0 * M_PI * kFilterTable[i].hp_corner;
        // A first-order section keeps the angular frequency itself in c0, a second-order one its
        // square. Squaring doubles a relative error, hence the doubled tolerance for the squares.
        EXPECT_NEAR(d.c0[0], wl, wl * 1e-6);
        EXPECT_NEAR(d.c0[1], wl * wl, wl * wl * 2e-6);
        EXPECT_NEAR(d.c0[3], wh, wh * 1e-6);
        EXPECT_NEAR(d.c0[5], wh * wh, wh * wh * 2e-6);
    }
}

TEST(FilterDesign, RowsWithoutHighPassHaveOnlyLowPassSections) {
    for (int i = 0; i < 6; ++i) {
        auto h = designRow(i, 0.05);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(kinds(*h->design),
                  (std::vector<Kind>{Kind::LowPass1, Kind::LowPass2, Kind::LowPass2}));
    }
}

// The prewarped angle W·T a section was built for, recovered from its feedback coefficients:
// first order a1 = (2 - g) / (2 + g); second order (1 - a1 - a2) / (1 + a1 - a2) = g² / 4;
// with g = 2·tan(angle / 2).
double prewarpedAngle(const FILTER_DESIGN &d, int k) {
    // Both kinds yield g/2, the tangent of half the angle. With a1 = 0.854081, 0.145919 / 1.854081
    // = 0.078701, and twice its arctangent is 0.15708, which is 2π·1 Hz·0.025 s.
    const bool firstOrder = d.kind[k] == Kind::LowPass1 || d.kind[k] == Kind::HighPass1;
    const double half = firstOrder
                            ? (1.0 - d.a1[k]) / (1.0 + d.a1[k])
                            : std::sqrt((1.0 - d.a1[k] - d.a2[k]) / (1.0 + d.a1[k] - d.a2[k]));
    return 2.0 * std::atan(half);
}

// "5.0-10.0 BP" at 20 samples per second: the low-pass corner is the Nyquist frequency.
TEST(FilterDesign, CornerAtNyquistIsPulledJustBelowIt) {
    // 10 Hz at an interval of 0.05 s gives an angle of π, whose half has no finite tangent.
    // Without the pull the coefficients would be useless.
    auto h = designRow(10, 0.05);
    ASSERT_NE(h, nullptr);
    const FILTER_DESIGN &d = *h->design;
    ASSERT_EQ(d.n, 6);
    for (int k = 0; k < d.n; ++k) {
        SCOPED_TRACE(k);
        for (double v : {d.b0[k], d.b1[k], d.b2[k], d.a1[k], d.a2[k]})
            EXPECT_TRUE(std::isfinite(v));
        // Sections 0 to 2 are the low-pass half, pulled to 0.999 · 3.141592 = 3.138450408. The
        // high-pass corner at 5 Hz lies well below Nyquist and keeps its own angle. The design's
        // 2π is 6.283184, and with the true value the 1e-9 tolerance would fail.
        const double expected = k < 3 ? 3.138450408 : 6.283184 * 5.0 * 0.05;
        EXPECT_NEAR(prewarpedAngle(d, k), expected, 1e-9);
    }
}

TEST(FilterDesign, CornerAboveNyquistIsClampedToo) {
    // Nyquist is 10 Hz here, so both corners are above it and end at the same angle. Section 0 is
    // the first-order low-pass, section 1 the second-order high-pass.
    auto h = design(40.0, 2, 30.0, 1, 0.05);
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(prewarpedAngle(*h->design, 0), 3.138450408, 1e-9);
    EXPECT_NEAR(prewarpedAngle(*h->design, 1), 3.138450408, 1e-9);
}

// Which rows the display marks as not filtering as named: a used corner at or above 1 / (2 T),
// with T rounded to single precision as the rows are designed.
TEST(FilterNyquist, RowsWithACornerAtOrAboveNyquist) {
    struct Case {
        int row;
        double rate;
        bool above;
    };
    const Case cases[] = {
        {10, 20.0, true},    // "5.0-10.0 BP": low-pass corner is the Nyquist frequency
        {10, 20.001, false}, // just above twice the corner
        {10, 8.0, true},     // both corners above
        {9, 40.0, false},    // "1.0-10.0 BP"
        {6, 2.0, true},      // "0.1-1.0 BP": 6.283184 * 1.0 * 0.5 reaches 3.141592 exactly
        {6, 2.5, false},     //
        {5, 10.0, true},     // "5.0 LP"
        {5, 100.0, false},   //
        {0, 0.04, false},    // "0.02 LP": 0.02f is just below 0.02, so 25 s stays below pi
        {0, 0.039, true},    //
        {-1, 1.0, false},    // no filter
        {kFilterCount, 1.0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filterCornersAboveNyquist(c.row, 1.0 / c.rate), c.above)
            << "row " << c.row << " at " << c.rate << " Hz";
    for (double T : {0.0, -0.05, double(NAN), double(INFINITY), 1e300})
        EXPECT_FALSE(filterCornersAboveNyquist(10, T)) << T;
}

// The answer is the design's own decision: a row is reported exactly when one of its sections
// was built at the clamped angle.
TEST(FilterNyquist, AgreesWithTheClampOfTheDesign) {
    for (int row = 0; row < kFilterCount; ++row) {
        for (double rate : {0.01, 0.04, 0.2, 1.0, 2.0, 4.0, 9.99, 10.0, 19.99, 20.0, 40.0, 100.0}) {
            SCOPED_TRACE(std::to_string(row) + " at " + std::to_string(rate));
            const double T = static_cast<float>(1.0 / rate);
            auto h = designRow(row, T);
            ASSERT_NE(h, nullptr);
            bool clamped = false;
            for (int k = 0; k < h->design->n; ++k)
                clamped = clamped || std::fabs(prewarpedAngle(*h->design, k) - 3.138450408) < 1e-9;
            EXPECT_EQ(filterCornersAboveNyquist(row, 1.0 / rate), clamped);
        }
    }
    EXPECT_FALSE(filterCornerAboveNyquist(30.0, 0, 0.05)) << "an unused half is never clamped";
    EXPECT_FALSE(filterCornerAboveNyquist(0.0, 5, 0.05));
    EXPECT_TRUE(filterCornerAboveNyquist(10.0, 5, 0.05));
}

TEST(FilterDesign, OrdersUpToOneHundredInAll) {
    auto full = design(0.5, 50, 2.0, 50, 0.01);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->design->n, 50);
    // Two odd orders need the most room: 1 gives one section and 99 gives fifty, 51 in all, while
    // 50 and 50 fit in 50.
    auto odd = design(0.5, 1, 2.0, 99, 0.01);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->design->n, 51);

    errno = 0;
    // 51 + 50 is one order over the limit, and the call after it shows that a single half is bound
    // by the same total.
    EXPECT_EQ(design(0.5, 51, 2.0, 50, 0.01), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(design(0.0, 0, 2.0, 101, 0.01), nullptr);
}

// A negative order must not let the other one past the block's room, whatever its sign.
TEST(FilterDesign, RefusesParametersThatCannotMakeAStableFilter) {
    struct Case {
        double hpCorner;
        int hpOrder;
        double lpCorner;
        int lpOrder;
        double T;
    };
    // The orders -50 and 150 add up to an allowed 100, so each has to be checked by itself.
    // 2147483647 plus 5 would overflow an int if the sum were formed first.
    const Case cases[] = {
        {1.0, -50, 2.0, 150, 0.01},  {1.0, 5, 2.0, -1, 0.01}, {1.0, 5, 2.0, 2147483647, 0.01},
        {1.0, 5, 2.0, 5, 0.0},       {1.0, 5, 2.0, 5, -0.01}, {1.0, 5, 2.0, 5, NAN},
        {1.0, 5, 2.0, 5, INFINITY},  {-1.0, 5, 2.0, 5, 0.01}, {1.0, 5, NAN, 5, 0.01},
        {1.0, 5, INFINITY, 5, 0.01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.hpCorner << " " << c.hpOrder << " " << c.lpCorner
                                        << " " << c.lpOrder << " " << c.T);
        // Cleared in each round, so that EINVAL can't be left over from the case before.
        errno = 0;
        EXPECT_EQ(design(c.hpCorner, c.hpOrder, c.lpCorner, c.lpOrder, c.T), nullptr);
        EXPECT_EQ(errno, EINVAL);
    }
    // An unused half may hold anything.
    EXPECT_NE(design(NAN, 0, 2.0, 5, 0.01), nullptr);
    EXPECT_NE(design(-3.0, 0, 2.0, 5, 0.01), nullptr);
}

TEST(FilterDesign, NoPartsGivesAPassThrough) {
    // Zero orders are valid and give a cascade without sections, which is not a failure: the
    // handle is real and samples come out exactly as they went in.
    auto h = design(0, 0, 0, 0, 0.01);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->design->n, 0);
    float v[3] = {1.5f, -2.25f, 7.0f};
    filterInitState(h.get(), v);
    filterApply(h.get(), 3, v, 1, v);
    EXPECT_EQ(v[0], 1.5f);
    EXPECT_EQ(v[1], -2.25f);
    EXPECT_EQ(v[2], 7.0f);
}

TEST(FilterDestroy, ReleasesOnlyCheckedHandles) {
    FILTER_HANDLE *h = filterDesign(0, 0, 1.0, 5, 0.025);
    ASSERT_NE(h, nullptr);
    // Takes the address of the handle so that it can set it to null, which turns a repeated call
    // into a no-op.
    filterDestroy(&h);
    EXPECT_EQ(h, nullptr);
    filterDestroy(&h); // null handle
    filterDestroy(nullptr);

    // A handle with a wrong check word is left alone: deleting this stack object would be
    // caught by the address sanitizer.
    FILTER_HANDLE forged;
    forged.check = 0x12345678;
    FILTER_HANDLE *p = &forged;
    filterDestroy(&p);
    // The pointer isn't cleared either, unlike that of a handle that was really released.
    EXPECT_EQ(p, &forged);
}

TEST(FilterDestroy, InvalidHandleIsIgnoredByApply) {
    FILTER_HANDLE forged;
    forged.check = 0;
    forged.design = std::make_unique<FILTER_DESIGN>();
    // One section that doubles its input: had the filter run, v would not still be 3.
    forged.design->n = 1;
    forged.design->b0[0] = 2.0;
    float v = 3.0f;
    filterInitState(&forged, &v);
    filterApply(&forged, 1, &v, 1, &v);
    EXPECT_EQ(v, 3.0f);
    filterApply(nullptr, 1, &v, 1, &v);
    EXPECT_EQ(v, 3.0f);
}

} // namespace
