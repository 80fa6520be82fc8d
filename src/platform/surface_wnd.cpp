/*
 * Keeps the window's picture in m_surface and repaints only the parts marked invalid.
 * InvalidateRect gathers regions and asks Qt for an update; PaintInvalid then erases, clips and
 * calls OnPaint on the surface, and paintEvent copies the surface to the screen. CClientDC draws
 * on the same surface outside that cycle. EnsureSurface comes before drawing, because a change of
 * size replaces the image and marks all of it invalid.
 */
#include "platform/surface_wnd.h"

#include <QPaintEvent>
#include <QPainter>

CSurfaceWnd::CSurfaceWnd(QWidget *parent, COLORREF background)
    : QWidget(parent), m_background(background) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CSurfaceWnd::EnsureSurface() {
    // An image of zero width or height would be null and could not be drawn on.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (m_surface.size() == size)
        return;
    m_surface = QImage(size, QImage::Format_RGB32);
    m_surface.fill(ToQColor(m_background));
    m_invalid = QRegion(m_surface.rect());
    m_erase = m_invalid;
}

void CSurfaceWnd::InvalidateRect(const CRect *rect, bool erase) {
    const QRect area = rect ? rect->ToQRect().intersected(this->rect()) : this->rect();
    if (area.isEmpty())
        return;
    m_invalid += area;
    if (erase)
        m_erase += area;
    update(area);
}

void CSurfaceWnd::PaintInvalid() {
    EnsureSurface();
    if (m_invalid.isEmpty())
        return;
    const QRegion invalid = m_invalid.intersected(m_surface.rect());
    const QRegion erase = m_erase.intersected(invalid);
    // Cleared before OnPaint runs, so that an InvalidateRect made while painting is kept for the
    // next round.
    m_invalid = QRegion();
    m_erase = QRegion();
    if (invalid.isEmpty())
        return;
    CDC dc(&m_surface);
    for (const QRect &r : erase)
        dc.FillSolidRect(CRect::FromQRect(r), m_background);
    dc.SelectClipRgn(&invalid);
    OnPaint(dc, CRect::FromQRect(invalid.boundingRect()));
}

void CSurfaceWnd::UpdateWindow() {
    PaintInvalid();
    if (isVisible())
        repaint();
}

void CSurfaceWnd::paintEvent(QPaintEvent *event) {
    PaintInvalid();
    QPainter painter(this);
    for (const QRect &r : event->region())
        painter.drawImage(r.topLeft(), m_surface, r);
}

void CSurfaceWnd::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    EnsureSurface();
}

CClientDC::CClientDC(CSurfaceWnd *wnd) : CDC(), m_wnd(wnd) {
    m_wnd->EnsureSurface();
    BeginDevice(&m_wnd->m_surface);
}

CClientDC::~CClientDC() {
    EndDevice();
    m_wnd->update();
}
