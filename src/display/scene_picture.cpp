#include "display/scene_picture.h"

#include <algorithm>

#include "display/display_list.h"
#include "display/trace.h"
#include "display/trace_draw.h"

namespace {

const CDisplayList &DisplayOf(const TraceScene &scene) {
    static const CDisplayList kNothingShown;
    return scene.display ? *scene.display : kNothingShown;
}

void PaintMarks(CDC &dc, const TraceScene &scene, int laidOut, int32_t height) {
    const CDisplayList &display = DisplayOf(scene);
    for (int p = 0; p < laidOut; ++p) {
        const CTrace *trace = DisplayedTrace(scene.traces, display, p);
        if (trace && display.IsMarked(p))
            DrawTraceMark(dc, trace->m_bandRect, display.GetMarkOrder(p), height);
    }
}

void PaintCurrentTrace(CDC &dc, const TraceScene &scene, int laidOut, int32_t height,
                       int32_t currentTrace) {
    const int p = DisplayOf(scene).PositionOf(currentTrace);
    if (p < 0 || p >= laidOut)
        return;
    const LiftedRect &band = scene.traces[size_t(currentTrace)]->m_bandRect;
    dc.FillSolidRect(CRect{band.left, height - band.upper, band.left + 3, height - band.lower},
                     kCurrentTraceColor);
}

} // namespace

int32_t DefaultCurrentTrace(const TraceScene &scene) {
    const CDisplayList &display = DisplayOf(scene);
    return DisplayedTrace(scene.traces, display, 0) ? display.GetTrace(0) : -1;
}

void PaintScene(CDC &dc, const TraceScene &scene, const TraceBitmaps &bitmaps, const CBitmap &plot,
                const ScenePaint &paint) {
    // The display list may have shrunk since the layout (a deletion before its redraw).
    const int laidOut = std::min(paint.laidOut, DisplayOf(scene).GetCount());
    const int32_t H = paint.height;
    dc.SelectObject(GetStockFont(ANSI_VAR_FONT));
    dc.SetBkMode(TRANSPARENT);
    const CBitmap &labels = bitmaps.labels;
    if (!labels.IsNull()) {
        dc.BitBlt(0, 0, labels.Width(), labels.Height(), labels, 0, 0);
        PaintMarks(dc, scene, laidOut, H);
        PaintCurrentTrace(dc, scene, laidOut, H, paint.currentTrace);
    }
    if (!plot.IsNull())
        dc.BitBlt(kLabelWidth, 0, plot.Width(), plot.Height(), plot, 0, 0);
    const CBitmap &axis = bitmaps.axis;
    if (!axis.IsNull())
        dc.BitBlt(kLabelWidth, H - scene.axisHeight, axis.Width(), axis.Height(), axis, 0, 0);
    DrawGridLines(dc, bitmaps.tickXs, H, scene.axisHeight);
}

QImage ComposeScene(const TraceScene &scene, int32_t width, int32_t height, int32_t currentTrace) {
    if (width <= 0 || height <= 0)
        return QImage();
    TraceGeometry geometry;
    TraceBitmaps bitmaps;
    // The layout's own rule for the current trace is not the window's: the caller's stands.
    int32_t ignored = currentTrace;
    const int laidOut = Redraw(scene, width, height, &geometry, &ignored, &bitmaps);
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    picture.fill(ToQColor(kSceneBackdrop));
    {
        CDC dc(&picture);
        PaintScene(dc, scene, bitmaps, bitmaps.plot, ScenePaint{height, laidOut, currentTrace});
    }
    return picture;
}
