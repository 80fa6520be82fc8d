/*
 * Paints a trace, its label, its selection mark and the grid lines into a device context. A trace
 * is scanned into columns first and drawn second; the scan needs only the plot rectangle and the
 * view, so a caller can set the trace's amplitude window from the scanned extremes before drawing.
 * Layout rectangles count y upward, and each function turns them into rows by subtracting from the
 * reference height H. Pens are selected for one scope at a time, so the context gets its previous
 * pen back.
 */
#include "display/trace_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/sample_pipeline.h"
#include "display/trace_layout.h"
#include "filters/filter.h"

namespace {

// Selects an object into a context for one scope and puts the previous one back.
template <class Object> class Selected {
public:
    // The object must outlive this guard. Callers declare the pen first, so that it is destroyed
    // only after the destructor here has put the previous one back.
    Selected(CDC &dc, Object *object) : m_dc(dc), m_previous(dc.SelectObject(object)) {}
    ~Selected() { m_dc.SelectObject(m_previous); }
    Selected(const Selected &) = delete;
    Selected &operator=(const Selected &) = delete;

private:
    CDC &m_dc;
    Object *m_previous;
};

void Line(CDC &dc, int x0, int y0, int x1, int y1) {
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
}

QString Text(const std::string &text) {
    // Latin-1 maps each byte to one character, so no byte sequence in a name can fail to decode.
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

void DrawTextIn(CDC &dc, const std::string &text, CRect box, unsigned format) {
    dc.DrawText(Text(text), box, format);
}

std::string Number(int32_t value) {
    // The longest value, -2147483648, takes 11 characters and the terminating null.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", int(value));
    return buf;
}

// The drawing geometry of a plot rectangle over the view window; the amplitude window and
// the row arithmetic come from trace and place only when drawing.
ColumnGeometry PlotGeometry(const LiftedRect &plot, const TimeWindow &view,
                            const DisplaySettings &settings) {
    // Height, axis height and amplitude window keep their defaults here, which is enough for
    // ScanColumns but not for RowOf; TraceDrawGeometry fills them in.
    ColumnGeometry g;
    g.x0 = plot.left;
    g.x1 = plot.right;
    g.y0 = plot.lower;
    g.y1 = plot.upper;
    g.viewBegin = view.begin;
    g.viewEnd = view.end;
    g.clipOff = settings.clipOff;
    return g;
}

} // namespace

TraceColumns ScanPlotColumns(const CTrace &trace, const LiftedRect &plot, const TimeWindow &view,
                             const DisplaySettings &settings) {
    return ScanColumns(trace, PlotGeometry(plot, view, settings), settings.invert,
                       settings.filterIndex);
}

void DrawTrace(CDC &dc, const CTrace &trace, const TimeWindow &view,
               const DisplaySettings &settings, const TracePlacement &place, bool printing) {
    // Draws with the amplitude window the trace holds now; a caller that derives the window from
    // the data scans first and uses the overload that takes columns.
    DrawTrace(dc, trace, ScanPlotColumns(trace, place.plot, view, settings), view, settings, place,
              printing);
}

CRect TraceClearRect(const TracePlacement &place) {
    const int32_t H = place.height;
    const LiftedRect &band = place.band;
    // The band's own right edge stops two columns short of the plot's; clearing up to the
    // plot's edge leaves no stale strokes there when one trace is redrawn.
    const int32_t right = std::max(band.right, place.plot.right + 1);
    // Subtracting from H swaps the edges: with H = 600, a band from 540 to 590 becomes rows 10 to
    // 60. The right edge of the box is exclusive, hence the + 1 above to include the plot's last
    // column.
    return CRect{band.left, H - band.upper, right, H - band.lower};
}

ColumnGeometry TraceDrawGeometry(const CTrace &trace, const TimeWindow &view,
                                 const DisplaySettings &settings, const TracePlacement &place) {
    ColumnGeometry g = PlotGeometry(place.plot, view, settings);
    g.height = place.height;
    g.axisHeight = place.axisHeight;
    g.ampMin = trace.m_ampMin;
    g.ampMax = trace.m_ampMax;
    return g;
}

void DrawTrace(CDC &dc, const CTrace &trace, const TraceColumns &columns, const TimeWindow &view,
               const DisplaySettings &settings, const TracePlacement &place, bool printing) {
    // With clipping off, strokes may run beyond their own band, so clearing it here would erase
    // parts of other traces already drawn there. On paper there is nothing old to clear.
    if (!printing && !settings.clipOff)
        dc.FillSolidRect(TraceClearRect(place), kBackgroundColor);
    const CPen pen(PS_SOLID, 1, printing ? kPrintTraceColor : kTraceColor);
    Selected<const CPen> selected(dc, &pen);
    DrawColumns(columns, ColumnMapper(TraceDrawGeometry(trace, view, settings, place)), dc);
}

bool FilterAboveNyquist(const CTrace &trace, int32_t filterIndex) {
    double T = 0.0;
    // The order of the tests matters: T is meaningful only once TraceInterval has succeeded, and a
    // negative index selects no filter.
    return filterIndex >= 0 && TraceInterval(trace, &T) &&
           filterCornersAboveNyquist(filterIndex, T);
}

void DrawTraceLabel(CDC &dc, const CTrace &trace, const LiftedRect &band, int32_t H,
                    int32_t filterIndex) {
    const int32_t x = band.left;
    const int32_t top = H - band.upper;
    const int32_t bottom = H - band.lower;
    // Clears everything from the window's left edge through the label; the box drawn next is one
    // pixel narrower, which leaves a background column between label and plot.
    dc.FillSolidRect(CRect{0, top, x + 100, bottom}, kBackgroundColor);
    dc.FillSolidRect(CRect{x, top, x + 99, bottom},
                     trace.m_late ? kLateLabelBoxColor : kLabelBoxColor);

    const CPen pen(PS_SOLID, 1, kLabelTextColor);
    Selected<const CPen> selected(dc, &pen);
    // A bracket open to the right that marks the height of the amplitude scale, 8 rows inside the
    // band at both ends; the window's maximum stands at its top and the minimum at its bottom.
    Line(dc, x + 92, bottom - 8, x + 92, top + 8);
    Line(dc, x + 92, bottom - 8, x + 96, bottom - 8);
    Line(dc, x + 92, top + 8, x + 96, top + 8);

    dc.SetTextColor(kLabelTextColor);
    dc.SetBkMode(TRANSPARENT);
    DrawTextIn(dc, Number(trace.m_ampMax), CRect{x, top + 8, x + 90, top + 21}, DT_RIGHT);
    DrawTextIn(dc, Number(trace.m_ampMin), CRect{x, bottom - 21, x + 90, bottom + 8}, DT_RIGHT);
    // A server's traces carry no network in their names, so their labels show none; a trace read
    // from a file knows its network, and two files may hold one station in two networks.
    const std::string name =
        trace.m_network.empty() ? trace.m_station : trace.m_network + "." + trace.m_station;
    DrawTextIn(dc, name + "::" + trace.m_channel, CRect{x + 5, top, x + 90, bottom},
               DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    // The lines below the name: the Nyquist mark first, then the lag.
    int32_t below = (top + bottom) / 2 + 6;
    if (FilterAboveNyquist(trace, filterIndex)) {
        dc.SetTextColor(kNyquistMarkColor);
        DrawTextIn(dc, kNyquistMarkText, CRect{x + 5, below, x + 90, below + 13},
                   DT_SINGLELINE | DT_LEFT);
        dc.SetTextColor(kLabelTextColor);
        below += 13;
    }
    // The lag is negative while no live data is followed, so this test also hides the line then.
    if (trace.m_liveLag >= kLateLabelSeconds)
        DrawTextIn(dc, LagText(trace.m_liveLag), CRect{x + 5, below, x + 90, below + 13},
                   DT_SINGLELINE | DT_LEFT);
}

std::string LagText(double seconds) {
    // Fractions are dropped and negative lags count as 0. Because 0.0 is the first argument of
    // max, NaN gives 0 as well.
    const auto whole = int64_t(std::max(0.0, std::floor(seconds)));
    // Each unit runs to twice the next one, so a rounded-down count of minutes or hours starts at
    // 2: 119 s stays in seconds, 150 s reads 2 min and 7300 s reads 2 h.
    if (whole < 120)
        return "behind " + std::to_string(whole) + " s";
    if (whole < 7200)
        return "behind " + std::to_string(whole / 60) + " min";
    return "behind " + std::to_string(whole / 3600) + " h";
}

void DrawTraceMark(CDC &dc, const LiftedRect &band, int32_t markOrder, int32_t H) {
    const int32_t x = band.left;
    // The frame lies 4 rows inside the band: lifted edges 590 and 540 with H = 600 give rows 14
    // and 56.
    const int32_t top = H - (band.upper - 4);
    const int32_t bottom = H - (band.lower + 4);
    {
        // The top and left edges take the shadow colour and the other two the light one, which
        // makes the frame look sunken. The inner scopes release one pen before the next is
        // selected.
        const CPen shadow(PS_SOLID, 1, kMarkShadowColor);
        Selected<const CPen> selected(dc, &shadow);
        Line(dc, x + 4, top, x + 96, top);
        Line(dc, x + 4, top, x + 4, bottom);
    }
    {
        const CPen light(PS_SOLID, 1, kMarkLightColor);
        Selected<const CPen> selected(dc, &light);
        Line(dc, x + 96, bottom, x + 96, top);
        Line(dc, x + 96, bottom, x + 4, bottom);
    }
    // Mark orders count from 0, the numbers shown from 1.
    const std::string number = Number(markOrder + 1);
    const CSize size = MeasureText(number);
    dc.SetTextColor(kMarkNumberColor);
    dc.SetBkMode(TRANSPARENT);
    // The box is sized to the measured text, so the number sits in the lower left corner of the
    // frame however many digits it has.
    DrawTextIn(dc, number, CRect{x + 4, bottom - size.cy, x + 4 + size.cx, bottom}, DT_SINGLELINE);
}

void DrawGridLines(CDC &dc, const std::vector<int32_t> &tickXs, int32_t H, int32_t A) {
    const CPen dotted(PS_DOT, 1, kGridColor);
    Selected<const CPen> selected(dc, &dotted);
    // Each line runs upward from row H - A, where the axis area begins, to row 1.
    for (int32_t x : tickXs)
        Line(dc, x, H - A, x, 1);
}
