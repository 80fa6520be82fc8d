// The one filter the display drives while it draws a trace. A single thread draws, so a plain
// process-wide owner is enough.
#include "filters/filter.h"
#include "filters/filter_p.h"

#include <cfloat>
#include <cmath>

namespace {

FilterHandlePtr g_currentFilter;

// Orders are whole numbers stored as float; the integer part of x + 0.5. Values no sane row
// holds become -1, which filterDesign refuses, instead of an out-of-range conversion.
int roundOrder(float x) {
    const double v = static_cast<double>(x) + 0.5;
    if (!(v > -1.0 && v < 1.0e6))
        return -1;
    return static_cast<int>(v);
}

} // namespace

int filterSelectRow(const FILTER_SPEC &row, double T) {
    if (row.enabled != 1)
        return 1;
    g_currentFilter.reset();
    // The interval is designed at single precision; one too large for a float (or NaN) would
    // have no defined conversion and names no usable sample rate anyway.
    if (!(std::fabs(T) <= FLT_MAX))
        return 1;
    const double t = static_cast<float>(T);
    g_currentFilter.reset(filterDesign(row.hp_corner, roundOrder(row.hp_order), row.lp_corner,
                                       roundOrder(row.lp_order), t));
    return 1;
}

int filterSelect(double T, int index) {
    if (index < 0 || index >= kFilterCount)
        return 1;
    return filterSelectRow(kFilterTable[index], T);
}

FILTER_HANDLE *filterCurrent() {
    return g_currentFilter.get();
}

void filterStart(const float *first) {
    filterInitState(g_currentFilter.get(), first);
}

// filterApply for one sample in place, without its checks: the current filter is always a
// complete design.
void filterSample(float *x) {
    if (!g_currentFilter || x == nullptr)
        return;
    FILTER_DESIGN &d = *g_currentFilter->design;
    *x = static_cast<float>(filterRunSections(d, *x) * d.gain);
}

void filterRelease() {
    g_currentFilter.reset();
}
