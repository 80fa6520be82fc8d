#include "filters/filter_state.h"

#include <cfloat>
#include <cmath>

namespace {

// Orders are whole numbers stored as float; the integer part of x + 0.5. Values no sane row
// holds become -1, which filterDesign refuses, instead of an out-of-range conversion.
int roundOrder(float x) {
    const double v = static_cast<double>(x) + 0.5;
    if (!(v > -1.0 && v < 1.0e6))
        return -1;
    return static_cast<int>(v);
}

} // namespace

int CFilter::SelectRow(const FILTER_SPEC &row, double T) {
    if (row.enabled != 1)
        return 1;
    m_handle.reset();
    // The interval is designed at single precision; one too large for a float (or NaN) would
    // have no defined conversion and names no usable sample rate anyway.
    if (!(std::fabs(T) <= FLT_MAX))
        return 1;
    const double t = static_cast<float>(T);
    m_handle.reset(filterDesign(row.hp_corner, roundOrder(row.hp_order), row.lp_corner,
                                roundOrder(row.lp_order), t));
    return 1;
}

bool filterCornersAboveNyquist(int index, double T) {
    if (index < 0 || index >= kFilterCount || !(std::fabs(T) <= FLT_MAX))
        return false;
    const FILTER_SPEC &row = kFilterTable[index];
    // The interval as SelectRow designs it; rows it would refuse get no filter at all.
    const double t = static_cast<float>(T);
    const int hpOrder = roundOrder(row.hp_order);
    const int lpOrder = roundOrder(row.lp_order);
    if (row.enabled != 1 || !(t > 0.0) || hpOrder < 0 || lpOrder < 0)
        return false;
    return filterCornerAboveNyquist(row.hp_corner, hpOrder, t) ||
           filterCornerAboveNyquist(row.lp_corner, lpOrder, t);
}

int CFilter::Select(double T, int index) {
    if (index < 0 || index >= kFilterCount)
        return 1;
    return SelectRow(kFilterTable[index], T);
}
