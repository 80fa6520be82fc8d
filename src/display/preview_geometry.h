#pragma once
// The arithmetic of the preview panel, the 35-pixel strip below the trace window: its whole
// width stands for the data extent, a box marks the view window inside it, and an overview of
// the current trace runs across it. Vertical values count upward from the bottom edge, as in
// the trace window; lifted y v is drawn at row H - v.
//
// The extent may be unset (-1), empty or far narrower than the view (after a pan): every
// mapping here checks that first instead of dividing by a zero span, and keeps the pixel
// positions it returns within a few panel widths, so that a view far outside the extent draws
// its box out of sight rather than overflowing an int.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/view_window.h"

class CTrace;

inline constexpr int32_t kPreviewHeight = 35; ///< the panel's height in pixels
inline constexpr int32_t kPreviewInset = 4;   ///< margin of the extent span and the overview

/// Where things go in a panel of width x height pixels.
struct PreviewGeometry {
    int32_t width = 0;          ///< W
    int32_t height = 0;         ///< H
    int32_t x0 = kPreviewInset; ///< x of the extent's begin
    int32_t x1 = 0;             ///< x of the extent's end: W - 4
    int32_t y0 = kPreviewInset; ///< lifted y of the overview's lowest value
    int32_t y1 = 0;             ///< lifted y of its highest value: H - 4
    int32_t frameLeft = 1;
    int32_t frameRight = 0; ///< W
    int32_t frameBottom = 0;
    int32_t frameTop = 0; ///< H
};

/// The geometry of a panel width x height pixels.
PreviewGeometry MakePreviewGeometry(int32_t width, int32_t height);

/// True when extent is set (neither end negative) and spans a positive, finite time, and the
/// geometry has room between x0 and x1: only then do times map to x and back.
bool PreviewMapsTime(const PreviewGeometry &g, TimeWindow extent);

/// The x of time t, rounded to the nearest pixel (halves up), limited to a few panel widths
/// either side of the panel. nullopt when PreviewMapsTime is false.
std::optional<int32_t> PreviewX(const PreviewGeometry &g, TimeWindow extent, double t);

/// The time at x. nullopt when PreviewMapsTime is false.
std::optional<double> PreviewTimeAt(const PreviewGeometry &g, TimeWindow extent, int32_t x);

/// The view window after a click at x: as wide as view, centred on the time at x, then moved
/// inside the extent: first so that it ends no later than the extent, then so that it begins no
/// earlier (a view wider than the extent starts at its begin). nullopt, for a click to be
/// ignored, while the view or the extent is unset or PreviewMapsTime is false.
std::optional<TimeWindow> PreviewClickView(const PreviewGeometry &g, TimeWindow view,
                                           TimeWindow extent, int32_t x);

/// The highest and lowest sample of the overview trace; unset while no overview is drawn.
struct OverviewRange {
    bool valid = false;
    int32_t high = 0;
    int32_t low = 0;

    bool operator==(const OverviewRange &) const = default;
};

/// The highest and lowest sample of trace whose time (segment begin + j / sample rate) lies
/// within the extent, ends included. Invalid for a trace without such samples and for a trace
/// whose sample rate is not a positive finite number (its sample times are unknown).
OverviewRange ScanOverviewRange(const CTrace &trace, TimeWindow extent);

/// One pen move of the overview: a line to (x, row), or a jump there when move is set.
struct OverviewMove {
    bool move = false;
    int32_t x = 0;
    int32_t row = 0;

    bool operator==(const OverviewMove &) const = default;
};

/// The overview of trace across the panel: every sample within the extent, in segment order, at
/// x of its time and lifted y = y0 + (y1 - y0)·(sample - low) / (high - low) (integer division),
/// drawn at row H - y; a trace of one value runs along the middle of the span. A sample more
/// than 1.1 sample intervals after the previous one, or earlier than it, starts a new line.
/// Samples falling into the same pixel column are joined into one vertical stroke per column
/// (first, lowest, highest and last row), which draws the same pixels as a line through every
/// sample at the cost of a few moves per column. Empty for an invalid range.
std::vector<OverviewMove> OverviewPath(const CTrace &trace, TimeWindow extent,
                                       const PreviewGeometry &g, const OverviewRange &range);

/// The amplitude the readout shows for screen row y: (H - y0 - y)·(high - low)/(y1 - y0) + low,
/// plus 0.5, truncated toward zero. nullopt while the range is invalid.
std::optional<int32_t> PreviewReadoutAmplitude(const PreviewGeometry &g, const OverviewRange &range,
                                               int32_t y);

/// The status bar text for the mouse at (x, y): "A:%d T:%s" with the time in format code 1, or
/// "T:%s" alone while no overview gives an amplitude. nullopt (nothing to show) while the view
/// or the extent is unset.
std::optional<std::string> PreviewReadoutText(const PreviewGeometry &g, TimeWindow view,
                                              TimeWindow extent, const OverviewRange &range,
                                              int32_t x, int32_t y);
