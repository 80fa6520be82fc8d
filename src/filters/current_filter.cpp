// The process-wide current filter of the older calling convention: one CFilter that the
// filterSelect family drives. Not for concurrent use; code that may run passes at the same time
// holds a CFilter of its own per pass.
#include "filters/filter.h"
#include "filters/filter_state.h"

namespace {

CFilter g_currentFilter;

} // namespace

int filterSelectRow(const FILTER_SPEC &row, double T) {
    return g_currentFilter.SelectRow(row, T);
}

int filterSelect(double T, int index) {
    return g_currentFilter.Select(T, index);
}

FILTER_HANDLE *filterCurrent() {
    return g_currentFilter.Handle();
}

void filterStart(const float *first) {
    g_currentFilter.Start(first);
}

void filterSample(float *x) {
    g_currentFilter.Sample(x);
}

void filterRelease() {
    g_currentFilter.Release();
}
