// The trace window's pictures: rebuilding the off-screen bitmaps (full redraw, one trace, the
// labels, the time axis, a new layout after a resize) and painting them with what is drawn on
// top of them from the window's state.

#include "display_ui/trace_wnd.h"

#include <algorithm>

#include <QGuiApplication>
#include <QTimer>

#include "display/display_list.h"
#include "display/time_axis.h"
#include "display/trace.h"
#include "display/trace_draw.h"
#include "display_ui/load_progress_panel.h"
#include "display_ui/readout_wnd.h"
#include "platform/key_state.h"
#include "platform/wait_cursor.h"

int CTraceWnd::Layout() {
    int32_t ignored = m_currentTrace;
    m_laidOut = LayoutTraces(TraceList(Traces()), DisplayList(), width(), height(), m_axisHeight,
                             &m_geometry, &ignored);
    KeepCurrentTraceShown();
    return m_laidOut;
}

void CTraceWnd::Redraw() {
    CWaitCursor wait;
    const CPoint cross = CrosshairPos();
    m_crossX = m_crossY = -1;
    TraceBitmaps fresh;
    // The layout's own rule for the current trace is replaced by KeepCurrentTraceShown.
    int32_t ignored = m_currentTrace;
    m_laidOut = ::Redraw(Scene(), width(), height(), &m_geometry, &ignored, &fresh, &m_scrollCache);
    KeepCurrentTraceShown();
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_bitmaps = std::move(fresh);
    }
    m_drawn = true;
    RefreshPan();
    InvalidateRect(nullptr, m_laidOut == 0);
    // The crosshair stays where the mouse is, its readouts showing the new picture's values.
    if (cross.x != -1 && IsScrollLockOn() && !SelectionPending())
        DrawCrosshair(cross.x, cross.y,
                      QGuiApplication::mouseButtons() & Qt::LeftButton ? unsigned(MK_LBUTTON) : 0u);
    if (m_crossX == -1) {
        m_timeReadout->hide();
        m_ampReadout->hide();
    }
}

void CTraceWnd::RedrawPlot() {
    const TraceScene scene = Scene();
    const int32_t width = m_geometry.rightEdge + 1 - kLabelWidth;
    const int32_t height = Height() - m_axisHeight;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    CBitmap &plot = m_bitmaps.plot;
    if (plot.Width() != width || plot.Height() != height) {
        plot.DeleteObject();
        if (width > 0 && height > 0)
            plot.Create(width, height);
    }
    if (plot.IsNull())
        return;
    {
        CDC dc;
        dc.SelectObject(&plot);
        dc.FillSolidRect(CRect{0, 0, plot.Width(), plot.Height()}, kBackgroundColor);
        if (LaidOutCount() > 0) {
            // The black line that separates the labels from the plot.
            const CPen edge(PS_SOLID, 1, kPlotEdgeColor);
            const CPen *previous = dc.SelectObject(&edge);
            dc.MoveTo(0, 0);
            dc.LineTo(0, plot.Height());
            dc.SelectObject(previous);
        }
        dc.SelectObject(static_cast<CBitmap *>(nullptr));
    }
    DrawTracesInto(scene, LaidOutCount(), Height(), &plot);
    RefreshPan();
}

void CTraceWnd::RedrawTrace(int pos) {
    if (m_settings.clipOff) {
        RedrawPlot();
    } else {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        DrawTraceInto(Scene(), pos, Height(), &m_bitmaps.plot);
        RefreshPan();
    }
    InvalidateRect(nullptr, false);
}

void CTraceWnd::RedrawLabels() {
    CBitmap labels = RenderLabels(Scene(), Height());
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_bitmaps.labels = std::move(labels);
    }
    const CRect strip{0, 0, kLabelWidth, Height()};
    InvalidateRect(&strip, false);
}

