#include "butterworth_reference.h"
#include "filters/filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

FilterHandlePtr designRow(int index, double T) {
    const FILTER_SPEC &row = kFilterTable[index];
    return FilterHandlePtr(filterDesign(row.hp_corner, static_cast<int>(row.hp_order + 0.5),
                                        row.lp_corner, static_cast<int>(row.lp_order + 0.5), T));
}

// A constant input starts in the steady state: no transient from the very first sample.
TEST(FilterApply, ConstantInputStartsSteady) {
    for (int row = 0; row < kFilterCount; ++row) {
        for (double rate : {1.0, 20.0, 100.0}) {
            for (float level : {0.0f, 1.0f, -37.0f, 1234.0f, 8388607.0f, -2.0e9f}) {
                SCOPED_TRACE(testing::Message()
                             << kFilterTable[row].name << " at " << rate << " Hz, " << level);
                auto h = designRow(row, 1.0 / rate);
                ASSERT_NE(h, nullptr);
                filterInitState(h.get(), &level);
                const bool bandPass = kFilterTable[row].hp_order != 0;
                for (int i = 0; i < 500; ++i) {
                    float v = level;
                    filterApply(h.get(), 1, &v, 1, &v);
                    if (bandPass) {
                        // The high-pass part starts at rest; what reaches it from the low-pass
                        // part wobbles by double rounding only (most where a corner is pulled
                        // below Nyquist and the low-pass part rings there), far below one count.
                        ASSERT_LE(std::fabs(v), std::fabs(level) * 1e-9f) << "sample " << i;
                        ASSERT_EQ(static_cast<int>(v), 0) << "sample " << i;
                    } else {
                        // Rounding in double can leave the output a float step off the level.
                        ASSERT_LE(std::fabs(v - level), std::fabs(level) * 1.2e-7f)
                            << "sample " << i;
                    }
                }
            }
        }
    }
}

// Least-squares amplitude of a sine over a whole number of periods.
double amplitude(const std::vector<float> &y, size_t from, double w) {
    double c = 0, s = 0;
    for (size_t n = from; n < y.size(); ++n) {
        c += y[n] * std::cos(w * n);
        s += y[n] * std::sin(w * n);
    }
    return 2.0 * std::hypot(c, s) / static_cast<double>(y.size() - from);
}

// Sines run through the cascade come out scaled by the textbook magnitude: this ties the
// difference equation, its signs and the section chaining to the design.
TEST(FilterApply, SinesAreScaledByTheButterworthMagnitude) {
    struct Case {
        int row;
        double rate;
        std::vector<double> freqs; // each a whole number of periods in 10000 samples
    };
    const Case cases[] = {
        {3, 40.0, {0.2, 1.0, 2.0, 4.0}},
        {8, 100.0, {0.5, 1.0, 2.0, 5.0, 8.0, 20.0}},
        {6, 20.0, {0.02, 0.1, 0.3, 1.0, 2.0}},
        {10, 20.0, {1.0, 5.0, 8.0}},
    };
    for (const Case &c : cases) {
        const double T = 1.0 / c.rate;
        for (double f : c.freqs) {
            SCOPED_TRACE(testing::Message() << kFilterTable[c.row].name << " " << f << " Hz");
            auto h = designRow(c.row, T);
            ASSERT_NE(h, nullptr);
            const double w = 2.0 * M_PI * f * T;
            const size_t settle = 20000, keep = 10000;
            std::vector<float> y(settle + keep);
            for (size_t n = 0; n < y.size(); ++n)
                y[n] = static_cast<float>(1000.0 * std::sin(w * n));
            filterInitState(h.get(), y.data());
            filterApply(h.get(), static_cast<int>(y.size()), y.data(), 1, y.data());
            const std::vector<float> tail(y.begin() + settle, y.end());
            const double expected = 1000.0 * butterworth::row(kFilterTable[c.row], f, T);
            EXPECT_NEAR(amplitude(tail, 0, w), expected, expected * 1e-4 + 2e-3);
        }
    }
}

// The drawn picture depends on every bit of the output, so the cascade must give exactly what
// the plain five-term difference equation gives, whatever shortcuts it takes.
TEST(FilterApply, MatchesTheFullDifferenceEquationBitForBit) {
    std::vector<float> in(5000);
    std::uint32_t seed = 12345;
    for (float &v : in) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<std::int32_t>(seed >> 8) % 40000 - 20000);
    }
    for (int row = 0; row < kFilterCount; ++row) {
        SCOPED_TRACE(kFilterTable[row].name);
        auto h = designRow(row, 0.01);
        ASSERT_NE(h, nullptr);
        filterInitState(h.get(), in.data());
        FILTER_DESIGN ref = *h->design;
        std::vector<float> out(in.size());
        filterApply(h.get(), static_cast<int>(in.size()), in.data(), 1, out.data());
        for (size_t i = 0; i < in.size(); ++i) {
            double x = in[i];
            for (int k = 0; k < ref.n; ++k) {
                const double y = ref.b0[k] * x + ref.b1[k] * ref.x1[k] + ref.b2[k] * ref.x2[k] +
                                 ref.a1[k] * ref.y1[k] + ref.a2[k] * ref.y2[k];
                ref.x2[k] = ref.x1[k];
                ref.x1[k] = x;
                ref.y2[k] = ref.y1[k];
                ref.y1[k] = y;
                x = y;
            }
            ASSERT_EQ(out[i], static_cast<float>(x * ref.gain)) << "sample " << i;
        }
    }
}

// The state lives in the block: one call over a stream equals many calls over its pieces,
// and a call with write = 0 advances the state without touching out.
TEST(FilterApply, StreamContinuesAcrossCalls) {
    std::vector<float> in(997);
    for (size_t n = 0; n < in.size(); ++n)
        in[n] = static_cast<float>(((n * 7919) % 201) - 100) + 0.25f * static_cast<float>(n % 5);

    auto whole = designRow(8, 0.01);
    auto pieces = designRow(8, 0.01);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(pieces, nullptr);
    filterInitState(whole.get(), in.data());
    filterInitState(pieces.get(), in.data());

    std::vector<float> a(in.size());
    filterApply(whole.get(), static_cast<int>(in.size()), in.data(), 1, a.data());

    std::vector<float> b(in);
    filterApply(pieces.get(), 100, b.data(), 0, nullptr);
    for (size_t i = 100; i < 300; ++i)
        filterApply(pieces.get(), 1, &b[i], 1, &b[i]);
    filterApply(pieces.get(), static_cast<int>(b.size() - 300), &b[300], 1, &b[300]);

    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ(b[i], in[i]) << i;
    for (size_t i = 100; i < in.size(); ++i)
        ASSERT_EQ(b[i], a[i]) << i;
}

// filterInitState restarts the stream: a second pass gives the first pass's output again.
TEST(FilterApply, InitStateRestartsFromScratch) {
    std::vector<float> in(300);
    for (size_t n = 0; n < in.size(); ++n)
        in[n] = static_cast<float>(std::sin(0.3 * n) * 500.0 + 40.0);
    auto h = designRow(7, 0.02);
    ASSERT_NE(h, nullptr);
    std::vector<float> first(in.size()), second(in.size());
    filterInitState(h.get(), in.data());
    filterApply(h.get(), static_cast<int>(in.size()), in.data(), 1, first.data());
    filterInitState(h.get(), in.data());
    filterApply(h.get(), static_cast<int>(in.size()), in.data(), 1, second.data());
    EXPECT_EQ(first, second);
}

} // namespace
