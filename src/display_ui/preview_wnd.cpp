/*
 * Builds the overview strip in Render, copies it to the screen in OnPaint, and turns mouse
 * positions into a new view window or a readout text. Render leaves the bitmap, its geometry and
 * the overview range in m_picture, and the paint and mouse handlers work from that.
 */
#include "display_ui/preview_wnd.h"

#include <QMouseEvent>
#include <QResizeEvent>

CPreviewWnd::CPreviewWnd(CPreviewSource *source, QWidget *parent)
    : CSurfaceWnd(parent, kPreviewBackground), m_source(source) {
    Init();
}

// m_ownSource is declared before m_source in the class, so it is already built when m_source takes
// its pointer; the members must keep that order.
CPreviewWnd::CPreviewWnd(CTraceWnd *traceWnd, QWidget *parent)
    : CSurfaceWnd(parent, kPreviewBackground),
      m_ownSource(std::make_unique<CTraceWndPreviewSource>(traceWnd)), m_source(m_ownSource.get()) {
    Init();
}

void CPreviewWnd::Init() {
    setFixedHeight(kPreviewHeight);
    setToolTip(QStringLiteral("Preview Window"));
    // The readout follows the mouse without a button held.
    setMouseTracking(true);
}

void CPreviewWnd::Render() {
    const CRect client = GetClientRect();
    PreviewPicture picture = RenderPreview(client.right, client.bottom, m_source->PreviewExtent(),
                                           m_source->PreviewTrace());
    {
        // The picture is finished before the lock is taken, so a paint waits at most for the move.
        std::lock_guard<std::mutex> hold(m_lock);
        m_picture = std::move(picture);
    }
    InvalidateRect(nullptr, false);
}

void CPreviewWnd::OnPaint(CDC &dc, const CRect &) {
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // Without a picture the return also skips the view box, which needs the geometry.
        if (m_picture.bitmap.IsNull())
            return;
        dc.BitBlt(0, 0, m_picture.bitmap.Width(), m_picture.bitmap.Height(), m_picture.bitmap, 0,
                  0);
    }
    DrawPreviewViewBox(dc, m_picture.geometry, m_source->PreviewView(), m_source->PreviewExtent());
}

void CPreviewWnd::resizeEvent(QResizeEvent *event) {
    CSurfaceWnd::resizeEvent(event);
    // The picture is made for one client size, so a new size needs a new picture, not just a
    // repaint.
    Render();
}

void CPreviewWnd::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && !m_picture.bitmap.IsNull()) {
        const std::optional<TimeWindow> view =
            PreviewClickView(m_picture.geometry, m_source->PreviewView(), m_source->PreviewExtent(),
                             int32_t(event->position().x()));
        if (view) {
            InvalidateRect(nullptr, false);
            m_source->PreviewMoveView(*view);
        }
    }
    CSurfaceWnd::mouseReleaseEvent(event);
}

void CPreviewWnd::mouseMoveEvent(QMouseEvent *event) {
    const std::optional<std::string> text = PreviewReadoutText(
        m_picture.geometry, m_source->PreviewView(), m_source->PreviewExtent(), m_picture.range,
        int32_t(event->position().x()), int32_t(event->position().y()));
    // Before any data there is nothing to read out, and the event is not passed on either.
    if (!text)
        return;
    if (m_onReadout)
        m_onReadout(*text);
    CSurfaceWnd::mouseMoveEvent(event);
}
