#pragma once
// Amplitude windows: the range of counts that fills the height of a trace's plot rectangle.
// Every full redraw first computes them (ApplyScaling: the amplitude mode from the processed
// samples in view, then the gain); the vertical commands adjust single windows in place.
//
// The mode writes both the base window (m_baseMin .. m_baseMax) and the drawn window; the gain
// derives the drawn window from the base window only, so gains never compound across redraws.
// No operation here leaves a window narrower than one count: drawing divides by its width.

#include <cstdint>
#include <functional>

#include "display/display_settings.h"

class CDisplayList;

/// A range of counts.
struct AmplitudeRange {
    int32_t min = -1;
    int32_t max = 1;
};

/// Makes *max at least *min + 1, moving *max up (or *min down at the top of the range).
void KeepWindowWide(int32_t *min, int32_t *max);

/// The measured range of processed values whose smallest is lo and largest hi: -1 .. 1 when
/// there were none (lo > hi), v - 1 .. v + 1 when all were v.
AmplitudeRange RangeOfValues(int32_t lo, int32_t hi);

/// The smallest and largest processed sample of trace in the view window, with the inversion
/// and filter of settings, as RangeOfValues gives them.
AmplitudeRange ScanRange(const CTrace &trace, const TimeWindow &view,
                         const DisplaySettings &settings);

/// The measured range of the trace at a display position.
using PositionRange = std::function<AmplitudeRange(int position)>;

/// The amplitude step of a full redraw over the displayed traces, in display order: the mode of
/// settings sets window and base of each (Fixed leaves them) from the ranges rangeOf gives (it
/// is asked only for the positions the mode measures), then a gain other than exactly 1 sets
/// every window from its base.
void ApplyScaling(TraceList traces, const CDisplayList &display, const DisplaySettings &settings,
                  const PositionRange &rangeOf);

/// The amplitude step measuring each trace with ScanRange over view.
void ApplyScaling(TraceList traces, const CDisplayList &display, const TimeWindow &view,
                  const DisplaySettings &settings);

/// Sets the drawn window of trace from its base window magnified by gain (> 1 magnifies).
void ApplyGain(CTrace &trace, double gain);

/// Shrinks the drawn window about its middle to 5/6 of its half-height, at least 2 counts.
void ExpandWindow(CTrace &trace);
/// Widens the drawn window about its middle to 6/5 of its half-height.
void ContractWindow(CTrace &trace);
/// Moves the drawn window by a tenth of its height: up (towards larger counts) for up, else down.
void ShiftWindow(CTrace &trace, bool up);
