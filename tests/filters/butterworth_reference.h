#pragma once
// Textbook magnitude of a digital Butterworth filter made by the bilinear transform with the
// corner prewarped, computed with the true pi, independently of the code under test.

#include "filters/filter_table.h"

#include <cmath>

namespace butterworth {

// tan(theta/2) of a corner, theta = 2·pi·fc·T; a corner at or above Nyquist is pulled to 0.999
// of it, as the design does.
inline double warpedCorner(double fc, double T) {
    double theta = 2.0 * M_PI * fc * T;
    if (theta >= M_PI)
        theta = 0.999 * M_PI;
    return std::tan(theta / 2.0);
}

inline double lowPass(double f, double fc, int order, double T) {
    const double r = std::tan(M_PI * f * T) / warpedCorner(fc, T);
    return 1.0 / std::sqrt(1.0 + std::pow(r, 2 * order));
}

inline double highPass(double f, double fc, int order, double T) {
    const double r = warpedCorner(fc, T) / std::tan(M_PI * f * T);
    return 1.0 / std::sqrt(1.0 + std::pow(r, 2 * order));
}

// A table row: its low-pass part times its high-pass part.
inline double row(const FILTER_SPEC &entry, double f, double T) {
    double m = 1.0;
    if (entry.lp_corner != 0 && entry.lp_order != 0)
        m *= lowPass(f, entry.lp_corner, static_cast<int>(entry.lp_order + 0.5), T);
    if (entry.hp_corner != 0 && entry.hp_order != 0)
        m *= highPass(f, entry.hp_corner, static_cast<int>(entry.hp_order + 0.5), T);
    return m;
}

} // namespace butterworth
