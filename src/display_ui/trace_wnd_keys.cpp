// The trace window's keys: Esc abandons pending zoom selections, and releasing Shift removes the
// crosshair. Every key then goes on to the frame.

#include "display_ui/trace_wnd.h"

#include <QKeyEvent>

void CTraceWnd::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape)
        OnChar(27);
    CSurfaceWnd::keyPressEvent(event);
}

void CTraceWnd::keyReleaseEvent(QKeyEvent *event) {
    // The frame does the same with the releases that reach it; ending twice does nothing.
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat())
        EndCrosshair();
    CSurfaceWnd::keyReleaseEvent(event);
}

void CTraceWnd::OnChar(int ch) {
    if (ch == 27 && SelectionPending())
        CancelSelections();
}
