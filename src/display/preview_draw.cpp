/*
 * Paints the preview panel in two layers. RenderPreview builds a bitmap from background, frame and
 * overview, in that order, so later parts lie over earlier ones. DrawPreviewViewBox works on
 * whatever context it is given, which lets the box move without the samples being scanned again.
 * The drawing functions put back the pen they found before their own pens go out of scope.
 */
#include "display/preview_draw.h"

namespace {

void Line(CDC &dc, int x0, int y0, int x1, int y1) {
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
}

} // namespace

void DrawPreviewFrame(CDC &dc, const PreviewGeometry &g) {
    const CPen light(PS_SOLID, 2, kPreviewFrameLight);
    const CPen dark(PS_SOLID, 2, kPreviewFrameDark);
    // Frame bottom and top count upward from the bottom edge: row H - 0 is the bottom.
    const int top = g.height - g.frameTop;
    // For a height of 35, frameTop 35 gives row 0 and frameBottom 0 gives row 35.
    const int bottom = g.height - g.frameBottom;
    const CPen *previous = dc.SelectObject(&light);
    Line(dc, g.frameLeft, top, g.frameRight, top);
    Line(dc, g.frameLeft, top, g.frameLeft, bottom);
    dc.SelectObject(&dark);
    Line(dc, g.frameRight, bottom, g.frameRight, top);
    Line(dc, g.frameRight, bottom, g.frameLeft, bottom);
    dc.SelectObject(previous);
}

void DrawPreviewOverview(CDC &dc, const std::vector<OverviewMove> &path) {
    const CPen pen(PS_SOLID, 1, kPreviewTraceColor);
    const CPen *previous = dc.SelectObject(&pen);
    // A line leaves out its end pixel; the end of each run is inked on its own, so that the
    // last sample before a gap, and a sample alone between two gaps, show.
    auto inkRunEnd = [&dc] {
        // For a run ending at (10, 5), a line to (11, 5) inks pixel 10 and leaves out pixel 11. It
        // starts from the current position, so it has to run before MoveTo leaves the old run.
        const CPoint end = dc.GetCurrentPosition();
        dc.LineTo(end.x + 1, end.y);
    };
    for (size_t i = 0; i < path.size(); ++i) {
        const OverviewMove &m = path[i];
        if (m.move) {
            if (i > 0)
                inkRunEnd();
            dc.MoveTo(m.x, m.row);
        } else {
            dc.LineTo(m.x, m.row);
        }
    }
    // No later jump closes the final run, so it is finished here.
    if (!path.empty())
        inkRunEnd();
    dc.SelectObject(previous);
}

void DrawPreviewViewBox(CDC &dc, const PreviewGeometry &g, TimeWindow view, TimeWindow extent) {
    if (view.begin < 0.0 || view.end < 0.0)
        return;
    // Positions far outside the panel come back limited, so a box side may lie out of sight while
    // the rest is still drawn.
    const std::optional<int32_t> xb = PreviewX(g, extent, view.begin);
    const std::optional<int32_t> xe = PreviewX(g, extent, view.end);
    if (!xb || !xe)
        return;
    const CPen pen(PS_SOLID, 2, kPreviewBoxColor);
    const CPen *previous = dc.SelectObject(&pen);
    const int low = g.height - kPreviewInset;
    const int high = kPreviewInset;
    // With a height of 35 the box spans rows 31 to 4. The fourth line returns to the starting
    // corner and closes the outline.
    dc.MoveTo(*xb, low);
    dc.LineTo(*xe, low);
    dc.LineTo(*xe, high);
    dc.LineTo(*xb, high);
    dc.LineTo(*xb, low);
    dc.SelectObject(previous);
}

PreviewPicture RenderPreview(int32_t width, int32_t height, TimeWindow extent,
                             const CTrace *trace) {
    PreviewPicture picture;
    picture.geometry = MakePreviewGeometry(width, height);
    // The geometry is filled in before this exit, so the caller gets it even when there is no
    // bitmap.
    if (width <= 0 || height <= 0 || !picture.bitmap.Create(width, height))
        return picture;
    CDC dc;
    dc.SelectObject(&picture.bitmap);
    dc.FillSolidRect(CRect{0, 0, width, height}, kPreviewBackground);
    DrawPreviewFrame(dc, picture.geometry);
    if (trace != nullptr && PreviewMapsTime(picture.geometry, extent)) {
        // The range is stored as well as used, so amplitudes read out later can match the scale of
        // the drawn overview. An invalid range yields an empty path and draws nothing.
        picture.range = ScanOverviewRange(*trace, extent);
        DrawPreviewOverview(dc, OverviewPath(*trace, extent, picture.geometry, picture.range));
    }
    // Takes the bitmap out of the context before the context is destroyed, since the bitmap lives
    // on in the returned picture.
    dc.SelectObject(static_cast<CBitmap *>(nullptr));
    return picture;
}
