#pragma once
// CSurfaceWnd: a widget that keeps what it shows in an image of its own, so that code can draw
// on the window at any time (CClientDC: the XOR crosshair, an inverted selection strip) and
// only invalidated areas are painted again. InvalidateRect collects the areas; at the next
// paint (or UpdateWindow) the erased parts are filled with the background colour and OnPaint
// draws into the image clipped to the collected areas; the widget then shows the image. Areas
// uncovered by other windows are restored from the image without OnPaint, so what was drawn
// through a CClientDC stays until an invalidation paints over it.

#include <QImage>
#include <QRegion>
#include <QWidget>

#include "platform/dc.h"
#include "platform/gdi_types.h"
#include "platform/geometry.h"

class CSurfaceWnd : public QWidget {
public:
    /// background is the colour erased areas get.
    explicit CSurfaceWnd(QWidget *parent = nullptr, COLORREF background = RGB(192, 192, 192));

    /// (0, 0, width, height) of the widget.
    CRect GetClientRect() const { return CRect::FromQRect(rect()); }
    /// Marks rect (null: the whole window) to be painted again, erased first when erase is set.
    void InvalidateRect(const CRect *rect, bool erase);
    void Invalidate(bool erase = true) { InvalidateRect(nullptr, erase); }
    /// Paints the invalidated areas into the image now, then shows the window's image.
    void UpdateWindow();
    /// What the window shows (its size follows the widget's).
    const QImage &Surface() const { return m_surface; }

protected:
    /// Draws the window's content. dc is clipped to the areas being painted, whose bounding
    /// rectangle is paintRect.
    virtual void OnPaint(CDC &dc, const CRect &paintRect) = 0;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class CClientDC;
    void EnsureSurface();
    void PaintInvalid();

    COLORREF m_background;
    QImage m_surface;
    QRegion m_invalid;
    QRegion m_erase;
};

/// A context drawing straight on a window's image (as GetDC would give); the window shows the
/// result when the context goes away.
class CClientDC : public CDC {
public:
    explicit CClientDC(CSurfaceWnd *wnd);
    ~CClientDC() override;

private:
    CSurfaceWnd *m_wnd;
};
