#pragma once
// The geometry of the trace window: a label strip 100 pixels wide on the left, a time-axis strip
// of the axis height along the bottom, and the plot area above it split into one horizontal band
// per displayed trace. Display position 0 is the lowest band, directly above the axis; the rows
// that do not divide evenly stay empty at the top. Band and plot rectangles count y upward from
// the bottom edge of the window (lifted y): lifted y v is drawn at row H - v.

#include <cstdint>

#include "display/display_settings.h"

class CDisplayList;

inline constexpr int32_t kLabelWidth = 100; ///< width of the label strip; the plot starts here

/// The window geometry as of the last layout.
struct TraceGeometry {
    int32_t rightEdge = 0;          ///< W - 1
    int32_t height = 0;             ///< H
    int32_t plotLeft = kLabelWidth; ///< left end of the plot, for the mouse arithmetic
    int32_t plotRight = 0;          ///< W - 1
};

/// The height of the time-axis strip for a font whose "WWW" is textHeight pixels high: room
/// for two lines of tick labels.
inline int32_t AxisHeightFor(int32_t textHeight) {
    return 2 * textHeight + 8;
}

/// Lays out the bands of the displayed traces in a window width x height with an axis strip
/// axisHeight high: writes m_bandRect and m_plotRect of every displayed trace and *geometry.
/// *currentTrace becomes -1 when nothing is displayed and 0 when it is past the last display
/// position. Returns the number of displayed traces.
int LayoutTraces(TraceList traces, const CDisplayList &display, int32_t width, int32_t height,
                 int32_t axisHeight, TraceGeometry *geometry, int32_t *currentTrace);
