/*
 * Renders the trace window off screen, either whole or one trace at a time into a plot bitmap that
 * already exists. In a full redraw LayOutScene comes first: it sets the traces' rectangles, scans
 * their columns and scales their amplitude windows, and the labels and curves are then drawn from
 * that state. The steps share it through the CTrace objects, which change although the scene is
 * passed as const. Trace drawing goes through DrawPositionInto, which uses the rectangles of the
 * last layout, so the functions that redraw single traces need a layout for the same height before
 * them.
 */
#include "display/trace_redraw.h"

#include "display/amplitude.h"
#include "display/display_list.h"
#include "display/scene_columns.h"
#include "display/time_axis.h"
#include "display/trace.h"
#include "display/trace_draw.h"
#include "display/trace_scroll.h"

namespace {

// A memory context drawing on bitmap in the trace window's text settings. The bitmap is selected
// for the context's lifetime.
class BitmapDC {
public:
    explicit BitmapDC(CBitmap *bitmap) {
        m_dc.SelectObject(bitmap);
        m_dc.SelectObject(GetStockFont(ANSI_VAR_FONT));
        m_dc.SetBkMode(TRANSPARENT);
    }
    // Lets go of the bitmap before m_dc is destroyed, so a context must end before its bitmap
    // does; callers declare it after the bitmap or in an inner block.
    ~BitmapDC() { m_dc.SelectObject(static_cast<CBitmap *>(nullptr)); }
    BitmapDC(const BitmapDC &) = delete;
    BitmapDC &operator=(const BitmapDC &) = delete;

    CDC &dc() { return m_dc; }

private:
    CDC m_dc;
};

CBitmap NewBitmap(int32_t width, int32_t height) {
    CBitmap bitmap;
    // A window no wider than the label strip gives a width of zero or less here; the bitmap then
    // stays null, which callers test with IsNull before drawing.
    if (width > 0 && height > 0)
        bitmap.Create(width, height);
    return bitmap;
}

// Zero without a display list, so the loops bounded by this count never dereference a null
// scene.display.
int DisplayCount(const TraceScene &scene) {
    return scene.display ? scene.display->GetCount() : 0;
}

// Draws the trace at display position pos into plot, from its columns when they are given and
// from a pass of its own otherwise.
void DrawPositionInto(const TraceScene &scene, int pos, const TraceColumns *columns, int32_t height,
                      CBitmap *plot) {
    if (plot->IsNull() || scene.display == nullptr)
        return;
    const CTrace *trace = DisplayedTrace(scene.traces, *scene.display, pos);
    if (trace == nullptr)
        return;
    BitmapDC context(plot);
    // Client x is drawing x: the plot bitmap starts at client x 100.
    context.dc().SetViewportOrg(-kLabelWidth, 0);
    // Only x is shifted by the viewport: the plot starts at the top of the window, so the
    // rectangles' y values hold in the bitmap as they are.
    const TracePlacement place{trace->m_plotRect, trace->m_bandRect, height, scene.axisHeight};
    if (columns != nullptr)
        DrawTrace(context.dc(), *trace, *columns, scene.view, scene.settings, place, false);
    else
        DrawTrace(context.dc(), *trace, scene.view, scene.settings, place, false);
}

// The index into columns is the display position, so the vector must be in display order from
// position 0.
void DrawColumnsInto(const TraceScene &scene, const std::vector<TraceColumns> &columns,
                     int32_t height, CBitmap *plot) {
    for (size_t p = 0; p < columns.size(); ++p)
        DrawPositionInto(scene, int(p), &columns[p], height, plot);
}

} // namespace

CBitmap RenderLabels(const TraceScene &scene, int32_t height) {
    CBitmap bitmap = NewBitmap(kLabelWidth, height);
    if (bitmap.IsNull())
        return bitmap;
    BitmapDC context(&bitmap);
    context.dc().FillSolidRect(CRect{0, 0, kLabelWidth, height}, kBackgroundColor);
    for (int p = 0; p < DisplayCount(scene); ++p) {
        if (const CTrace *trace = DisplayedTrace(scene.traces, *scene.display, p))
            DrawTraceLabel(context.dc(), *trace, trace->m_bandRect, height,
                           scene.settings.filterIndex);
    }
    return bitmap;
}

CBitmap RenderTimeAxis(const TraceScene &scene, double tb, double te, int32_t width,
                       std::vector<int32_t> *tickXs) {
    // Cleared before the bitmap is tried, so a failed axis leaves no ticks of an earlier view
    // behind.
    tickXs->clear();
    CBitmap bitmap = NewBitmap(width - kLabelWidth - 1, scene.axisHeight);
    if (bitmap.IsNull())
        return bitmap;
    BitmapDC context(&bitmap);
    // The step comes from the scene's view, not from tb and te, so an axis drawn for another range
    // keeps the tick spacing of the view.
    DrawTimeAxis(context.dc(), tb, te, TimeTickStep(scene.view.begin, scene.view.end),
                 bitmap.Width(), scene.axisHeight, tickXs);
    return bitmap;
}

void DrawTraceInto(const TraceScene &scene, int pos, int32_t height, CBitmap *plot) {
    DrawPositionInto(scene, pos, nullptr, height, plot);
}

