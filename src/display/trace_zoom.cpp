/*
 * Turns pixel columns and rows of a trace plot into times and counts, and pairs of them into new
 * view or amplitude windows. The work is done in double or 64-bit integers, and counts pass
 * through TruncateToInt32 at the end, so intermediate values may exceed the 32-bit range. No state
 * is kept: the caller passes in the geometry and stores the result.
 */
#include "display/trace_zoom.h"

#include <algorithm>
#include <cmath>

namespace {

AmplitudeRange Window(double lo, double hi) {
    AmplitudeRange range{TruncateToInt32(lo), TruncateToInt32(hi)};
    KeepWindowWide(&range.min, &range.max);
    return range;
}

} // namespace

int32_t TruncateToInt32(double x) {
    // NaN is the one value unequal to itself. It and out-of-range values must be caught before the
    // cast, which is undefined for them.
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return int32_t(x);
}

double TimeForPixels(const TimeWindow &view, const PlotSpan &plot, double dx) {
    // The 0 returned here makes TimeAtX give view.begin for any column, so ZoomedOutView sees two
    // equal times and returns false.
    if (plot.Width() <= 0)
        return 0.0;
    return (view.end - view.begin) * dx / plot.Width();
}

double TimeAtX(const TimeWindow &view, const PlotSpan &plot, int32_t x) {
    return view.begin + TimeForPixels(view, plot, double(x) - plot.left);
}

bool ZoomedOutView(const TimeWindow &view, const PlotSpan &plot, int32_t xa, int32_t xb,
                   TimeWindow *out) {
    const double t1 = TimeAtX(view, plot, std::min(xa, xb));
    const double t2 = TimeAtX(view, plot, std::max(xa, xb));
    const double w = t2 - t1;
    const double span = view.end - view.begin;
    if (!(w > 0.0) || !(span > 0.0))
        return false;
    // Example: view 0..10, plot 100..200, columns 120 and 170 give t1 = 2, t2 = 7, w = 5. The
    // result is -4..16, in which the old 0 and 10 fall at 20% and 70%, the selected columns.
    out->begin = view.begin - span * (t1 - view.begin) / w;
    out->end = out->begin + span * span / w;
    return true;
}

int32_t CountAtRow(const PlotRows &rows, int32_t ly) {
    if (!rows.Usable())
        return rows.ampMin;
    const double range = double(rows.ampMax) - rows.ampMin;
    return TruncateToInt32(range * (double(ly) - rows.y0) / (double(rows.y1) - rows.y0) +
                           rows.ampMin + 0.5);
}

AmplitudeRange ZoomedInWindow(const PlotRows &rows, int32_t la, int32_t lb) {
    if (!rows.Usable())
        return {rows.ampMin, rows.ampMax};
    const double range = double(rows.ampMax) - rows.ampMin;
    const double height = double(rows.y1) - rows.y0;
    const auto count = [&](int32_t ly) {
        return rows.ampMin + range * (double(ly) - rows.y0) / height + 0.5;
    };
    return Window(count(std::min(la, lb)), count(std::max(la, lb)));
}

AmplitudeRange ZoomedOutWindow(const PlotRows &rows, int32_t la, int32_t lb) {
    if (!rows.Usable())
        return {rows.ampMin, rows.ampMax};
    const int32_t lo = std::min(la, lb);
    const int32_t hi = std::max(la, lb);
    const int64_t mn = rows.ampMin;
    const int64_t range = int64_t(rows.ampMax) - mn;
    const int64_t height = int64_t(rows.y1) - rows.y0;
    // The counts at the selected rows in integer arithmetic (truncating like the drawing's row
    // mapping), 64 bits wide so that tall plots of wide windows cannot overflow.
    double vlo = double((lo - int64_t(rows.y0)) * range / height + mn);
    double vhi = double((hi - int64_t(rows.y0)) * range / height + mn);
    if (vhi == vlo) {
        // Both rows truncate to one count: take the exact values, which differ.
        vlo = double(mn) + double(range) * (double(lo) - rows.y0) / double(height);
        vhi = double(mn) + double(range) * (double(hi) - rows.y0) / double(height);
    }
    const double r = vhi - vlo;
    // Example: counts 0..1000 over rows 0..100, selection 20 to 70: vlo = 200, vhi = 700, r = 500,
    // so the minimum is -400 and the maximum 2000 - 400 = 1600.
    const int32_t newMin = TruncateToInt32(double(mn) - double(range) * (vlo - double(mn)) / r);
    return Window(newMin, double(range) * double(range) / r + newMin);
}

CRect TimeReadoutRect(int32_t x, CSize size, int32_t width, int32_t height) {
    int32_t left = x - size.cx / 2;
    if (left + size.cx > width - 3)
        left = width - 3 - size.cx;
    // This limit is applied last, so in a narrow window it wins over the right-hand one.
    if (left < 102)
        left = 102;
    const int32_t bottom = height - 2;
    return {left, bottom - size.cy, left + size.cx, bottom};
}

CRect AmpReadoutRect(int32_t ly, CSize size, int32_t height) {
    // Lifted y grows upward from the window's bottom, hence the subtraction from height: height
    // 400, ly 150 and cy 20 give 240..260, centred on 250.
    const int32_t top = height - ly - size.cy / 2;
    return {100 - size.cx, top, 100, top + size.cy};
}
