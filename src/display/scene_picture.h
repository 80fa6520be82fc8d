#pragma once
// The trace window's picture of a scene, in one place: where the label strip, the plot and the
// time axis go in the window, and what is painted over them from the display list and the
// current trace (the marks, the current trace's bar, the dotted grid lines). The trace window
// paints its bitmaps through PaintScene and adds what only it has (pending selections, the
// crosshair); ComposeScene draws a scene from nothing into one image, as the window would show
// it, for callers without a window (quaver-cli render, tests); DrawScene draws the same parts
// straight on a device context, so that on a vector device (an SVG file) they stay vectors.

#include <cstdint>

#include <QImage>

#include "display/trace_redraw.h"
#include "platform/dc.h"

/// Colour of the bar that marks the current trace's label.
inline constexpr COLORREF kCurrentTraceColor = RGB(255, 128, 0);
/// Colour of the window where no picture covers it (the last column of the time-axis strip).
inline constexpr COLORREF kSceneBackdrop = RGB(192, 192, 192);

/// What painting needs besides the scene and its bitmaps.
struct ScenePaint {
    int32_t height = 0;        ///< the window height the bitmaps were laid out for
    int laidOut = 0;           ///< traces laid out by the last layout
    int32_t currentTrace = -1; ///< index in the scene's traces of the barred label; -1: none
};

/// The current trace of a window in which no label has been pressed: the trace in the lowest
/// band; -1 when nothing is displayed.
int32_t DefaultCurrentTrace(const TraceScene &scene);

/// Paints bitmaps on dc as the trace window shows them: the label strip at (0, 0) with the marks
/// of the marked traces and the current trace's bar, plot at (100, 0) (the window's plot bitmap,
/// or the picture of a pan in progress), the time axis at (100, H - A) and the grid lines over
/// them. A null bitmap is skipped, and so are the marks and the bar without a label strip.
void PaintScene(CDC &dc, const TraceScene &scene, const TraceBitmaps &bitmaps, const CBitmap &plot,
                const ScenePaint &paint);

/// Lays out and draws scene for a window width x height (Redraw: the traces' amplitude windows
/// and rectangles change as a redraw changes them) and paints it with currentTrace's label
/// barred (-1: none) into a new image of that size, in the window's format (32-bit RGB), on the
/// window's backdrop. Null when a side is not positive.
QImage ComposeScene(const TraceScene &scene, int32_t width, int32_t height, int32_t currentTrace);

/// Lays out scene as ComposeScene does and draws it on dc, a context of a device at least width x
/// height, without bitmaps: each part (label strip with marks and bar, plot, time axis, grid
/// lines) straight on dc in its rectangle of the window, clipped to it.
void DrawScene(CDC &dc, const TraceScene &scene, int32_t width, int32_t height,
               int32_t currentTrace);
