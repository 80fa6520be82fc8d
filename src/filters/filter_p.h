#pragma once
// The per-sample step shared by filterApply and filterSample, inline so that the one-sample path
// of the display pays for no checks it has already made.

#include "filters/filter.h"

// Runs one input through every section and returns the last section's output. First-order
// sections have b2 = a2 = 0, whose products could only add a signed zero, so they are skipped;
// the result is the same value.
inline double filterRunSections(FILTER_DESIGN &d, double x) {
    const int n = d.n;
    for (int k = 0; k < n; ++k) {
        const double x1 = d.x1[k];
        const double y1 = d.y1[k];
        double y;
        if (d.kind[k] == SectionKind::LowPass1 || d.kind[k] == SectionKind::HighPass1)
            y = d.b0[k] * x + d.b1[k] * x1 + d.a1[k] * y1;
        else
            y = d.b0[k] * x + d.b1[k] * x1 + d.b2[k] * d.x2[k] + d.a1[k] * y1 + d.a2[k] * d.y2[k];
        d.x2[k] = x1;
        d.x1[k] = x;
        d.y2[k] = y1;
        d.y1[k] = y;
        x = y;
    }
    return x;
}
