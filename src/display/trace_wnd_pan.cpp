// Panning with the middle button: while it is held the plot follows the mouse over a purple
// ground with the time axis shifted to match; on release the view window moves by the distance
// dragged and the window is redrawn. A pan loads nothing: the part of the new view outside the
// last load stays empty until the next one.

#include "display/trace_wnd.h"

#include "display/trace_draw.h"

void CTraceWnd::OnMButtonDown(unsigned, int x, int y) {
    if (SelectionPending())
        CancelSelections();
    m_panStartX = x;
    m_panStartY = y;
    PreparePan();
    m_panning = true;
    UpdateCursor();
}

void CTraceWnd::OnMButtonUp(unsigned, int x, int) {
    if (!m_panning)
        return;
    // The same time per pixel as the preview used, so the picture lands where it was shown.
    const double d = TimeForPixels(View(), Plot(), double(x) - m_panStartX);
    m_panning = false;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_panBitmap.DeleteObject();
    }
    UpdateCursor();
    m_model.m_viewBegin -= d;
    m_model.m_viewEnd -= d;
    if (d != 0.0) {
        Redraw();
        NotifyViewChanged();
    } else {
        DrawTimeAxis(View().begin, View().end);
        InvalidateRect(nullptr, false);
    }
}

void CTraceWnd::PreparePan() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_panBitmap.DeleteObject();
    const CBitmap &plot = m_bitmaps.plot;
    if (plot.IsNull() || !m_panBitmap.Create(plot.Width(), plot.Height()))
        return;
    CDC dc;
    dc.SelectObject(&m_panBitmap);
    dc.FillSolidRect(CRect{0, 0, plot.Width(), plot.Height()}, kPanColor);
    dc.BitBlt(0, 0, plot.Width(), plot.Height(), plot, 0, 0);
    dc.SelectObject(static_cast<CBitmap *>(nullptr));
}

void CTraceWnd::PanPreview(int dx) {
    RemoveCrosshair();
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        const CBitmap &plot = m_bitmaps.plot;
        if (m_panBitmap.IsNull() || plot.IsNull())
            return;
        const int w = plot.Width();
        const int h = plot.Height();
        CDC dc;
        dc.SelectObject(&m_panBitmap);
        dc.FillSolidRect(CRect{0, 0, w, h}, kPanColor);
        if (dx < 0)
            dc.BitBlt(0, 0, w + dx, h, plot, -dx, 0);
        else
            dc.BitBlt(dx, 0, w - dx, h, plot, 0, 0);
        dc.SelectObject(static_cast<CBitmap *>(nullptr));
    }
    const double d = TimeForPixels(View(), Plot(), dx);
    DrawTimeAxis(View().begin - d, View().end - d);
    InvalidateRect(nullptr, false);
}
