#pragma once
// CFilter: one designed filter of the table together with its running state, owned by whoever
// runs a pass of samples through it. Each pass over a trace holds its own, so passes drawn at the
// same time (one trace per thread, the printer while the window redraws) never share state.
//
// The per-sample step is defined here, inline, so that a drawing loop calling Sample compiles
// the cascade into the loop instead of calling out for every sample; filterApply runs the same
// step, which keeps their outputs equal to the last bit.

#include "filters/filter.h"
#include "filters/filter_table.h"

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

/// A filter row designed for one sample interval, with its state. Empty (no design) until a
/// Select of an enabled row succeeds; an empty filter passes samples unchanged. Not shared: one
/// object serves one stream of samples on one thread at a time.
class CFilter {
public:
    CFilter() = default;
    CFilter(const CFilter &) = delete;
    CFilter &operator=(const CFilter &) = delete;

    /// Designs row index of kFilterTable for sample interval T (rounded to single precision),
    /// replacing the design held. A row that is not enabled, or an index outside the table,
    /// keeps the design held. When the design fails the filter is left empty. Returns 1.
    int Select(double T, int index);

    /// Select for a row given directly.
    int SelectRow(const FILTER_SPEC &row, double T);

    /// The design held, or null when empty.
    FILTER_HANDLE *Handle() const { return m_handle.get(); }

    /// Puts the filter into the steady state of *first. Does nothing when empty.
    void Start(const float *first) { filterInitState(m_handle.get(), first); }

    /// Filters one sample in place, continuing the stream since Start. When empty, or for a null
    /// x, nothing changes. Unlike filterApply it skips the handle's check word: a held design is
    /// always complete.
    void Sample(float *x) {
        if (!m_handle || x == nullptr)
            return;
        FILTER_DESIGN &d = *m_handle->design;
        *x = static_cast<float>(filterRunSections(d, *x) * d.gain);
    }

    /// Filters x[0 .. n) in place, continuing the stream: the values of n calls of Sample, in
    /// fewer steps for the layouts of the table's designs. Nothing changes when empty or for a
    /// null x.
    void SampleBlock(float *x, int n);

    /// Releases the design; the filter is empty afterwards.
    void Release() { m_handle.reset(); }

private:
    FilterHandlePtr m_handle;
};
