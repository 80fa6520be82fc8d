// Every row's designed cascade, evaluated as a transfer function on the unit circle, must match
// the textbook Butterworth magnitude: self-consistent coefficients with a wrong pole angle, corner
// or section kind cannot pass.
#include "butterworth_reference.h"
#include "filters/filter.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

namespace {

// |H(e^jw)| of the cascade at frequency f, with y = b·x + a1·y1 + a2·y2 per section.
double cascadeMagnitude(const FILTER_DESIGN &d, double f, double T) {
    const std::complex<double> zi = std::polar(1.0, -2.0 * M_PI * f * T); // z^-1
    std::complex<double> h = d.gain;
    for (int k = 0; k < d.n; ++k) {
        const auto num = d.b0[k] + zi * (d.b1[k] + zi * d.b2[k]);
        const auto den = 1.0 - zi * (d.a1[k] + zi * d.a2[k]);
        h *= num / den;
    }
    return std::abs(h);
}

// Frequencies around each used corner, below Nyquist.
std::vector<double> probeFrequencies(const FILTER_SPEC &entry, double T) {
    std::vector<double> out;
    for (double corner :
         {static_cast<double>(entry.lp_corner), static_cast<double>(entry.hp_corner)}) {
        if (corner == 0)
            continue;
        for (double factor : {0.1, 0.3, 0.7, 1.0, 1.4, 3.0, 8.0}) {
            const double f = corner * factor;
            if (f < 0.49 / T)
                out.push_back(f);
        }
    }
    out.push_back(0.45 / T);
    return out;
}

class RowResponse : public testing::TestWithParam<int> {};

TEST_P(RowResponse, MatchesTextbookButterworthAtEverySampleRate) {
    const FILTER_SPEC &entry = kFilterTable[GetParam()];
    for (double rate : {1.0, 20.0, 40.0, 100.0, 250.0}) {
        const double T = 1.0 / rate;
        SCOPED_TRACE(testing::Message() << entry.name << " at " << rate << " Hz");
        FilterHandlePtr h(filterDesign(entry.hp_corner, static_cast<int>(entry.hp_order + 0.5),
                                       entry.lp_corner, static_cast<int>(entry.lp_order + 0.5), T));
        ASSERT_NE(h, nullptr);
        for (double f : probeFrequencies(entry, T)) {
            const double expected = butterworth::row(entry, f, T);
            // pi taken as 3.141592 shifts corners and pole angles by parts in 10^7; the
            // magnitude follows to well within 1e-5 of itself, even deep in the stop band.
            EXPECT_NEAR(cascadeMagnitude(*h->design, f, T), expected, expected * 1e-5 + 1e-12)
                << "f = " << f;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllRows, RowResponse, testing::Range(0, kFilterCount));

// The table only holds fifth orders; other orders, even ones included, follow the same formula.
TEST(OrderResponse, EveryOrderMatchesTextbookButterworth) {
    const double T = 0.01, lp = 4.0, hp = 0.7;
    for (int order = 1; order <= 10; ++order) {
        SCOPED_TRACE(testing::Message() << "order " << order);
        FilterHandlePtr low(filterDesign(0, 0, lp, order, T));
        FilterHandlePtr high(filterDesign(hp, order, 0, 0, T));
        ASSERT_NE(low, nullptr);
        ASSERT_NE(high, nullptr);
        for (double f : {0.1, 0.5, 0.7, 1.0, 3.0, 4.0, 6.0, 20.0, 45.0}) {
            const double el = butterworth::lowPass(f, lp, order, T);
            const double eh = butterworth::highPass(f, hp, order, T);
            EXPECT_NEAR(cascadeMagnitude(*low->design, f, T), el, el * 1e-5 + 1e-12) << f;
            EXPECT_NEAR(cascadeMagnitude(*high->design, f, T), eh, eh * 1e-5 + 1e-12) << f;
        }
    }
}

// The corner itself sits at -3 dB, and the pass band's far end at exactly 1: a shifted corner
// shows here even without the reference formula. pi taken as 3.141592 puts the corner 1e-6 low;
// with a low corner at a high rate the feedback terms sum to 1 only to about 1e-9.
TEST(RowResponseAtCorner, HalfPowerAtTheCorners) {
    const double T = 0.004;
    for (int i = 0; i < 6; ++i) {
        const FILTER_SPEC &entry = kFilterTable[i];
        FilterHandlePtr h(filterDesign(0, 0, entry.lp_corner, 5, T));
        ASSERT_NE(h, nullptr);
        EXPECT_NEAR(cascadeMagnitude(*h->design, entry.lp_corner, T), M_SQRT1_2, 3e-6)
            << entry.name;
        EXPECT_NEAR(cascadeMagnitude(*h->design, 0.0, T), 1.0, 1e-8) << entry.name;
    }
    FilterHandlePtr hp(filterDesign(1.0, 5, 0, 0, T));
    ASSERT_NE(hp, nullptr);
    EXPECT_NEAR(cascadeMagnitude(*hp->design, 1.0, T), M_SQRT1_2, 3e-6);
    EXPECT_NEAR(cascadeMagnitude(*hp->design, 0.5 / T, T), 1.0, 1e-12);
}

} // namespace
