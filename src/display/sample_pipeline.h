#pragma once
// The processed samples of a trace: the samples of the view window, segment by segment in stored
// order, each negated when inversion is on and run through the filter when one is selected. Scaling
// (display/amplitude.h) measures them and drawing (display/trace_columns.h) draws them; both go
// through this file so that the window and the drawn curve agree exactly.
//
// A segment's sample i lies at time i·T + s. Those times grow with i, so the samples of a view
// window form one index range per segment; it is found with a few evaluations of that exact
// expression instead of a test per sample.

#include <cstddef>
#include <cstdint>

#include "filters/filter_state.h"

class CTrace;
class CTraceSegment;

/// The indices [first, end) of a segment's samples.
struct SampleRange {
    int32_t first = 0;
    int32_t end = 0;
    int32_t Count() const { return end - first; }
};

/// Time of sample i of a segment beginning at s, for sample interval T.
inline double SampleTime(int32_t i, double T, double s) {
    return double(i) * T + s;
}

/// The sample interval 1 / m_sampleRate of a trace into *T. Returns false, leaving *T alone,
/// when the rate is not a finite positive number or the interval would not be: such a trace has
/// no sample times and shows nothing.
bool TraceInterval(const CTrace &trace, double *T);

/// Whether the view window [vb, ve] holds usable times: both finite and vb <= ve.
bool ViewUsable(double vb, double ve);

/// The samples of seg with vb <= time <= ve (the first one past ve ends the run), or an empty
/// range when the segment does not reach into the view window or has no samples.
SampleRange ViewRange(const CTraceSegment &seg, double T, double vb, double ve);

/// x as an index, for a first guess: 0 for anything below 1 or NaN, INT32_MAX beyond the range.
inline int32_t IndexGuess(double x) {
    if (!(x > 0.0))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    return int32_t(x);
}

/// The smallest index in [lo, hi) for which pred holds, or hi. pred must be false up to some
/// index and true from there on; guess is where to start looking.
template <class Pred> int32_t FirstIndexWhere(int32_t lo, int32_t hi, int32_t guess, Pred pred) {
    if (lo >= hi)
        return hi;
    if (guess < lo)
        guess = lo;
    if (guess >= hi)
        guess = hi - 1;
    // Gallop away from the guess until the boundary is bracketed, then bisect: a good guess costs
    // two evaluations, a bad one only a logarithm more.
    int32_t below = lo - 1; // pred false here (or before the range)
    int32_t above = hi;     // pred true here (or past the range)
    if (pred(guess)) {
        above = guess;
        for (int64_t step = 1; above - step >= lo; step *= 2) {
            const int32_t probe = int32_t(above - step);
            if (!pred(probe)) {
                below = probe;
                break;
            }
            above = probe;
        }
    } else {
        below = guess;
        for (int64_t step = 1; below + step < hi; step *= 2) {
            const int32_t probe = int32_t(below + step);
            if (pred(probe)) {
                above = probe;
                break;
            }
            below = probe;
        }
    }
    while (above - below > 1) {
        const int32_t mid = below + (above - below) / 2;
        if (pred(mid))
            above = mid;
        else
            below = mid;
    }
    return above;
}

/// Marks the upper halves of the vector registers clean, on processors that have them, before a
/// long pass of SSE code. Graphics code built for wider vectors can leave them dirty (the
/// drawing library's fills and painters do), and on such processors every later SSE
/// instruction then waits on the stale upper halves: the sample passes run three times slower.
void ClearUpperVectorState();

/// -v, with the one value that has no negative, INT32_MIN, taken to INT32_MAX.
inline int32_t NegateSample(int32_t v) {
    return v == INT32_MIN ? INT32_MAX : -v;
}

/// f truncated toward zero; values beyond the 32-bit range give its nearer end, NaN gives 0.
inline int32_t TruncateSample(float f) {
    if (f >= 2147483648.0f)
        return INT32_MAX;
    if (f >= -2147483648.0f)
        return int32_t(f);
    return f != f ? 0 : INT32_MIN;
}

/// Widens lo and hi to the smallest and largest of p[0 .. n).
void WidenRange(const int32_t *p, size_t n, int32_t &lo, int32_t &hi);

/// Turns one trace's samples of the view window, taken in order, into processed values: negated
/// when inverting, and when filtering converted to single precision, passed through the pass's
/// own filter (started in the steady state of the first sample) and truncated back. One
/// processor serves one pass; the samples must be handed to it in stored order. Processors hold
/// no shared state, so passes may run side by side, on one thread or on several.
class SampleProcessor {
public:
    /// A pass negating when invert is set and, when filterIndex >= 0, filtering through row
    /// filterIndex designed for sample interval T. A row that cannot be designed for T leaves
    /// the samples as they are.
    SampleProcessor(bool invert, int32_t filterIndex, double T);

    /// The processed value of the next sample.
    int32_t Process(int32_t v);
    /// Processes the next n samples p[0 .. n) and widens lo and hi with their values.
    void Widen(const int32_t *p, int32_t n, int32_t &lo, int32_t &hi);

private:
    void WidenFiltered(const int32_t *p, int32_t n, int32_t &lo, int32_t &hi);

    bool m_invert;
    bool m_filtering;
    bool m_started = false;
    CFilter m_filter;
};
