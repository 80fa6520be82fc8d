// Design follows the textbook route: the analog Butterworth prototype of order N as first- and
// second-order factors, a frequency transformation to the wanted corner (low-pass or high-pass),
// then the bilinear transform of each factor on its own with its natural frequency prewarped.
// The constants are the program's historical values: pi is taken as 3.141592, so the designed
// corners and pole angles sit a few parts in 10^7 from exact; changing them would change every
// filtered trace that users compare with earlier prints.
#include "filters/filter.h"

#include <cerrno>
#include <cmath>
#include <new>

namespace {

constexpr double kPi = 3.141592;
constexpr double kTwoPi = 6.283184;
constexpr double kThetaClamp = 3.138450408; // 0.999 * kPi: keeps tan() finite at Nyquist

// An angle per sample at or past the Nyquist frequency, where the prewarped corner is clamped.
bool thetaAtNyquist(double theta) {
    return theta >= kPi;
}

void addSection(FILTER_DESIGN &d, SectionKind kind, double c1, double c0) {
    d.kind[d.n] = kind;
    d.c1[d.n] = c1;
    d.c0[d.n] = c0;
    ++d.n;
}

// Normalised Butterworth poles: a real pole at -1 for odd orders, and pairs at angles measured
// from the negative real axis, as factors s + 1 and s^2 + 2cos(phi)s + 1.
void addPrototype(FILTER_DESIGN &d, int order) {
    if (order % 2 == 1) {
        addSection(d, SectionKind::LowPass1, 0.0, 1.0);
        for (int k = 1; k <= (order - 1) / 2; ++k)
            addSection(d, SectionKind::LowPass2, 2.0 * std::cos(kPi * k / order), 1.0);
        return;
    }
    for (int k = 0; k < order / 2; ++k)
        addSection(d, SectionKind::LowPass2, 2.0 * std::cos(kPi * (k + 0.5) / order), 1.0);
}

// s -> s/wc
void toLowPass(FILTER_DESIGN &d, int first, double wc) {
    for (int k = first; k < d.n; ++k) {
        if (d.kind[k] == SectionKind::LowPass1) {
            d.c0[k] = d.c0[k] * wc;
        } else {
            d.c1[k] = d.c1[k] * wc;
            d.c0[k] = d.c0[k] * wc * wc;
        }
    }
}

// s -> wc/s
void toHighPass(FILTER_DESIGN &d, int first, double wc) {
    for (int k = first; k < d.n; ++k) {
        if (d.kind[k] == SectionKind::LowPass1) {
            d.kind[k] = SectionKind::HighPass1;
            d.c0[k] = wc / d.c0[k];
        } else {
            d.kind[k] = SectionKind::HighPass2;
            d.c1[k] = d.c1[k] * wc / d.c0[k];
            d.c0[k] = wc * wc / d.c0[k];
        }
    }
}

// Each section keeps unit gain at DC (low-pass) or Nyquist (high-pass), so no overall factor.
void bilinear(FILTER_DESIGN &d, int k, double T) {
    const bool firstOrder =
        d.kind[k] == SectionKind::LowPass1 || d.kind[k] == SectionKind::HighPass1;
    const double w = firstOrder ? d.c0[k] : std::sqrt(d.c0[k]);
    double theta = w * T;
    if (thetaAtNyquist(theta))
        theta = kThetaClamp;
    const double g = 2.0 * std::tan(theta / 2.0);

    if (firstOrder) {
        d.a1[k] = (2.0 - g) / (2.0 + g);
        d.a2[k] = 0.0;
        d.b2[k] = 0.0;
        if (d.kind[k] == SectionKind::LowPass1) {
            d.b0[k] = d.b1[k] = g / (2.0 + g);
        } else {
            d.b0[k] = 2.0 / (2.0 + g);
            d.b1[k] = -2.0 / (2.0 + g);
        }
        return;
    }

    const double zeta = 0.5 * d.c1[k] / w;
    const double den = 4.0 + 4.0 * zeta * g + g * g;
    d.a1[k] = (8.0 - 2.0 * g * g) / den;
    d.a2[k] = (4.0 * zeta * g - 4.0 - g * g) / den;
    if (d.kind[k] == SectionKind::LowPass2) {
        d.b0[k] = g * g / den;
        d.b1[k] = 2.0 * g * g / den;
        d.b2[k] = g * g / den;
    } else {
        d.b0[k] = 4.0 / den;
        d.b1[k] = -8.0 / den;
        d.b2[k] = 4.0 / den;
    }
}

bool usedPartValid(double corner, int order) {
    if (order < 0)
        return false;
    return order == 0 || corner == 0.0 || (std::isfinite(corner) && corner > 0.0);
}

} // namespace

FILTER_HANDLE *filterDesign(double hp_corner, int hp_order, double lp_corner, int lp_order,
                            double T) {
    // Negative orders are refused before the sum is taken: a negative high-pass order could
    // otherwise let a low-pass order beyond the block's room through the limit.
    if (!usedPartValid(hp_corner, hp_order) || !usedPartValid(lp_corner, lp_order) ||
        static_cast<long long>(hp_order) + lp_order > kFilterMaxSections ||
        !(std::isfinite(T) && T > 0.0)) {
        errno = EINVAL;
        return nullptr;
    }

    auto *handle = new (std::nothrow) FILTER_HANDLE;
    if (handle == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    handle->design.reset(new (std::nothrow) FILTER_DESIGN{});
    if (!handle->design) {
        delete handle;
        errno = ENOMEM;
        return nullptr;
    }

    FILTER_DESIGN &d = *handle->design;
    if (lp_corner != 0.0 && lp_order != 0) {
        addPrototype(d, lp_order);
        toLowPass(d, 0, kTwoPi * lp_corner);
    }
    if (hp_corner != 0.0 && hp_order != 0) {
        const int first = d.n;
        addPrototype(d, hp_order);
        toHighPass(d, first, kTwoPi * hp_corner);
    }
    d.gain = 1.0;
    for (int k = 0; k < d.n; ++k)
        bilinear(d, k, T);
    return handle;
}

bool filterCornerAboveNyquist(double corner, int order, double T) {
    // The section's natural frequency is kTwoPi * corner in either transformation, so this is
    // the angle bilinear() tests.
    return corner != 0.0 && order != 0 && thetaAtNyquist(kTwoPi * corner * T);
}

void filterDestroy(FILTER_HANDLE **h) {
    if (h == nullptr || *h == nullptr || (*h)->check != kFilterCheckWord)
        return;
    (*h)->check = 0; // a stale copy of the pointer then fails the check instead of reusing it
    delete *h;
    *h = nullptr;
}
