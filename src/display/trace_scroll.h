#pragma once
// Drawing live data as it scrolls. While the window follows the newest samples, its view moves
// forward by whole pixel columns (display/live_view.h) and new samples arrive at the right. The
// plot of the previous picture then needs no full redraw: its pixels move left by the shift,
// and only the columns that can have changed are scanned and drawn again, with the amplitude
// windows the picture was drawn with. The result is the plot a full redraw of the same scene
// with the same windows draws, pixel for pixel.
//
// What changes in a trace's columns: at the left, the first column of the new view loses the
// samples before the view, and the columns after it may start the curve anew; at the right, the
// columns uncovered by the shift and those from the first column a new sample lands in. The
// columns between are the old ones moved left, and so are their pen moves and pixels, except
// those of the join line out of the last kept column into the first rescanned one (and the
// join into the first kept column, which starts in the last rescanned column at the left): the
// cleared pixel ranges take in the kept column where such a join starts, and each range is
// drawn again from every column whose moves reach into it, clipped to the range.
//
// A trace whose samples do not fall into the three parts in storage order (a packet stored
// after later ones, reaching across a boundary) is scanned and drawn again whole.

#include <cstdint>
#include <vector>

#include "display/amplitude.h"
#include "display/trace.h"
#include "display/trace_columns.h"
#include "display/trace_redraw.h"

/// The last picture drawn, as a later ScrollRedraw needs it: the view, the geometry and
/// processing it was drawn for, and the columns of every displayed trace.
struct ScrollCache {
    /// One display position.
    struct Position {
        const CTrace *trace = nullptr; ///< null: the position showed no trace
        int32_t traceIndex = -1;
        LiftedRect plot;
        LiftedRect band;
        int32_t ampMin = 0; ///< the amplitude window drawn
        int32_t ampMax = 0;
        TraceColumns columns;
    };

    bool valid = false; ///< false: nothing was kept, or the picture cannot be scrolled
    TimeWindow view;
    int32_t width = 0;
    int32_t height = 0;
    int32_t axisHeight = 0;
    bool invert = false;
    std::vector<Position> positions; ///< in display order

    /// The measured range of the trace at display position pos in the cached view, from its
    /// columns: what the amplitude modes measure in a full redraw of that view. -1 .. 1 for a
    /// position outside the cache.
    AmplitudeRange Range(int pos) const;
};

/// Keeps in *cache what a full redraw of scene for a window width x height drew: the layout
/// and windows as the traces hold them now and columns, the column passes of the display
/// positions in order. A picture drawn with clipping off or a filter is kept as not valid.
void KeepScrollCache(const TraceScene &scene, int32_t width, int32_t height,
                     std::vector<TraceColumns> columns, ScrollCache *cache);

/// Brings the plot bitmap of *bitmaps, drawn for the view of *cache, to the view of scene: the
/// cached view moved forward by k >= 0 whole columns (ScrollColumns). dirtyFrom[i] is, for trace
/// i of scene.traces, at or before the time of every sample the cached picture did not draw
/// and the new view holds (those added since, at the end of its segments; +infinity: none) and
/// of every sample removed from within the new view. Moves the plot's pixels left by k, scans
/// and draws again only the columns that can have changed, replaces the time axis when k > 0,
/// and updates the cache; the traces' amplitude windows are used as they are, never changed.
/// Returns false, drawing nothing and leaving the cache, when a full Redraw is needed instead:
/// no valid cache, another window height, display order, trace, layout or amplitude window
/// than the cached picture's, clipping off, a filter (its output depends on the first sample
/// in view), another inversion, a view that is not a whole-column forward move, a dirtyFrom
/// shorter than the traces, or so many columns to draw again that a full redraw costs as much.
bool ScrollRedraw(const TraceScene &scene, int32_t height, const std::vector<double> &dirtyFrom,
                  TraceBitmaps *bitmaps, ScrollCache *cache);
