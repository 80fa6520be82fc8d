/*
 * Sizes a small child window to its text and paints it black on yellow; SetText and paintEvent
 * must select the same font, or the text would be cut off or leave a margin.
 */
#include "display_ui/readout_wnd.h"

#include <QPainter>

#include "platform/dc.h"

namespace {

constexpr COLORREF kReadoutColor = RGB(255, 255, 0);

} // namespace

CReadoutWnd::CReadoutWnd(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The readouts only show values; clicks go to the trace window beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 100, 100);
    hide();
}

void CReadoutWnd::SetText(const QString &text) {
    m_text = text;
    CDC measure;
    measure.SelectObject(GetStockFont(ANSI_VAR_FONT));
    const CSize size = measure.GetTextExtent(text);
    resize(size.cx, size.cy);
    // Asked for explicitly, since a text of the same size leaves resize with nothing to do.
    update();
}

void CReadoutWnd::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    CDC dc(painter);
    dc.FillSolidRect(CRect{0, 0, width(), height()}, kReadoutColor);
    dc.SelectObject(GetStockFont(ANSI_VAR_FONT));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.ExtTextOut(0, 0, 0, nullptr, m_text);
}
