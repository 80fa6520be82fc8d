#pragma once
// The trace window's off-screen pictures and the operations that rebuild them. A full redraw
// lays out the bands, passes once over each trace's samples in view (side by side on several
// cores when they are many), computes the amplitude windows from what the passes measured and
// draws the label strip, the time axis and every trace into new bitmaps; the vertical
// adjustments redraw single traces into the existing plot bitmap. The window keeps one
// TraceBitmaps, swaps in the result of Redraw under its lock, and its paint handler copies the
// bitmaps to the screen.

#include <cstdint>
#include <vector>

#include "display/display_settings.h"
#include "display/trace_columns.h"
#include "display/trace_layout.h"
#include "platform/gdi_objects.h"

class CDisplayList;
struct ScrollCache;

/// The bitmaps painting shows (a bitmap that could not be created stays null and is skipped).
struct TraceBitmaps {
    CBitmap plot;   ///< (W - 100) x (H - A), shown at client (100, 0): background and traces
    CBitmap labels; ///< 100 x H, shown at (0, 0): the label strip
    CBitmap axis;   ///< (W - 101) x A, shown at (100, H - A): the time axis
    std::vector<int32_t> tickXs; ///< client x of every labelled tick, for the grid lines
};

/// What the window shows: its traces, the display order, the view window, its settings and the
/// height of its time-axis strip.
struct TraceScene {
    TraceList traces;
    const CDisplayList *display = nullptr;
    TimeWindow view;
    DisplaySettings settings;
    int32_t axisHeight = 0;
};

/// The steps of a full redraw before drawing: the layout (into *geometry and the traces'
/// rectangles, resetting *currentTrace as the layout does), the column pass of every displayed
/// trace and the amplitude step from their ranges. Returns the columns, one per displayed
/// trace in display order.
std::vector<TraceColumns> LayOutScene(const TraceScene &scene, int32_t width, int32_t height,
                                      TraceGeometry *geometry, int32_t *currentTrace);

/// Full redraw for a window width x height: the layout (into *geometry and the traces'
/// rectangles, resetting *currentTrace as the layout does), the column pass of every displayed
/// trace, the amplitude step from their ranges, then new label, axis and plot bitmaps in
/// *bitmaps. With a cache, the picture's view, geometry, windows and columns are kept there
/// for ScrollRedraw (display/trace_scroll.h). Returns the number of displayed traces.
int Redraw(const TraceScene &scene, int32_t width, int32_t height, TraceGeometry *geometry,
           int32_t *currentTrace, TraceBitmaps *bitmaps, ScrollCache *cache = nullptr);

/// A new label strip 100 x height with the label of every displayed trace.
CBitmap RenderLabels(const TraceScene &scene, int32_t height);

/// A new time-axis bitmap for a window width pixels wide, from tb to te, with the tick step of
/// the view window; *tickXs is replaced by the client x of the labelled ticks.
CBitmap RenderTimeAxis(const TraceScene &scene, double tb, double te, int32_t width,
                       std::vector<int32_t> *tickXs);

/// Draws the trace at display position pos into plot, a plot bitmap of a window height pixels
/// high laid out before. Does nothing for a position that shows no trace or a null bitmap.
void DrawTraceInto(const TraceScene &scene, int pos, int32_t height, CBitmap *plot);

/// DrawTraceInto for the display positions [0, count), in order; large redraws scan the traces
/// side by side on the processor's cores before drawing them one by one.
void DrawTracesInto(const TraceScene &scene, int count, int32_t height, CBitmap *plot);

/// Redraws the trace at display position pos into plot. With clipping off a trace may cover
/// other bands, so nothing is drawn and false is returned: the caller runs a full Redraw.
bool RedrawTrace(const TraceScene &scene, int pos, int32_t height, CBitmap *plot);

/// "Expand vertical" (expand true) or "Contract vertical": rescales the windows of the marked
/// displayed traces about their middles, draws each into plot, then rebuilds the label strip.
void RescaleMarked(const TraceScene &scene, bool expand, int32_t height, TraceBitmaps *bitmaps);

/// "Shift Up" (up true) or "Shift Down" for the trace with index traceIndex in scene.traces:
/// moves its window by a tenth, draws it into the plot if it is displayed, rebuilds the label
/// strip. Returns false, changing nothing, for an index outside the traces.
bool ShiftTraceWindow(const TraceScene &scene, int32_t traceIndex, bool up, int32_t height,
                      TraceBitmaps *bitmaps);