void DrawTracesInto(const TraceScene &scene, int count, int32_t height, CBitmap *plot) {
    // DrawPositionInto would skip a null plot too, but only after every trace had been scanned for
    // nothing.
    if (plot->IsNull())
        return;
    DrawColumnsInto(scene, ScanSceneColumns(scene, count, ColumnPassThreads(scene, count)), height,
                    plot);
}

std::vector<TraceColumns> LayOutScene(const TraceScene &scene, int32_t width, int32_t height,
                                      TraceGeometry *geometry, int32_t *currentTrace) {
    // Stands in for a missing display list, since the layout and the scaling take a reference.
    static const CDisplayList kNothingShown;
    const CDisplayList &display = scene.display ? *scene.display : kNothingShown;
    const int n = LayoutTraces(scene.traces, display, width, height, scene.axisHeight, geometry,
                               currentTrace);
    // One pass over each trace gives the ranges the amplitude step measures and the columns
    // drawn afterwards: the layout fixes the plots' columns, the windows only their rows.
    std::vector<TraceColumns> columns = ScanSceneColumns(scene, n, ColumnPassThreads(scene, n));
    // Must follow the scan, whose ranges it asks for by display position, and precede drawing,
    // which needs the finished windows.
    ApplyScaling(scene.traces, display, scene.settings,
                 [&](int p) { return columns[size_t(p)].Range(); });
    return columns;
}

int Redraw(const TraceScene &scene, int32_t width, int32_t height, TraceGeometry *geometry,
           int32_t *currentTrace, TraceBitmaps *bitmaps, ScrollCache *cache) {
    // A 900 x 600 window with an axis 20 high gets a plot of 800 x 580.
    CBitmap plot = NewBitmap(width - kLabelWidth, height - scene.axisHeight);
    std::vector<TraceColumns> columns = LayOutScene(scene, width, height, geometry, currentTrace);
    // Taken now because columns may be moved into the cache before the return.
    const int n = int(columns.size());
    bitmaps->labels = RenderLabels(scene, height);
    bitmaps->axis =
        RenderTimeAxis(scene, scene.view.begin, scene.view.end, width, &bitmaps->tickXs);
    // The block ends the context, and so deselects the bitmap, before plot is moved into *bitmaps.
    if (!plot.IsNull()) {
        BitmapDC context(&plot);
        context.dc().FillSolidRect(CRect{0, 0, plot.Width(), plot.Height()}, kBackgroundColor);
        if (n > 0) {
            const CPen edge(PS_SOLID, 1, kPlotEdgeColor);
            const CPen *previous = context.dc().SelectObject(&edge);
            // No viewport shift is set here, so x 0 is the bitmap's own left column, client x 100.
            // LineTo leaves out its end point, so the line covers rows 0 to Height() - 1.
            context.dc().MoveTo(0, 0);
            context.dc().LineTo(0, plot.Height());
            // The old pen goes back before edge is destroyed at the end of this block.
            context.dc().SelectObject(previous);
        }
    }
    bitmaps->plot = std::move(plot);
    DrawColumnsInto(scene, columns, height, &bitmaps->plot);
    // Comes last because it gives the columns away: drawing has to be done with them by now.
    if (cache != nullptr)
        KeepScrollCache(scene, width, height, std::move(columns), cache);
    return n;
}

bool RedrawTrace(const TraceScene &scene, int pos, int32_t height, CBitmap *plot) {
    if (scene.settings.clipOff)
        return false;
    DrawTraceInto(scene, pos, height, plot);
    return true;
}

// The plot is changed in place and no scroll cache is updated. CacheFits compares each trace's
// m_ampMin and m_ampMax with the cached ones, so once a window has changed ScrollRedraw declines
// and a full Redraw is needed.
void RescaleMarked(const TraceScene &scene, bool expand, int32_t height, TraceBitmaps *bitmaps) {
    for (int p = 0; p < DisplayCount(scene); ++p) {
        if (!scene.display->IsMarked(p))
            continue;
        CTrace *trace = DisplayedTrace(scene.traces, *scene.display, p);
        if (trace == nullptr)
            continue;
        if (expand)
            ExpandWindow(*trace);
        else
            ContractWindow(*trace);
        DrawTraceInto(scene, p, height, &bitmaps->plot);
    }
    // The strip is rebuilt whole, once after the loop, even when no trace was marked.
    bitmaps->labels = RenderLabels(scene, height);
}

bool ShiftTraceWindow(const TraceScene &scene, int32_t traceIndex, bool up, int32_t height,
                      TraceBitmaps *bitmaps) {
    if (traceIndex < 0 || size_t(traceIndex) >= scene.traces.size())
        return false;
    ShiftWindow(*scene.traces[size_t(traceIndex)], up);
    // A trace that is not displayed has no current band to draw into.
    for (int p = 0; p < DisplayCount(scene); ++p) {
        // The loop goes on after a match, so a trace listed at several positions is drawn for each
        // of them.
        if (scene.display->GetTrace(p) == traceIndex)
            DrawTraceInto(scene, p, height, &bitmaps->plot);
    }
    bitmaps->labels = RenderLabels(scene, height);
    return true;
}
