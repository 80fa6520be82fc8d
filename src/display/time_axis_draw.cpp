// The time axis bitmap and text measuring for the trace window (declared in trace_draw.h).
#include "display/time_axis.h"
#include "display/trace_draw.h"

#include "display/trace_layout.h"

namespace {

QString Text(const std::string &text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Putting the previous pen back keeps a pen local to the caller from staying selected in dc after
// it is destroyed.
void Line(CDC &dc, const CPen &pen, int x0, int y0, int x1, int y1) {
    const CPen *previous = dc.SelectObject(&pen);
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
    dc.SelectObject(previous);
}

CRect ToRect(const TextBox &box) {
    return {box.left, box.top, box.right, box.bottom};
}

} // namespace

CSize MeasureText(const std::string &text) {
    CDC dc; // measures in the stock font without drawing anywhere
    dc.SelectObject(GetStockFont(ANSI_VAR_FONT));
    return dc.GetTextExtent(Text(text));
}

int32_t TraceAxisHeight() {
    return AxisHeightFor(MeasureText("WWW").cy);
}

// Paints the background and a frame, light at the top and left and dark at the right and bottom,
// then the labels. Tick positions are appended to tickXs without clearing it, so a caller that
// wants only this axis's ticks must pass an empty vector.
void DrawTimeAxis(CDC &dc, double tb, double te, int32_t step, int32_t width, int32_t A,
                  std::vector<int32_t> *tickXs) {
    const int32_t right = width - 1; // the frame's right edge, x1 of the tick arithmetic
    dc.FillSolidRect(CRect{0, 0, right, A - 1}, kBackgroundColor);
    const CPen light(PS_SOLID, 1, kAxisLightColor);
    const CPen dark(PS_SOLID, 1, kAxisDarkColor);
    Line(dc, light, 0, 1, right, 1);
    Line(dc, light, 0, 1, 0, A);
    Line(dc, dark, right, A, right, 1);
    Line(dc, dark, right, A, 0, A);

    const CFont *previousFont = dc.SelectObject(GetStockFont(ANSI_VAR_FONT));
    dc.SetTextColor(kTickTextColor);
    dc.SetBkMode(TRANSPARENT);
    // Measures through the same dc that draws, so the font has to be selected before
    // AxisTickLabels runs; otherwise boxes and overlap tests would follow another font.
    const MeasureTextFn measure = [&dc](const std::string &text, int32_t *w, int32_t *h) {
        const CSize size = dc.GetTextExtent(Text(text));
        *w = size.cx;
        *h = size.cy;
    };
    for (const TickLabel &label : AxisTickLabels(tb, te, 0, right, step, measure)) {
        const unsigned format = DT_CENTER | DT_NOCLIP | DT_WORD_ELLIPSIS;
        CRect timeBox = ToRect(label.timeBox);
        CRect dateBox = ToRect(label.dateBox);
        dc.DrawText(Text(label.time), timeBox, format);
        dc.DrawText(Text(label.date), dateBox, format);
        // Only labelled ticks are recorded, so a dropped label leaves no position here. Adding
        // kLabelWidth turns axis coordinates into ones whose origin lies that far to the left.
        tickXs->push_back(label.x + kLabelWidth);
    }
    dc.SelectObject(previousFont);
}
