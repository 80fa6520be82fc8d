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
// Drawing takes two steps. The column pass (ScanColumns) walks the processed samples once and
// keeps, for each column, its first, smallest and largest value and how the pen arrives there;
// it needs only the horizontal geometry. The extremes of all its columns are the extremes the
// amplitude modes measure, so a redraw takes its windows from the same pass it draws from. The
// stroke step (DrawColumns) maps the columns to rows once the window is known.
//
// The moves go to a sink with MoveTo(x, y) and LineTo(x, y) in drawing coordinates (client x,
// row = reference height - lifted y): a device context, or a recorder in tests.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "display/amplitude.h"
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

/// How the pen arrives at a column's stroke.
enum class ColumnEntry : uint8_t {
    /// The pen moves to the column's first value: the trace's first column, or one after a
    /// column at x <= 0, which is left without a stroke.
    Start,
    /// The previous column's stroke is drawn and the line runs on into this one.
    Join,
    /// The previous column's stroke is drawn, then the pen moves to this column at the top row
    /// of that stroke: a gap of more than 1.1 sample intervals, or time running backwards.
    Jump,
};

/// One pixel column of a curve: the processed values of the run of samples that fall in it.
struct PixelColumn {
    int32_t x = 0;
    int32_t first = 0; ///< the value of its first sample, where a Start puts the pen
    int32_t lo = 0;    ///< its smallest and largest value
    int32_t hi = 0;
    ColumnEntry entry = ColumnEntry::Start;
    bool operator==(const PixelColumn &) const = default;
};

/// The columns of one trace over one view window, and the extremes of all its processed samples
/// in that window.
struct TraceColumns {
    std::vector<PixelColumn> columns;
    int32_t lo = INT32_MAX; ///< above hi when no sample is in view
    int32_t hi = INT32_MIN;

    /// The range the amplitude modes measure, as ScanRange gives it for the same trace, view
    /// and processing.
    AmplitudeRange Range() const { return RangeOfValues(lo, hi); }
};

/// Turns runs of processed samples into columns appended to a vector, merging a run's first
/// column into the last one when they share an x. The pen-arrival rule is the sample-by-sample
/// one: a column starts the curve anew when there is no column yet or the last one lies at
/// x <= 0, and otherwise joins the last one, or jumps after a gap of more than 1.1 sample
/// intervals or where time runs backwards. ScanColumns records every segment's samples in view
/// with one; a redraw that rescans part of a view records the samples of the columns it replaces
/// after the columns it keeps.
class ColumnRecorder {
public:
    /// Appends to columns, whose last column (if any) the first run continues; lastTime is the
    /// time of the last sample recorded into it.
    ColumnRecorder(const ColumnMapper &mapper, std::vector<PixelColumn> &columns,
                   double lastTime = -1.0)
        : m_map(mapper), m_columns(columns), m_prevT(lastTime) {}

    /// samples[range.first .. range.end) of a segment beginning at s, sample interval T, each
    /// passed through proc in order.
    void Run(const int32_t *samples, SampleRange range, double s, double T, SampleProcessor &proc);

    /// The time of the last sample recorded.
    double LastTime() const { return m_prevT; }

private:
    // The first index after a whose column differs from x, or end.
    int32_t ColumnEnd(int32_t a, int32_t x, int32_t end, double s, double T) const;

    const ColumnMapper &m_map;
    std::vector<PixelColumn> &m_columns;
    double m_prevT;
};

/// One pass over the processed samples of trace in the view window of g (only x0, x1 and the
/// view are read): the samples negated when invert is set and run through filter row
/// filterIndex (>= 0; selected for the trace's sample interval, started on the first sample in
/// view). A trace without a valid sample rate or a view window that is unusable has no columns
/// and no extremes; a view window of no length has extremes but no columns (nothing is drawn).
/// Passes hold no shared state: traces may be scanned side by side on several threads.
TraceColumns ScanColumns(const CTrace &trace, const ColumnGeometry &g, bool invert,
                         int32_t filterIndex);

/// The pen moves of columns, with rows from map: the stroke of each column, from its topmost to
/// its lowest row, after the pen arrives there as its entry says. The first column starts the
/// pen whatever its entry, so a run taken from the middle of a curve draws every move of that
/// curve from its second column on.
template <class Sink>
void DrawColumns(std::span<const PixelColumn> columns, const ColumnMapper &map, Sink &sink) {
    // The rows of the extreme values are the extreme rows, whichever way the mapping runs.
    auto stroke = [&](const PixelColumn &c) {
        const int32_t a = map.RowOf(c.lo);
        const int32_t b = map.RowOf(c.hi);
        const int32_t top = std::min(a, b);
        sink.LineTo(c.x, top);
        sink.LineTo(c.x, std::max(a, b));
        return top;
    };
    const PixelColumn *previous = nullptr;
    for (const PixelColumn &c : columns) {
        if (c.entry == ColumnEntry::Start || previous == nullptr) {
            sink.MoveTo(c.x, map.RowOf(c.first));
        } else {
            const int32_t top = stroke(*previous);
            if (c.entry == ColumnEntry::Jump)
                sink.MoveTo(c.x, top);
        }
        previous = &c;
    }
    if (previous != nullptr)
        stroke(*previous);
}

/// DrawColumns over all the columns of a trace.
template <class Sink>
void DrawColumns(const TraceColumns &columns, const ColumnMapper &map, Sink &sink) {
    DrawColumns(std::span<const PixelColumn>(columns.columns), map, sink);
}

/// Draws the processed samples of trace in the view window of g into sink: ScanColumns, then
/// DrawColumns with the rows of g.
template <class Sink>
void DrawTraceColumns(const CTrace &trace, const ColumnGeometry &g, bool invert,
                      int32_t filterIndex, Sink &sink) {
    DrawColumns(ScanColumns(trace, g, invert, filterIndex), ColumnMapper(g), sink);
}
