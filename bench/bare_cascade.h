#pragma once
// The band-pass row "1.0-5.0 BP" written out for the compiler: the baseline the filtered passes
// are measured against. The row designs a fifth-order low-pass and a fifth-order high-pass, each
// one first-order and two second-order sections; here those six sections are fixed at compile
// time, with coefficients and state in locals, and each computes exactly what the filter's own
// step computes, in the same order (three products for a first-order section, five for a
// second-order one). So the baseline does the same work as the real pass and no more: the
// float conversion of each input, the cascade, and the output as the single-precision value
// the display truncates.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "filters/filter.h"

namespace bare {

inline constexpr int kBandPassSections = 6;
inline constexpr bool kFirstOrder[kBandPassSections] = {true, false, false, true, false, false};

/// Whether d is laid out as the cascade below: six sections, first-order at 0 and 3.
inline bool FitsBandPass(const FILTER_DESIGN &d) {
    if (d.n != kBandPassSections)
        return false;
    for (int k = 0; k < kBandPassSections; ++k) {
        const bool first =
            d.kind[k] == SectionKind::LowPass1 || d.kind[k] == SectionKind::HighPass1;
        if (first != kFirstOrder[k])
            return false;
    }
    return true;
}

struct Section {
    double b0, b1, b2, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
};

template <int K> inline double Step(Section &s, double x) {
    double y;
    if constexpr (kFirstOrder[K])
        y = s.b0 * x + s.b1 * s.x1 + s.a1 * s.y1;
    else
        y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 + s.a1 * s.y1 + s.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

/// The cascade of a band-pass design (FitsBandPass) with its state, from rest.
class BandPass {
    using Sections = std::make_index_sequence<kBandPassSections>;

public:
    explicit BandPass(const FILTER_DESIGN &d) : BandPass(d, Sections()) {}

    /// Runs the next n samples through the cascade, calling out(y) with each output y.
    template <class Out> void Run(const int32_t *in, size_t n, Out out) {
        Run(in, n, out, Sections());
    }

private:
    template <size_t... K>
    BandPass(const FILTER_DESIGN &d, std::index_sequence<K...>)
        : m_sections{Section{d.b0[K], d.b1[K], d.b2[K], d.a1[K], d.a2[K]}...}, m_gain(d.gain) {}

    template <class Out, size_t... K>
    void Run(const int32_t *in, size_t n, Out &out, std::index_sequence<K...>) {
        Section s[kBandPassSections] = {m_sections[K]...}; // in locals for the loop
        const double gain = m_gain;
        for (size_t i = 0; i < n; ++i) {
            double x = float(in[i]);
            ((x = Step<int(K)>(s[K], x)), ...);
            out(float(x * gain));
        }
        ((m_sections[K] = s[K]), ...);
    }

    Section m_sections[kBandPassSections];
    double m_gain;
};

} // namespace bare
