#pragma once
// The arithmetic behind the trace window's mouse: the time under a pixel column, the count under
// a row of a trace's plot, the view and amplitude windows that the zoom selections produce, the
// shift of a pan, and where the crosshair's readout windows go. The window calls these with its
// geometry; tests call them directly.
//
// The horizontal mapping is the one drawing uses: the plot from plotLeft to plotRight shows the
// view window, so the time at client x is viewBegin + span × (x - plotLeft) / (plotRight -
// plotLeft). Every function here copes with a plot without width or height, an empty view
// window and counts at the ends of the 32-bit range: nothing divides by zero, and a window
// produced here is at least one count wide.

#include <cstdint>

#include "display/amplitude.h"
#include "display/view_window.h"
#include "platform/geometry.h"

/// The horizontal extent of the plot the mouse arithmetic uses (client x).
struct PlotSpan {
    int32_t left = 100;
    int32_t right = 100;
    /// Width in pixels; zero or negative for a window too narrow to show a plot.
    int32_t Width() const { return right - left; }
};

/// x truncated toward zero and held to the 32-bit range; NaN gives 0.
int32_t TruncateToInt32(double x);

/// The time span that dx pixels stand for: span × dx / width. Zero when the plot has no width.
double TimeForPixels(const TimeWindow &view, const PlotSpan &plot, double dx);
/// The time at client x.
double TimeAtX(const TimeWindow &view, const PlotSpan &plot, int32_t x);

/// The view window a time zoom-out selection between client xa and xb (distinct) produces: the
/// old view then fills the selected pixels of the new one. False, with *out unchanged, when the
/// selection or the view has no width.
bool ZoomedOutView(const TimeWindow &view, const PlotSpan &plot, int32_t xa, int32_t xb,
                   TimeWindow *out);

/// A trace's plot rows (lifted y, lower y0 to upper y1) and its amplitude window.
struct PlotRows {
    int32_t y0 = 0;
    int32_t y1 = 0;
    int32_t ampMin = -1;
    int32_t ampMax = 1;
    /// False for a plot too low to map rows to counts.
    bool Usable() const { return y1 > y0; }
};

/// The count at lifted y ly, rounded to the nearest: (max - min) × (ly - y0) / (y1 - y0) + min.
/// The window's minimum when the plot is not usable.
int32_t CountAtRow(const PlotRows &rows, int32_t ly);

/// The amplitude window an amplitude zoom-in selection between rows la and lb (distinct)
/// produces: the counts at the two rows.
AmplitudeRange ZoomedInWindow(const PlotRows &rows, int32_t la, int32_t lb);

/// The amplitude window an amplitude zoom-out selection between rows la and lb (distinct)
/// produces: the old window then fills the selected rows of the new one.
AmplitudeRange ZoomedOutWindow(const PlotRows &rows, int32_t la, int32_t lb);

/// Where the crosshair's time readout of size goes for cursor x in a window width x height:
/// its bottom two rows above the window's bottom, centred on x, kept within x = 102 .. width - 3.
CRect TimeReadoutRect(int32_t x, CSize size, int32_t width, int32_t height);

/// Where the crosshair's amplitude readout of size goes for lifted y ly: in the label strip,
/// its right edge at x = 100, centred on the cursor's row.
CRect AmpReadoutRect(int32_t ly, CSize size, int32_t height);
