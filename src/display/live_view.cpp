#include "display/live_view.h"

#include <cmath>

// Why a whole-column move shifts every sample's column by exactly k. ColumnMapper computes
// trunc(((t - vb) * N / (ve - vb) + x0) + 0.5) with N = x1 - x0, and here ve - vb = N * d with
// the column time d = m * 2^-20. Let t, vb and ve lie in [2^30, 2^31), so all are multiples of
// 2^-22:
//  - a = t - vb is a multiple of 2^-22 below 2^31 in magnitude, so it is exact; ve - vb = N * d
//    is exact the same way;
//  - for a sample in view |a| <= N * d, so a * N is a multiple of 2^-22 below N * N * d < 2^31
//    and exact too;
//  - the quotient is then the correctly rounded q = a / d = i / (4 m) for an integer i;
//  - q + 0.5 either is an integer, and then q, q + x0 and q + x0 + 0.5 are all exact, or lies at
//    least 1 / (4 m) from one, which for d <= 2^12 s exceeds the few rounding errors of values
//    below 2^17 (under 2^-35) by far, so truncation lands on the same side as exact arithmetic.
// The column is thus floor(q + x0 + 0.5) computed exactly. The new view begins at vb + k * d
// (exact: a multiple of 2^-20 below 2^31), its q is the old one minus k, and the same holds
// for it: the column is the old one minus k, whichever view it is computed from.

namespace {

constexpr double kGrid = 1.0 / 1048576.0;     // 2^-20 s, the column time's grid
constexpr double kEpochLow = 1073741824.0;    // 2^30 s
constexpr double kEpochHigh = 2147483648.0;   // 2^31 s
constexpr double kWidestColumn = 4096.0;      // s: keeps the rounding far from column edges
constexpr double kFine = 4194304.0;           // 2^22 per second
constexpr double kFarthest = 1099511627776.0; // 2^40 s

bool InEpochRange(double t) {
    return t >= kEpochLow && t < kEpochHigh;
}

// The smallest integer multiple of q (> 0) that is at least n.
int64_t CeilMultiple(int64_t n, int64_t q) {
    const int64_t j = n / q;
    return (j * q < n ? j + 1 : j) * q;
}

} // namespace

double ColumnSeconds(double width, int32_t columns) {
    const double steps = std::round(width / double(columns < 1 ? 1 : columns) / kGrid);
    return (steps >= 1.0 && std::isfinite(steps) ? steps : 1.0) * kGrid;
}

TimeWindow FollowingView(double newest, double width, int32_t columns) {
    if (!std::isfinite(newest) || std::fabs(newest) >= kFarthest)
        return {};
    const int32_t n = columns < 1 ? 1 : columns;
    const double d = ColumnSeconds(width, n);
    // In whole 2^-22 s, where every multiple below 2^53 is an exact double.
    const int64_t step = int64_t(d * kFine);
    const int64_t end = CeilMultiple(int64_t(std::ceil(newest * kFine)), step);
    return {double(end - int64_t(n) * step) / kFine, double(end) / kFine};
}

int32_t ScrollColumns(TimeWindow from, TimeWindow to, int32_t columns) {
    if (columns < 1)
        return -1;
    for (double t : {from.begin, from.end, to.begin, to.end}) {
        if (!InEpochRange(t))
            return -1;
    }
    const double span = from.end - from.begin;
    const double d = span / double(columns);
    if (!(span > 0.0) || to.end - to.begin != span || d * double(columns) != span ||
        d > kWidestColumn || std::floor(d / kGrid) * kGrid != d ||
        double(columns) * span >= kEpochHigh)
        return -1;
    const double k = std::round((to.begin - from.begin) / d);
    if (k < 0.0 || k > 2147483647.0 || from.begin + k * d != to.begin || from.end + k * d != to.end)
        return -1;
    return int32_t(k);
}
