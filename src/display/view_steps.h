#pragma once
// The steps the wheel and the navigation keys take through time and amplitude: zooms about a
// fixed point and moves by a fraction of the view. Free functions, so that each rule can be
// checked without a window.

#include <cstdint>

#include "display/amplitude.h"
#include "display/view_window.h"

/// The zoom factor of a wheel turn of angleDelta eighths of a degree: 1.25 per notch of 120, and
/// the matching fractional power for the partial deltas of high-resolution wheels.
double WheelZoomFactor(int angleDelta);
/// The view narrowed factor times (widened for a factor below 1) about time t, which keeps its
/// place on the screen.
TimeWindow ZoomedAbout(TimeWindow view, double t, double factor);
/// The view moved by fraction of its width (towards later times when positive).
TimeWindow MovedByWidths(TimeWindow view, double fraction);
/// The view with its width, beginning at the extent's begin.
TimeWindow AtExtentBegin(TimeWindow view, TimeWindow extent);
/// The view with its width, ending at the extent's end.
TimeWindow AtExtentEnd(TimeWindow view, TimeWindow extent);
/// True for a view both of whose ends are set and that still spans some time.
bool UsableView(TimeWindow view);
/// The amplitude window narrowed factor times about the count at, which keeps its row; at least
/// one count wide.
AmplitudeRange AmplitudeZoomedAbout(AmplitudeRange window, int32_t at, double factor);
