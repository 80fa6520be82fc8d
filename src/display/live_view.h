#pragma once
// The view window of live data: it follows the newest sample and advances by whole pixel
// columns, so that the picture of the previous view can be moved left by whole pixels and only
// its changed columns drawn again (display/trace_scroll.h).
//
// Times are seconds since 1970 as doubles. Every double in [2^30, 2^31) s (the years 2004 to
// 2038) is a multiple of 2^-22 s, and a column time that is a multiple of 2^-20 s keeps every
// view begin, end and sample time on that grid: with such views the column of a sample computed
// from the old view and from the new one differ by exactly the shift (see live_view.cpp).
//
// `columns` is the number of column widths across the view: x1 - x0 of the plot rectangle, so
// that a view of columns x ColumnSeconds maps each column width to one pixel.

#include <cstdint>

#include "display/view_window.h"

/// width / columns rounded to the nearest multiple of 2^-20 s, at least 2^-20 s. columns below
/// 1 count as 1; a width that is not a positive finite number gives 2^-20 s.
double ColumnSeconds(double width, int32_t columns);

/// The view of columns columns of ColumnSeconds(width, columns) each whose end is the first
/// multiple of that column time at or after newest, and whose begin lies columns column times
/// before it; both ends are exact multiples of the column time. A newest that is not finite or
/// lies 2^40 s or more from 1970 gives an unset window (-1 .. -1).
TimeWindow FollowingView(double newest, double width, int32_t columns);

/// k when to is from moved forward by exactly k >= 0 whole columns of the same width
/// ((from.end - from.begin) / columns, a multiple of 2^-20 s of at most 4096 s), both windows
/// lying within [2^30, 2^31) s and columns x span below 2^31, so that the column formula shifts
/// exactly; -1 otherwise.
int32_t ScrollColumns(TimeWindow from, TimeWindow to, int32_t columns);
