// The crosshair shown while Scroll Lock is on: two dotted lines through the cursor, drawn by
// painting from m_crossX and m_crossY, with the time under the cursor along the bottom edge and
// the count under it in the label strip.

#include "display_ui/trace_wnd.h"

#include "display_ui/readout_wnd.h"
#include "util/time.h"

void CTraceWnd::DrawCrosshair(int x, int ly, unsigned flags) {
    const int32_t W = m_geometry.rightEdge + 1;
    const int32_t H = Height();
    if (!(x > kLabelWidth && x < W - 1))
        return;
    const int p = PlotHitTest(x, ly);
    InvalidateCrosshair();
    m_crossX = x;
    m_crossY = ly;
    InvalidateCrosshair();

    // While the left button is held, the time since the last selection's start.
    const QString time =
        flags & MK_LBUTTON
            ? QString::asprintf("%.3f", TimeForPixels(View(), Plot(), double(x) - m_selStartX))
            : QString::fromLatin1(utilTimeString(TimeAtX(View(), Plot(), x), 1));
    m_timeReadout->SetText(time);
    const CRect timeRect =
        TimeReadoutRect(x, {m_timeReadout->width(), m_timeReadout->height()}, W, H);
    m_timeReadout->move(timeRect.left, timeRect.top);
    m_timeReadout->show();

    if (p < 0) {
        m_ampReadout->hide();
        return;
    }
    m_ampReadout->SetText(QString::asprintf("%d", int(CountAtRow(RowsOf(p), ly))));
    const CRect ampRect = AmpReadoutRect(ly, {m_ampReadout->width(), m_ampReadout->height()}, H);
    m_ampReadout->move(ampRect.left, ampRect.top);
    m_ampReadout->show();
}

void CTraceWnd::InvalidateCrosshair() {
    if (m_crossX == -1)
        return;
    const int32_t row = Height() - m_crossY;
    const CRect vertical{m_crossX, 0, m_crossX + 1, Height()};
    const CRect horizontal{0, row, width(), row + 1};
    InvalidateRect(&vertical, false);
    InvalidateRect(&horizontal, false);
}

void CTraceWnd::RemoveCrosshair() {
    InvalidateCrosshair();
    m_crossX = m_crossY = -1;
}

void CTraceWnd::EndCrosshair() {
    if (m_crossX == -1)
        return;
    RemoveCrosshair();
    m_timeReadout->hide();
    m_ampReadout->hide();
}
