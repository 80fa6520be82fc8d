/*
 * Reduces the samples of a trace in view to pixel columns and maps processed values to rows.
 * ScanColumns hands each segment's samples in view to one ColumnRecorder, which asks ColumnMapper
 * where each column ends and keeps the first, smallest and largest value of the run. One
 * SampleProcessor and the time of the last recorded sample serve all segments, so the result
 * depends on the order of the list.
 */
#include "display/trace_columns.h"

#include <cmath>
#include <cstdlib>

#include "display/sample_pipeline.h"

namespace {

// Products of a 32-bit value range and a 32-bit row range need more than 64 bits; rows are
// computed once per column, so exact wide arithmetic costs nothing that shows.
__extension__ using Wide = __int128;

int32_t ToInt32(Wide v) {
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return int32_t(v);
}

} // namespace

ColumnMapper::ColumnMapper(const ColumnGeometry &g)
    : m_g(g), m_width(double(g.x1) - double(g.x0)), m_span(g.viewEnd - g.viewBegin) {
    // RowOf divides by ampMax - ampMin, so the window must not be empty.
    KeepWindowWide(&m_g.ampMin, &m_g.ampMax);
}

int32_t ColumnMapper::ColumnOf(double t) const {
    // With x0 = 100, x1 = 1100 and a view of 0 to 100 s, t = 10 gives 200.5 and so column 200.
    const double x = (t - m_g.viewBegin) * m_width / m_span + m_g.x0 + 0.5;
    // Converting a double outside the int32_t range is undefined, so both ends are cut off first;
    // the negated comparison also sends NaN to INT32_MIN.
    if (!(x > -2147483648.0))
        return INT32_MIN;
    if (!(x < 2147483648.0))
        return INT32_MAX;
    return int32_t(x);
}

double ColumnMapper::NextColumnTime(int32_t x) const {
    // Solves the formula of ColumnOf for the time at which it reaches x + 1: in the example there,
    // column 200 gives 10.05 s, where column 201 begins.
    return m_g.viewBegin + (double(x) + 0.5 - m_g.x0) * m_span / m_width;
}

int32_t ColumnMapper::RowOf(int32_t v) const {
    const int32_t mn = m_g.ampMin;
    const int32_t mx = m_g.ampMax;
    if (!m_g.clipOff)
        v = std::max(mn, std::min(mx, v));
    // For a window of -3000 to 3000, y0 = 10 and y1 = 110, the value 0 lifts to 3000 * 100 / 6000
    // + 10 = 60, which is row 440 at height 500.
    Wide ly = (Wide(v) - mn) * (Wide(m_g.y1) - m_g.y0) / (Wide(mx) - mn) + m_g.y0;
    // The lifted y is an integer already; adding 0.5 and truncating toward zero moves only the
    // negative ones, one step up.
    if (ly < 0)
        ly += 1;
    Wide row = Wide(m_g.height) - ly;
    if (m_g.clipOff)
        row = std::max(Wide(0), std::min(Wide(m_g.height) - m_g.axisHeight, row));
    return ToInt32(row);
}

void ColumnRecorder::Run(const int32_t *samples, SampleRange range, double s, double T,
                         SampleProcessor &proc) {
    const double gapLimit = 1.1 * T;
    int32_t a = range.first;
    while (a < range.end) {
        const double ta = SampleTime(a, T, s);
        const int32_t x = m_map.ColumnOf(ta);
        const int32_t b = ColumnEnd(a, x, range.end, s, T);
        // A run that starts in the last column, as when two segments meet within one pixel, only
        // widens its extremes; its first value and its entry stay.
        if (!m_columns.empty() && m_columns.back().x == x) {
            PixelColumn &last = m_columns.back();
            proc.Widen(samples + a, b - a, last.lo, last.hi);
        } else {
            PixelColumn c;
            c.x = x;
            if (!m_columns.empty() && m_columns.back().x > 0) {
                // Measured from the last sample recorded, which may belong to the previous
                // segment: at T = 0.01 s a step above 0.011 s makes a jump.
                const double step = ta - m_prevT;
                c.entry = step > gapLimit || step < 0.0 ? ColumnEntry::Jump : ColumnEntry::Join;
            }
            // The first sample is processed alone because its value is kept; Widen then takes the
            // rest, so the processor sees each sample once and in order.
            c.first = proc.Process(samples[a]);
            c.lo = c.hi = c.first;
            proc.Widen(samples + a + 1, b - a - 1, c.lo, c.hi);
            m_columns.push_back(c);
        }
        m_prevT = SampleTime(b - 1, T, s);
        a = b;
    }
}

int32_t ColumnRecorder::ColumnEnd(int32_t a, int32_t x, int32_t end, double s, double T) const {
    const int direction = m_map.Direction();
    if (direction == 0)
        return end;
    int32_t guess = a + 1;
    // Only a starting point for the search, since rounding can put it a sample off; the exact
    // column test below decides. The search starts at a + 1, so Run always moves forward.
    if (direction > 0)
        guess = IndexGuess((m_map.NextColumnTime(x) - s) / T);
    return FirstIndexWhere(a + 1, end, guess, [&](int32_t i) {
        const int32_t column = m_map.ColumnOf(SampleTime(i, T, s));
        return direction > 0 ? column > x : column < x;
    });
}

TraceColumns ScanColumns(const CTrace &trace, const ColumnGeometry &g, bool invert,
                         int32_t filterIndex) {
    TraceColumns out;
    double T = 0.0;
    if (!TraceInterval(trace, &T) || !ViewUsable(g.viewBegin, g.viewEnd))
        return out;
    SampleProcessor proc(invert, filterIndex, T);
    ClearUpperVectorState();
    if (!(g.viewEnd > g.viewBegin)) {
        // No column width to map times to: the samples at the one instant are measured only.
        for (const auto &segment : trace.m_segments) {
            const SampleRange range = ViewRange(*segment, T, g.viewBegin, g.viewEnd);
            proc.Widen(segment->m_samples + range.first, range.Count(), out.lo, out.hi);
        }
        return out;
    }
    const ColumnMapper mapper(g);
    // Time-ordered segments give at most one column per pixel, and one more at each end.
    constexpr int64_t kMostReserved = 1 << 16;
    // A starting capacity, not a limit: segments out of time order can produce more columns, and
    // the vector then grows.
    out.columns.reserve(size_t(std::min(std::abs(int64_t(g.x1) - g.x0) + 2, kMostReserved)));
    ColumnRecorder recorder(mapper, out.columns);
    for (const auto &segment : trace.m_segments) {
        const SampleRange range = ViewRange(*segment, T, g.viewBegin, g.viewEnd);
        if (range.Count() > 0)
            recorder.Run(segment->m_samples, range, segment->m_begin, T, proc);
    }
    // Each sample in view went into one column, so the extremes of the columns are those of the
    // samples.
    for (const PixelColumn &c : out.columns) {
        out.lo = std::min(out.lo, c.lo);
        out.hi = std::max(out.hi, c.hi);
    }
    return out;
}
