/*
 * Converts between times and pixel columns and between sample values and rows for the preview
 * panel. MakePreviewGeometry supplies the pixel limits, and PreviewMapsTime is the common guard
 * against a span that can't be divided by. For the overview, ScanOverviewRange has to run first,
 * because OverviewPath scales samples by the range it found; both should be given the same extent.
 * The click and readout functions go the other way, from a mouse position back to a time or an
 * amplitude.
 */
#include "display/preview_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/trace.h"
#include "util/time.h"

namespace {

// A NaN end counts as unset too, since its comparison is false.
bool IsSet(TimeWindow w) {
    return w.begin >= 0.0 && w.end >= 0.0;
}

// Truncation toward zero of v, limited to what an int32_t holds (NaN gives 0).
int32_t TruncateClamped(double v) {
    if (std::isnan(v))
        return 0;
    // The limit comes before the cast because converting a double outside the int32_t range is
    // undefined in C++.
    return int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The state of the pixel column being walked by OverviewPath.
struct Column {
    int32_t x = 0;
    int32_t first = 0;
    // Row of the latest sample, where the pen must stand when the line to the next column begins.
    int32_t last = 0;
    int32_t low = 0;  // smallest row
    int32_t high = 0; // largest row
};

// Closes a column that more than one sample reached: from its first row through its extreme
// rows to its last, which covers every row a line through all its samples would.
void FlushColumn(const Column &c, std::vector<OverviewMove> *path) {
    // With a single row the pen already stands on the right pixel, so no move is needed. Rows 10,
    // 14, 8, 12 instead add lines to 8, 14 and 12, starting from the 10 where the pen entered.
    if (c.low == c.high)
        return;
    path->push_back({false, c.x, c.low});
    path->push_back({false, c.x, c.high});
    path->push_back({false, c.x, c.last});
}

} // namespace

PreviewGeometry MakePreviewGeometry(int32_t width, int32_t height) {
    PreviewGeometry g;
    g.width = width;
    g.height = height;
    // A 208 x 35 panel gets x1 = 204 and y1 = 31, leaving 200 columns and 27 rows between the
    // insets.
    g.x1 = width - kPreviewInset;
    g.y1 = height - kPreviewInset;
    g.frameRight = width;
    g.frameTop = height;
    return g;
}

bool PreviewMapsTime(const PreviewGeometry &g, TimeWindow extent) {
    // An infinite or NaN end is caught through the span. A panel 8 pixels wide fails as well,
    // because x1 = 4 is not greater than x0.
    const double span = extent.end - extent.begin;
    return IsSet(extent) && std::isfinite(span) && span > 0.0 && g.x1 > g.x0;
}

std::optional<int32_t> PreviewX(const PreviewGeometry &g, TimeWindow extent, double t) {
    if (!PreviewMapsTime(g, extent) || std::isnan(t))
        return std::nullopt;
    // Adding 0.5 before the truncation rounds to the nearest pixel. With x0 = 4, x1 = 204 and an
    // extent of 0 to 100, t = 50 gives 104.5 and so x = 104.
    const double x =
        g.x0 + double(g.x1 - g.x0) * (t - extent.begin) / (extent.end - extent.begin) + 0.5;
    // Far outside the panel only the side matters.
    const double reach = 4.0 * std::max(g.width, 1);
    // A panel 200 pixels wide limits x to -800 through 1000.
    return TruncateClamped(std::clamp(x, -reach, reach + g.width));
}

std::optional<double> PreviewTimeAt(const PreviewGeometry &g, TimeWindow extent, int32_t x) {
    if (!PreviewMapsTime(g, extent))
        return std::nullopt;
    // Inverse of PreviewX without the rounding: in the 208-pixel example x = 104 gives 50. An x
    // outside the span gives a time outside the extent, which is not limited here.
    return extent.begin + double(x - g.x0) * (extent.end - extent.begin) / double(g.x1 - g.x0);
}

std::optional<TimeWindow> PreviewClickView(const PreviewGeometry &g, TimeWindow view,
                                           TimeWindow extent, int32_t x) {
    if (!IsSet(view))
        return std::nullopt;
    const std::optional<double> t = PreviewTimeAt(g, extent, x);
    if (!t)
        return std::nullopt;
    const double half = (view.end - view.begin) / 2.0;
    const double width = 2.0 * half;
    TimeWindow moved{*t - half, 0.0};
    moved.end = moved.begin + width;
    // The order of the two shifts decides which edge wins. In an extent of 0 to 100, a 20-wide
    // view clicked at 95 goes from 85..105 to 80..100. A 200-wide view clicked at 50 first becomes
    // -100..100, then 0..200, so it starts at the extent's begin.
    if (extent.end < moved.end) {
        moved.end = extent.end;
        moved.begin = extent.end - width;
    }
    if (extent.begin > moved.begin) {
        moved.begin = extent.begin;
        moved.end = extent.begin + width;
    }
    return moved;
}

OverviewRange ScanOverviewRange(const CTrace &trace, TimeWindow extent) {
    OverviewRange range;
    const double rate = trace.m_sampleRate;
    // Written as a negated comparison so that NaN is rejected along with zero and negative rates.
    if (!(rate > 0.0) || !std::isfinite(rate))
        return range;
    for (const auto &segment : trace.m_segments) {
        for (int32_t j = 0; j < segment->m_count; ++j) {
            const double t = segment->m_begin + double(j) / rate;
            if (t < extent.begin || t > extent.end)
                continue;
            const int32_t v = segment->m_samples[j];
            // The first sample in the extent sets both limits. Starting from the default zeros
            // would stretch a range of 5 to 9 down to 0.
            if (!range.valid) {
                range = {true, v, v};
                continue;
            }
            range.high = std::max(range.high, v);
            range.low = std::min(range.low, v);
        }
    }
    return range;
}

std::vector<OverviewMove> OverviewPath(const CTrace &trace, TimeWindow extent,
                                       const PreviewGeometry &g, const OverviewRange &range) {
    std::vector<OverviewMove> path;
    const double rate = trace.m_sampleRate;
    if (!range.valid || !PreviewMapsTime(g, extent) || !(rate > 0.0) || !std::isfinite(rate))
        return path;
    const double interval = 1.0 / rate;
    // 64 bits: a full 32-bit swing times the span height does not fit in 32.
    const int64_t spread = int64_t(range.high) - range.low;
    const int64_t rows = int64_t(g.y1) - g.y0;
    Column column;
    bool started = false;
    double previous = 0.0;
    for (const auto &segment : trace.m_segments) {
        for (int32_t j = 0; j < segment->m_count; ++j) {
            const double t = segment->m_begin + double(j) / rate;
            if (t < extent.begin || t > extent.end)
                continue;
            // With low 100, high 300 and 27 rows from y0 = 4, a value of 200 lifts to 4 + 27 * 100
            // / 200 = 17, which is row 18 of 35.
            const int64_t value = segment->m_samples[j];
            // A trace of one value has no range to divide by: it runs along the middle.
            const int64_t lifted = spread == 0 ? (int64_t(g.y0) + g.y1) / 2
                                               : g.y0 + rows * (value - range.low) / spread;
            const int32_t x = *PreviewX(g, extent, t);
            const int32_t row = g.height - int32_t(lifted);
            const double step = t - previous;
            previous = t;
            // At 100 samples per second the limit is 0.011 s: a step of 0.010 continues the line,
            // while one missing sample makes 0.020 and breaks it. A negative step means a segment
            // that begins before the previous sample. The first sample has no predecessor, so
            // started is tested before step counts.
            if (!started || step > 1.1 * interval || step < 0.0) {
                // The pending column is written before the jump, as its strokes belong to the old
                // x.
                if (started)
                    FlushColumn(column, &path);
                path.push_back({true, x, row});
                column = {x, row, row, row, row};
                started = true;
            } else if (x == column.x) {
                // Nothing is emitted while samples stay in one column; its extremes are collected
                // until the walk leaves it.
                column.last = row;
                column.low = std::min(column.low, row);
                column.high = std::max(column.high, row);
            } else {
                // Flushing first leaves the pen on the old column's last row, so the line to the
                // new column starts at the sample just before it.
                FlushColumn(column, &path);
                path.push_back({false, x, row});
                column = {x, row, row, row, row};
            }
        }
    }
    // The last column has no successor to trigger its flush.
    if (started)
        FlushColumn(column, &path);
    return path;
}

std::optional<int32_t> PreviewReadoutAmplitude(const PreviewGeometry &g, const OverviewRange &range,
                                               int32_t y) {
    if (!range.valid)
        return std::nullopt;
    // Undoes the lift of OverviewPath: in a 35-pixel panel row 31 gives 0 and so the low value,
    // row 4 gives 27 and so the high one. Row 18 from the 100 to 300 example reads 196 rather than
    // 200, as one row covers several values.
    const double lifted = double(g.height) - g.y0 - y;
    const double spread = double(range.high) - range.low;
    const double rows = double(g.y1) - g.y0;
    // A panel too low to have rows would divide by zero, so it reports the low value.
    if (rows <= 0.0)
        return range.low;
    return TruncateClamped(lifted * spread / rows + range.low + 0.5);
}

std::optional<std::string> PreviewReadoutText(const PreviewGeometry &g, TimeWindow view,
                                              TimeWindow extent, const OverviewRange &range,
                                              int32_t x, int32_t y) {
    if (!IsSet(view) || !IsSet(extent))
        return std::nullopt;
    const std::optional<double> t = PreviewTimeAt(g, extent, x);
    if (!t)
        return std::nullopt;
    // The time is formatted after the checks, so an empty extent returns early. snprintf cuts text
    // that would exceed the buffer and keeps it terminated.
    const char *time = utilTimeString(*t, 1);
    char text[96];
    if (const std::optional<int32_t> a = PreviewReadoutAmplitude(g, range, y))
        std::snprintf(text, sizeof text, "A:%d T:%s", *a, time);
    else
        std::snprintf(text, sizeof text, "T:%s", time);
    return std::string(text);
}
