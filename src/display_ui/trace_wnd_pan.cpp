// Panning with the middle button: while it is held the plot follows the mouse over a purple
// ground with the time axis shifted to match; on release the view window moves by the distance
// dragged and the window is redrawn. A pan loads nothing: the redraw draws the samples the model
// holds, and the part of the new view outside them stays empty until the next load. Whatever
// redraws the plot during the drag (a load ending, a resize) rebuilds the moving picture and its
// shifted axis from the new plot.

#include "display_ui/trace_wnd.h"

#include "display/trace_draw.h"

void CTraceWnd::OnMButtonDown(unsigned, int x, int y) {
    if (SelectionPending())
        CancelSelections();
    StopFollowing(); // the pan takes the view where the user drags it
    m_panStartX = x;
    m_panStartY = y;
    PreparePan();
    m_panning = true;
    UpdateCursor();
}

void CTraceWnd::OnMButtonUp(unsigned, int x, int) {
    if (!m_panning)
        return;
    // The same time per pixel as the preview used, so the picture lands where it was shown. A
    // drag that could show nothing (no plot to move) moves nothing either.
    bool shown;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        shown = !m_panBitmap.IsNull();
        m_panBitmap.DeleteObject();
    }
    const double d = shown ? TimeForPixels(View(), Plot(), double(x) - m_panStartX) : 0.0;
    m_panning = false;
    m_panDx = 0;
    UpdateCursor();
    Remembered([&] { m_model.ShiftView(-d); });
    if (d != 0.0) {
        Redraw();
        NotifyViewChanged();
    } else {
        DrawTimeAxis(View().begin, View().end);
        InvalidateRect(nullptr, false);
    }
}

void CTraceWnd::PreparePan() {
    m_panDx = 0;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    ComposePan();
}

void CTraceWnd::PanPreview(int dx) {
    RemoveCrosshair();
    m_panDx = dx;
    RefreshPan();
    InvalidateRect(nullptr, false);
}

void CTraceWnd::RefreshPan() {
    if (!m_panning)
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!ComposePan())
            return;
    }
    const double d = TimeForPixels(View(), Plot(), m_panDx);
    DrawTimeAxis(View().begin - d, View().end - d);
}

bool CTraceWnd::ComposePan() {
    // Built from the plot as it is now: a load that ends or a resize during the drag redraws the
    // plot, and the moving picture must show the new one, not what was there at the press.
    const CBitmap &plot = m_bitmaps.plot;
    if (plot.IsNull()) {
        m_panBitmap.DeleteObject();
        return false;
    }
    const int w = plot.Width();
    const int h = plot.Height();
    if ((m_panBitmap.Width() != w || m_panBitmap.Height() != h) && !m_panBitmap.Create(w, h)) {
        m_panBitmap.DeleteObject();
        return false;
    }
    const int dx = m_panDx;
    CDC dc;
    dc.SelectObject(&m_panBitmap);
    dc.FillSolidRect(CRect{0, 0, w, h}, kPanColor);
    if (dx < 0)
        dc.BitBlt(0, 0, w + dx, h, plot, -dx, 0);
    else
        dc.BitBlt(dx, 0, w - dx, h, plot, 0, 0);
    dc.SelectObject(static_cast<CBitmap *>(nullptr));
    return true;
}