void CTraceWnd::DrawTimeAxis(double tb, double te) {
    std::vector<int32_t> ticks;
    CBitmap axis = RenderTimeAxis(Scene(), tb, te, m_geometry.rightEdge + 1, &ticks);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_bitmaps.axis = std::move(axis);
    m_bitmaps.tickXs = std::move(ticks);
}

int32_t CTraceWnd::TimeTickStep() const {
    return ::TimeTickStep(View().begin, View().end);
}

CSize CTraceWnd::MeasureText(const QString &text) const {
    return ::MeasureText(text.toStdString());
}

void CTraceWnd::DrawTrace(int pos, CDC &dc, int32_t axisHeight, const LiftedRect &plot,
                          const LiftedRect &band, int32_t height, bool printing) const {
    const CTrace *trace = DisplayedTrace(TraceList(Traces()), DisplayList(), pos);
    if (trace == nullptr)
        return;
    ::DrawTrace(dc, *trace, View(), m_settings, TracePlacement{plot, band, height, axisHeight},
                printing);
}

void CTraceWnd::resizeEvent(QResizeEvent *event) {
    CSurfaceWnd::resizeEvent(event);
    if (m_progress->isVisible())
        m_progress->Place();
    ScheduleRelayout();
}

void CTraceWnd::ScheduleRelayout() {
    // A drag of the frame's edge resizes many times in a row: lay out once it has settled.
    if (!m_drawn || m_relayoutPending)
        return;
    m_relayoutPending = true;
    QTimer::singleShot(0, this, [this] {
        m_relayoutPending = false;
        if (width() == m_geometry.rightEdge + 1 && height() == Height())
            return;
        // A new size changes no amplitude window: the bitmaps are rebuilt with the windows as
        // they are, zooms included.
        Layout();
        RedrawLabels();
        DrawTimeAxis(View().begin, View().end);
        RedrawPlot();
        RemoveCrosshair();
        m_timeReadout->hide();
        m_ampReadout->hide();
        InvalidateRect(nullptr, true);
    });
}

void CTraceWnd::OnPaint(CDC &dc, const CRect &) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const CBitmap &plot = m_panning && !m_panBitmap.IsNull() ? m_panBitmap : m_bitmaps.plot;
    PaintScene(dc, Scene(), m_bitmaps, plot, ScenePaint{Height(), m_laidOut, m_currentTrace});
    PaintSelections(dc);
    PaintCrosshair(dc);
}

void CTraceWnd::PaintSelections(CDC &dc) {
    // The strip between where a selection started and where the mouse is now, inverted: what
    // the step-by-step inversions while the mouse moves would have left.
    if (m_selAmpIn || m_selAmpOut) {
        if (const CTrace *trace = DisplayedTrace(TraceList(Traces()), DisplayList(), m_selPos)) {
            const int32_t a = Height() - m_selStartY;
            const int32_t b = Height() - m_xorY;
            dc.InvertRect(CRect{trace->m_plotRect.left, std::min(a, b), trace->m_plotRect.right,
                                std::max(a, b)});
        }
    }
    if (m_selTimeIn || m_selTimeOut)
        dc.InvertRect(
            CRect{std::min(m_selStartX, m_xorX), 0, std::max(m_selStartX, m_xorX), height()});
}

void CTraceWnd::PaintCrosshair(CDC &dc) {
    if (m_crossX == -1)
        return;
    const int32_t H = Height();
    const int32_t W = m_geometry.rightEdge + 1;
    const CPen pen(PS_DOT, 1, kCrosshairColor);
    const CPen *previous = dc.SelectObject(&pen);
    const int previousMode = dc.SetROP2(R2_XORPEN);
    dc.MoveTo(m_crossX, H - m_axisHeight - 2);
    dc.LineTo(m_crossX, 3);
    dc.MoveTo(102, H - m_crossY);
    dc.LineTo(W - 3, H - m_crossY);
    dc.SetROP2(previousMode);
    dc.SelectObject(previous);
}
