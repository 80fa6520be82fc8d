/*
 * Sets the range of counts each displayed trace is drawn over. ApplyScaling lets the mode write
 * base and drawn window together, then ApplyGain recomputes the drawn window from the base.
 * ExpandWindow, ContractWindow and ShiftWindow touch only the drawn window, so their changes last
 * until a mode other than Fixed or a gain other than 1 is applied again. Sums run in 64 bits and
 * are saturated to 32 bits on storing.
 */
#include "display/amplitude.h"

#include <algorithm>
#include <cmath>

#include "display/display_list.h"
#include "display/sample_pipeline.h"
#include "display/trace.h"

namespace {

int32_t Saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Truncation toward zero of a double, saturated to the 64-bit range the window arithmetic
// runs in; NaN gives 0.
int64_t Truncate(double v) {
    if (!(v == v))
        return 0;
    // The bound lies below INT64_MAX, about 9.22e18, so the cast is defined and a 32-bit centre
    // can be added or subtracted without overflow.
    return int64_t(std::clamp(v, -9.0e18, 9.0e18));
}

void SetWindows(CTrace &trace, int32_t min, int32_t max) {
    KeepWindowWide(&min, &max);
    trace.m_ampMin = trace.m_baseMin = min;
    trace.m_ampMax = trace.m_baseMax = max;
}

void SetDrawnWindow(CTrace &trace, int64_t min, int64_t max) {
    int32_t lo = Saturate(min);
    int32_t hi = Saturate(max);
    KeepWindowWide(&lo, &hi);
    trace.m_ampMin = lo;
    trace.m_ampMax = hi;
}

int32_t Magnitude(AmplitudeRange range) {
    // Works in 64 bits because INT32_MIN has no positive 32-bit counterpart; the result is at most
    // INT32_MAX, so callers can negate it.
    return Saturate(std::max(std::abs(int64_t(range.min)), std::abs(int64_t(range.max))));
}

// Scales the drawn window of trace about its middle: the half-height times factor, rounded,
// at least minHalf.
void ScaleWindow(CTrace &trace, double factor, int64_t minHalf) {
    const int64_t mid = (int64_t(trace.m_ampMin) + trace.m_ampMax) / 2;
    const int64_t half = (int64_t(trace.m_ampMax) - trace.m_ampMin) / 2;
    const int64_t g = std::max(Truncate(double(half) * factor + 0.5), minHalf);
    SetDrawnWindow(trace, mid - g, mid + g);
}

} // namespace

void KeepWindowWide(int32_t *min, int32_t *max) {
    if (*max > *min)
        return;
    if (*min < INT32_MAX)
        *max = *min + 1;
    else
        *min = INT32_MAX - 1;
}

AmplitudeRange RangeOfValues(int32_t lo, int32_t hi) {
    if (lo > hi)
        return {};
    if (lo == hi)
        return {Saturate(int64_t(lo) - 1), Saturate(int64_t(hi) + 1)};
    return {lo, hi};
}

AmplitudeRange ScanRange(const CTrace &trace, const TimeWindow &view,
                         const DisplaySettings &settings) {
    // Crossed limits stand for no sample seen yet. If the interval or the view is unusable they
    // stay crossed, and RangeOfValues returns -1 .. 1.
    int32_t lo = INT32_MAX;
    int32_t hi = INT32_MIN;
    double T = 0.0;
    if (TraceInterval(trace, &T) && ViewUsable(view.begin, view.end)) {
        SampleProcessor proc(settings.invert, settings.filterIndex, T);
        ClearUpperVectorState();
        for (const auto &segment : trace.m_segments) {
            const SampleRange range = ViewRange(*segment, T, view.begin, view.end);
            proc.Widen(segment->m_samples + range.first, range.Count(), lo, hi);
        }
    }
    return RangeOfValues(lo, hi);
}

void ApplyScaling(TraceList traces, const CDisplayList &display, const DisplaySettings &settings,
                  const PositionRange &rangeOf) {
    const int n = display.GetCount();
    switch (settings.ampMode) {
    case AmplitudeMode::Fixed:
        break;
    case AmplitudeMode::Auto:
    case AmplitudeMode::Auto0:
        for (int p = 0; p < n; ++p) {
            CTrace *trace = DisplayedTrace(traces, display, p);
            if (trace == nullptr)
                continue;
            const AmplitudeRange range = rangeOf(p);
            if (settings.ampMode == AmplitudeMode::Auto) {
                SetWindows(*trace, range.min, range.max);
            } else {
                const int32_t a = Magnitude(range);
                SetWindows(*trace, -a, a);
            }
        }
        break;
    // Every trace takes the range measured at position 0. Without a trace there the windows stay
    // as they are, though the gain below still applies.
    case AmplitudeMode::Auto1: {
        const CTrace *lowest = DisplayedTrace(traces, display, 0);
        if (lowest == nullptr)
            break;
        const AmplitudeRange range = rangeOf(0);
        for (int p = 0; p < n; ++p) {
            if (CTrace *trace = DisplayedTrace(traces, display, p))
                SetWindows(*trace, range.min, range.max);
        }
        break;
    }
    case AmplitudeMode::AutoA: {
        // Two passes, since the shared height is known only after all traces are measured: ranges
        // -300 .. 120 and -50 .. 800 give every trace -800 .. 800.
        int32_t a = 0;
        for (int p = 0; p < n; ++p) {
            if (DisplayedTrace(traces, display, p) != nullptr)
                a = std::max(a, Magnitude(rangeOf(p)));
        }
        for (int p = 0; p < n; ++p) {
            if (CTrace *trace = DisplayedTrace(traces, display, p))
                SetWindows(*trace, -a, a);
        }
        break;
    }
    }
    if (n == 0 || settings.gain == 1.0)
        return;
    for (int p = 0; p < n; ++p) {
        if (CTrace *trace = DisplayedTrace(traces, display, p))
            ApplyGain(*trace, settings.gain);
    }
}

void ApplyScaling(TraceList traces, const CDisplayList &display, const TimeWindow &view,
                  const DisplaySettings &settings) {
    // The dereference relies on the other overload asking for a range only after DisplayedTrace
    // returned a trace for that position.
    ApplyScaling(traces, display, settings, [&](int p) {
        return ScanRange(*DisplayedTrace(traces, display, p), view, settings);
    });
}

// A base of -100 .. 100 with gain 2 has centre 0 and half 100, which is halved to 50, so the
// window becomes -50 .. 50.
void ApplyGain(CTrace &trace, double gain) {
    const int64_t centre = Truncate(double(int64_t(trace.m_baseMin) + trace.m_baseMax + 1) * 0.5);
    int64_t half = Truncate(double(int64_t(trace.m_baseMax) - trace.m_baseMin + 1) * 0.5);
    half = Truncate(double(half) / gain);
    SetDrawnWindow(trace, centre - half, centre + half);
}

void ExpandWindow(CTrace &trace) {
    ScaleWindow(trace, 0.8333333333333334, 2);
}

void ContractWindow(CTrace &trace) {
    ScaleWindow(trace, 1.2, INT64_MIN);
}

void ShiftWindow(CTrace &trace, bool up) {
    const int64_t height = int64_t(trace.m_ampMax) - trace.m_ampMin;
    // A height of 200 gives a step of 20, so -100 .. 100 moved up becomes -80 .. 120.
    int64_t step = Truncate(double(height) * 0.1 + 0.5);
    if (!up)
        step = -step;
    SetDrawnWindow(trace, trace.m_ampMin + step, trace.m_ampMax + step);
}
