/*
 * Puts a scene together in window coordinates by two routes. ComposeScene has Redraw lay it out
 * into bitmaps, which PaintScene copies to the context; DrawScene takes columns from LayOutScene
 * and draws plot, label strip and axis directly. Both routes share the helpers for marks and the
 * current trace's bar, and both end with the grid lines. Layout has to come first, because the
 * painting helpers read the band and plot rectangles stored in the traces.
 */
#include "display/scene_picture.h"

#include <algorithm>

#include "display/display_list.h"
#include "display/time_axis.h"
#include "display/trace.h"
#include "display/trace_draw.h"

namespace {

const CDisplayList &DisplayOf(const TraceScene &scene) {
    // A scene without a display list gets this default-constructed one, so callers need no null
    // test. It is static because a reference to it is returned.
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
    // The position is checked before currentTrace is used as an index, and a trace at or past
    // laidOut is left out because the layout did not place it.
    const int p = DisplayOf(scene).PositionOf(currentTrace);
    if (p < 0 || p >= laidOut)
        return;
    const LiftedRect &band = scene.traces[size_t(currentTrace)]->m_bandRect;
    // Band rectangles measure y upward from the window's bottom, the context downward from its
    // top. With height 600, upper 200 and lower 100, the bar covers y 400 to 500, three pixels
    // wide.
    dc.FillSolidRect(CRect{band.left, height - band.upper, band.left + 3, height - band.lower},
                     kCurrentTraceColor);
}

// Limits drawing to rect, in the window's coordinates (the context's origin is 0, 0).
void ClipTo(CDC &dc, const CRect &rect) {
    const QRegion region(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    dc.SelectClipRgn(&region);
}

void DrawLabelStrip(CDC &dc, const TraceScene &scene, int laidOut, int32_t height,
                    int32_t currentTrace) {
    ClipTo(dc, CRect{0, 0, kLabelWidth, height});
    dc.FillSolidRect(CRect{0, 0, kLabelWidth, height}, kBackgroundColor);
    const CDisplayList &display = DisplayOf(scene);
    for (int p = 0; p < display.GetCount(); ++p)
        if (const CTrace *trace = DisplayedTrace(scene.traces, display, p))
            DrawTraceLabel(dc, *trace, trace->m_bandRect, height, scene.settings.filterIndex);
    PaintMarks(dc, scene, laidOut, height);
    PaintCurrentTrace(dc, scene, laidOut, height, currentTrace);
}

void DrawPlot(CDC &dc, const TraceScene &scene, const std::vector<TraceColumns> &columns,
              int32_t width, int32_t height) {
    const CRect plot{kLabelWidth, 0, width, height - scene.axisHeight};
    ClipTo(dc, plot);
    dc.FillSolidRect(plot, kBackgroundColor);
    // The background is already filled here, so a scene with no columns still gets a cleared plot
    // area.
    if (columns.empty())
        return;
    const CPen edge(PS_SOLID, 1, kPlotEdgeColor);
    // The pen is a local, so the previous one is selected again before this function returns and
    // edge is destroyed.
    const CPen *previous = dc.SelectObject(&edge);
    dc.MoveTo(kLabelWidth, 0);
    dc.LineTo(kLabelWidth, plot.bottom);
    dc.SelectObject(previous);
    for (size_t p = 0; p < columns.size(); ++p) {
        // Columns are matched to traces by display position, so the display list must be the one
        // they were scanned with.
        const CTrace *trace = DisplayedTrace(scene.traces, DisplayOf(scene), int(p));
        if (trace == nullptr)
            continue;
        const TracePlacement place{trace->m_plotRect, trace->m_bandRect, height, scene.axisHeight};
        DrawTrace(dc, *trace, columns[p], scene.view, scene.settings, place, false);
    }
}

std::vector<int32_t> DrawAxis(CDC &dc, const TraceScene &scene, int32_t width, int32_t height) {
    std::vector<int32_t> tickXs;
    const int32_t top = height - scene.axisHeight;
    // The clip is set before the origin moves, since ClipTo takes window coordinates. At width 800
    // with a label width of 100 the axis is 699 pixels wide, x 100 to 798, and column 799 keeps
    // the backdrop.
    ClipTo(dc, CRect{kLabelWidth, top, width - 1, height});
    const CPoint origin = dc.SetViewportOrg(kLabelWidth, top);
    DrawTimeAxis(dc, scene.view.begin, scene.view.end,
                 TimeTickStep(scene.view.begin, scene.view.end), width - kLabelWidth - 1,
                 scene.axisHeight, &tickXs);
    // The grid lines drawn afterwards use window coordinates, so the origin must be back in place.
    dc.SetViewportOrg(origin.x, origin.y);
    return tickXs;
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
    // Marks and bar are painted after the strip is copied, or it would cover them. They follow the
    // display list and paint.currentTrace at paint time, so they can change without a new bitmap.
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
    // Last, because the plot and axis copies would overwrite the lines.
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
    // A new QImage holds uninitialised pixels, so whatever the bitmaps leave uncovered needs this
    // fill.
    picture.fill(ToQColor(kSceneBackdrop));
    {
        // The inner scope ends the context before the picture is returned, so nothing is still
        // painting on the image when the caller gets it.
        CDC dc(&picture);
        PaintScene(dc, scene, bitmaps, bitmaps.plot, ScenePaint{height, laidOut, currentTrace});
    }
    return picture;
}

void DrawScene(CDC &dc, const TraceScene &scene, int32_t width, int32_t height,
               int32_t currentTrace) {
    if (width <= 0 || height <= 0)
        return;
    TraceGeometry geometry;
    int32_t ignored = currentTrace; // as in ComposeScene, the caller's current trace stands
    // The layout yields one entry per laid-out position, so columns.size() serves below as the
    // laidOut count.
    const std::vector<TraceColumns> columns =
        LayOutScene(scene, width, height, &geometry, &ignored);
    dc.SelectObject(GetStockFont(ANSI_VAR_FONT));
    dc.SetBkMode(TRANSPARENT);
    dc.FillSolidRect(CRect{0, 0, width, height}, kSceneBackdrop);
    // A device may not clip (Qt's SVG generator ignores clip regions): the plot goes first, and
    // the label strip then covers the bands a trace clears to its left.
    DrawPlot(dc, scene, columns, width, height);
    DrawLabelStrip(dc, scene, int(columns.size()), height, currentTrace);
    const std::vector<int32_t> tickXs = DrawAxis(dc, scene, width, height);
    // The axis clip is still in force here and would cut the grid lines off at the axis strip.
    dc.SelectClipRgn(nullptr);
    DrawGridLines(dc, tickXs, height, scene.axisHeight);
}
