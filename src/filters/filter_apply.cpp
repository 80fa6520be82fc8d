// The hot path: the section step runs once per drawn sample, so it touches only the design block
// and keeps the section arithmetic in the fixed order y = b0·x + b1·x1 + b2·x2 + a1·y1 + a2·y2,
// which makes the drawn picture reproducible to the last bit.
#include "filters/filter.h"
#include "filters/filter_state.h"

namespace {

FILTER_DESIGN *designOf(FILTER_HANDLE *handle) {
    if (handle == nullptr || handle->check != kFilterCheckWord)
        return nullptr;
    return handle->design.get();
}

} // namespace

void filterInitState(FILTER_HANDLE *handle, const float *first) {
    FILTER_DESIGN *d = designOf(handle);
    if (d == nullptr || first == nullptr)
        return;
    double x = *first;
    for (int k = 0; k < d->n; ++k) {
        // A high-pass section's numerator sums to exactly 0, so it starts at rest.
        const double yss = x * (d->b0[k] + d->b1[k] + d->b2[k]) / (1.0 - d->a1[k] - d->a2[k]);
        d->x1[k] = d->x2[k] = x;
        d->y1[k] = d->y2[k] = yss;
        x = yss;
    }
}

void filterApply(FILTER_HANDLE *handle, int count, const float *in, int write, float *out) {
    FILTER_DESIGN *d = designOf(handle);
    if (d == nullptr || in == nullptr || (write != 0 && out == nullptr))
        return;
    for (int i = 0; i < count; ++i) {
        const double y = filterRunSections(*d, in[i]);
        if (write != 0)
            out[i] = static_cast<float>(y * d->gain);
    }
}
