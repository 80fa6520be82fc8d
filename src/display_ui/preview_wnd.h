#pragma once
// CPreviewWnd: the 35-pixel strip between the trace window and the status bar that shows where
// the view window lies within the data extent. Its whole width stands for the extent; a white
// box marks the view window, and the current trace runs across it as a yellow overview. A left
// click moves the view window there (the trace window reloads and redraws); moving the mouse
// shows the time, and the overview's amplitude, in the status bar.
//
// The panel keeps only its picture, the geometry and the overview range of the last Render;
// times and traces are read from its source whenever they are used. The frame calls Render when
// the view window or the extent has changed (command 10000) and Invalidate(false) when only the
// view window moved (10001): the box is drawn at every paint, the picture only rebuilt here.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "display/preview_draw.h"
#include "display_ui/preview_source.h"
#include "platform/surface_wnd.h"

class CPreviewWnd : public CSurfaceWnd {
public:
    /// A panel over source, which must outlive it; fixed at kPreviewHeight pixels high.
    explicit CPreviewWnd(CPreviewSource *source, QWidget *parent = nullptr);
    /// A panel over the trace window, which must outlive it.
    explicit CPreviewWnd(CTraceWnd *traceWnd, QWidget *parent = nullptr);

    /// Rebuilds the picture for the current size, extent and current trace, then invalidates
    /// the panel without erasing. A panel without area gets no picture.
    void Render();

    /// The picture of the last Render (null before the first, or while the panel has no area).
    const CBitmap &Picture() const { return m_picture.bitmap; }
    const PreviewGeometry &Geometry() const { return m_picture.geometry; }
    /// The overview range of the last Render; invalid when no overview was drawn.
    const OverviewRange &Range() const { return m_picture.range; }

    /// Receives the readout text for the status bar (CMainFrame::SetReadout).
    std::function<void(const std::string &)> m_onReadout;

protected:
    void OnPaint(CDC &dc, const CRect &paintRect) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void Init();

    std::unique_ptr<CPreviewSource> m_ownSource; // the trace window's, when given one
    CPreviewSource *m_source;
    PreviewPicture m_picture;
    std::mutex m_lock; // held while the picture is replaced or copied to the screen
};
