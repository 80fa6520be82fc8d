/*
 * Pure window arithmetic on values: nothing here holds state or changes its arguments, and a
 * computed view may begin before zero, which UsableView tells.
 */
#include "display/view_steps.h"

#include <cmath>

#include "display/trace_zoom.h"

double WheelZoomFactor(int angleDelta) {
    return std::pow(1.25, angleDelta / 120.0);
}

TimeWindow ZoomedAbout(TimeWindow view, double t, double factor) {
    return {t - (t - view.begin) / factor, t + (view.end - t) / factor};
}

TimeWindow MovedByWidths(TimeWindow view, double fraction) {
    const double d = (view.end - view.begin) * fraction;
    return {view.begin + d, view.end + d};
}

TimeWindow AtExtentBegin(TimeWindow view, TimeWindow extent) {
    return {extent.begin, extent.begin + (view.end - view.begin)};
}

TimeWindow AtExtentEnd(TimeWindow view, TimeWindow extent) {
    return {extent.end - (view.end - view.begin), extent.end};
}

// NaN at either end fails a comparison, and a finite end above begin bounds begin too.
bool UsableView(TimeWindow view) {
    return view.begin >= 0.0 && view.end > view.begin && std::isfinite(view.end);
}

AmplitudeRange AmplitudeZoomedAbout(AmplitudeRange window, int32_t at, double factor) {
    // Subtracting in double avoids 32-bit overflow. Window 0 to 100 about 25 with factor 2 gives
    // 12.5 and 62.5, rounded to 13 and 63.
    AmplitudeRange zoomed{TruncateToInt32(std::round(at - (at - double(window.min)) / factor)),
                          TruncateToInt32(std::round(at + (window.max - double(at)) / factor))};
    KeepWindowWide(&zoomed.min, &zoomed.max);
    return zoomed;
}
