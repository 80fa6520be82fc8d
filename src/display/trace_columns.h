#pragma once
// The curve of one trace as pen moves: every pixel column that samples fall in becomes one
// vertical stroke from the lowest to the highest row its samples reach, joined to the stroke of
// the previous column; after a gap of more than 1.1 sample intervals, or where time runs
// backwards, the pen jumps instead of drawing the join. Any number of samples per column costs
// one stroke, and there is no other decimation.
//
// Sample i of a segment lands in column trunc((t - vb)·(x1 - x0)/(ve - vb) + x0 + 0.5) with
// t = i·T + s. The column grows monotonically with i, so each column's samples are one index
// range, found from the exact column formula at its edges; inside it only the smallest and
// largest processed values are needed, because the row mapping is monotonic too. The pen moves
// are exactly those of the sample-by-sample rule.
//
// The moves go to a sink with MoveTo(x, y) and LineTo(x, y) in drawing coordinates (client x,
// row = reference height - lifted y): a device context, or a recorder in tests.

#include <algorithm>
#include <cstdint>

#include "display/sample_pipeline.h"
#include "display/trace.h"

/// Where and how one trace is drawn.
struct ColumnGeometry {
    int32_t x0 = 0, x1 = 0; ///< left and right of the plot rectangle
    int32_t y0 = 0, y1 = 0; ///< lower and upper lifted y of the plot rectangle
    int32_t height = 0;     ///< reference height H: lifted y v is row H - v
    int32_t axisHeight = 0; ///< A: with clipping off, rows stay within 0 .. H - A
    int32_t ampMin = 0;     ///< amplitude window drawn from y0 ...
    int32_t ampMax = 1;     ///< ... to y1
    double viewBegin = 0.0; ///< time at x0
    double viewEnd = 1.0;   ///< time at x1
    bool clipOff = false;   ///< false: values are clamped to the amplitude window
};

/// The two mappings of the drawing arithmetic: time to column and processed value to row.
class ColumnMapper {
public:
    /// Takes the geometry; an amplitude window narrower than one count is widened to one.
    explicit ColumnMapper(const ColumnGeometry &g);

    /// The pixel column of time t (within the view window).
    int32_t ColumnOf(double t) const;
    /// The row of processed value v: clamped to the window unless clipping is off, mapped into
    /// the plot rectangle, and with clipping off limited to 0 .. H - A.
    int32_t RowOf(int32_t v) const;
    /// +1 when columns grow with time, -1 when they shrink (a plot rectangle drawn right to
    /// left), 0 when every time maps to one column.
    int Direction() const { return m_width > 0.0 ? 1 : (m_width < 0.0 ? -1 : 0); }
    /// The first time at which ColumnOf exceeds x, for growing columns (a first guess only).
    double NextColumnTime(int32_t x) const;

    const ColumnGeometry &Geometry() const { return m_g; }

private:
    ColumnGeometry m_g;
    double m_width; // x1 - x0
    double m_span;  // ve - vb
};

/// Draws the columns of the processed samples handed to it, run by run, into a sink.
template <class Sink> class ColumnDrawer {
public:
    ColumnDrawer(const ColumnMapper &mapper, Sink &sink) : m_map(mapper), m_sink(sink) {}

    /// Draws samples[range.first .. range.end) of a segment beginning at s, sample interval T,
    /// passing each through proc in order.
    void DrawRun(const int32_t *samples, SampleRange range, double s, double T,
                 SampleProcessor &proc) {
        const double gapLimit = 1.1 * T;
        int32_t a = range.first;
        while (a < range.end) {
            const double ta = SampleTime(a, T, s);
            const int32_t x = m_map.ColumnOf(ta);
            const int32_t b = ColumnEnd(a, x, range.end, s, T);
            if (m_hasColumn && x == m_lastX) {
                proc.Widen(samples + a, b - a, m_lo, m_hi);
            } else if (m_hasColumn && m_lastX > 0) {
                const int32_t topRow = DrawColumn();
                const double step = ta - m_prevT;
                if (step > gapLimit || step < 0.0)
                    m_sink.MoveTo(x, topRow);
                m_lo = INT32_MAX;
                m_hi = INT32_MIN;
                proc.Widen(samples + a, b - a, m_lo, m_hi);
            } else {
                const int32_t v = proc.Process(samples[a]);
                m_sink.MoveTo(x, m_map.RowOf(v));
                m_lo = m_hi = v;
                proc.Widen(samples + a + 1, b - a - 1, m_lo, m_hi);
            }
            m_lastX = x;
            m_hasColumn = true;
            m_prevT = SampleTime(b - 1, T, s);
            a = b;
        }
    }

    /// Draws the column still pending after the last run.
    void Finish() {
        if (m_hasColumn)
            DrawColumn();
        m_hasColumn = false;
    }

private:
    // The stroke of the finished column, from its topmost to its lowest row; returns the topmost
    // row. The rows of the extreme values are the extreme rows, whichever way the mapping runs.
    int32_t DrawColumn() {
        const int32_t a = m_map.RowOf(m_lo);
        const int32_t b = m_map.RowOf(m_hi);
        const int32_t top = std::min(a, b);
        m_sink.LineTo(m_lastX, top);
        m_sink.LineTo(m_lastX, std::max(a, b));
        return top;
    }

    // The first index after a whose column differs from x, or end.
    int32_t ColumnEnd(int32_t a, int32_t x, int32_t end, double s, double T) const {
        const int direction = m_map.Direction();
        if (direction == 0)
            return end;
        int32_t guess = a + 1;
        if (direction > 0)
            guess = IndexGuess((m_map.NextColumnTime(x) - s) / T);
        return FirstIndexWhere(a + 1, end, guess, [&](int32_t i) {
            const int32_t column = m_map.ColumnOf(SampleTime(i, T, s));
            return direction > 0 ? column > x : column < x;
        });
    }

    const ColumnMapper &m_map;
    Sink &m_sink;
    bool m_hasColumn = false;
    int32_t m_lastX = -1;
    int32_t m_lo = 0; // smallest and largest processed value of the pending column
    int32_t m_hi = 0;
    double m_prevT = -1.0;
};

/// Draws the processed samples of trace in the view window of g into sink, with the trace's
/// samples negated when invert is set and run through filter row filterIndex (>= 0; the filter
/// is selected for the trace's sample interval, started on the first drawn sample and released
/// at the end). Draws nothing for a trace without a valid sample rate or an empty or unusable
/// view window.
template <class Sink>
void DrawTraceColumns(const CTrace &trace, const ColumnGeometry &g, bool invert,
                      int32_t filterIndex, Sink &sink) {
    double T = 0.0;
    if (!TraceInterval(trace, &T) || !ViewUsable(g.viewBegin, g.viewEnd) ||
        !(g.viewEnd > g.viewBegin))
        return;
    const ColumnMapper mapper(g);
    SampleProcessor proc(invert, filterIndex, T);
    ColumnDrawer<Sink> drawer(mapper, sink);
    ClearUpperVectorState();
    for (const auto &segment : trace.m_segments) {
        const SampleRange range = ViewRange(*segment, T, g.viewBegin, g.viewEnd);
        if (range.Count() > 0)
            drawer.DrawRun(segment->m_samples, range, segment->m_begin, T, proc);
    }
    drawer.Finish();
}
