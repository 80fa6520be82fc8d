// Blocks of samples through a designed filter with the cascade's state in registers. The
// designs of the filter table are one fifth-order part or two (a low-pass and a high-pass), each
// a first-order section followed by two second-order ones; for those two layouts the cascade is
// written out at compile time, and the state is loaded once per block instead of once per
// sample. Every section computes what filterRunSections computes, in the same order, so the
// outputs equal those of Sample to the last bit; other layouts run Sample.
#include "filters/filter_state.h"

#include <cstddef>
#include <utility>

namespace {

bool IsFirstOrder(SectionKind kind) {
    return kind == SectionKind::LowPass1 || kind == SectionKind::HighPass1;
}

struct Section {
    double b0, b1, b2, a1, a2;
    double x1, x2, y1, y2;
};

Section LoadSection(const FILTER_DESIGN &d, size_t k) {
    return {d.b0[k], d.b1[k], d.b2[k], d.a1[k], d.a2[k], d.x1[k], d.x2[k], d.y1[k], d.y2[k]};
}

void StoreSection(FILTER_DESIGN &d, size_t k, const Section &s) {
    d.x1[k] = s.x1;
    d.x2[k] = s.x2;
    d.y1[k] = s.y1;
    d.y2[k] = s.y2;
}

template <bool FirstOrder> inline double Step(Section &s, double x) {
    double y;
    if constexpr (FirstOrder)
        y = s.b0 * x + s.b1 * s.x1 + s.a1 * s.y1;
    else
        y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 + s.a1 * s.y1 + s.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

// A cascade of sections of the given orders (true: first order), in that order.
template <bool... FirstOrder> struct Cascade {
    static constexpr size_t kSections = sizeof...(FirstOrder);

    static bool Fits(const FILTER_DESIGN &d) {
        constexpr bool first[kSections] = {FirstOrder...};
        if (d.n != int(kSections))
            return false;
        for (size_t k = 0; k < kSections; ++k) {
            if (IsFirstOrder(d.kind[k]) != first[k])
                return false;
        }
        return true;
    }

    static void Run(FILTER_DESIGN &d, float *x, int n) {
        Run(d, x, n, std::make_index_sequence<kSections>());
    }

    template <size_t... K>
    static void Run(FILTER_DESIGN &d, float *x, int n, std::index_sequence<K...>) {
        Section s[kSections] = {LoadSection(d, K)...};
        const double gain = d.gain;
        for (int i = 0; i < n; ++i) {
            double v = x[i];
            ((v = Step<FirstOrder>(s[K], v)), ...);
            x[i] = static_cast<float>(v * gain);
        }
        (StoreSection(d, K, s[K]), ...);
    }
};

using FifthOrder = Cascade<true, false, false>;
using FifthOrderPair = Cascade<true, false, false, true, false, false>;

} // namespace

void CFilter::SampleBlock(float *x, int n) {
    if (!m_handle || x == nullptr || n <= 0)
        return;
    FILTER_DESIGN &d = *m_handle->design;
    if (FifthOrderPair::Fits(d)) {
        FifthOrderPair::Run(d, x, n);
    } else if (FifthOrder::Fits(d)) {
        FifthOrder::Run(d, x, n);
    } else {
        for (int i = 0; i < n; ++i)
            Sample(x + i);
    }
}
