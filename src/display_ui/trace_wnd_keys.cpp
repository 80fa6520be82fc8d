// The trace window's keys: Esc abandons pending zoom selections, and releasing Shift removes the
// crosshair; both go on to the frame, as does every key not handled here. The navigation keys
// move through time: Left and Right by a quarter of the view, Page Up and Page Down by a whole
// view, + and - zoom by two about the centre, Home and End go to the start and the end of the
// data keeping the view's width; Backspace or Alt+Left go back to the view left last, Alt+Right
// forward again.

#include "display_ui/trace_wnd.h"

#include <QKeyEvent>

#include "display/view_steps.h"

namespace {

constexpr double kArrowStep = 0.25; // of the view's width
constexpr double kKeyZoom = 2.0;

} // namespace

void CTraceWnd::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape)
        OnChar(27);
    // Ctrl with a key is left to the frame's shortcuts.
    const Qt::KeyboardModifiers keys = event->modifiers();
    if (!(keys & Qt::ControlModifier) && OnNavigationKey(event->key(), keys & Qt::AltModifier)) {
        event->accept();
        return;
    }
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

bool CTraceWnd::OnNavigationKey(int key, bool alt) {
    const TimeWindow view = View();
    const double centre = (view.begin + view.end) / 2;
    switch (key) {
    case Qt::Key_Backspace:
        GoBack();
        return true;
    case Qt::Key_Left:
        if (alt)
            GoBack();
        else
            ChangeViewTo(MovedByWidths(view, -kArrowStep));
        return true;
    case Qt::Key_Right:
        if (alt)
            GoForward();
        else
            ChangeViewTo(MovedByWidths(view, kArrowStep));
        return true;
    case Qt::Key_PageUp:
        ChangeViewTo(MovedByWidths(view, -1.0));
        return true;
    case Qt::Key_PageDown:
        ChangeViewTo(MovedByWidths(view, 1.0));
        return true;
    case Qt::Key_Plus:
        ChangeViewTo(ZoomedAbout(view, centre, kKeyZoom));
        return true;
    case Qt::Key_Minus:
        ChangeViewTo(ZoomedAbout(view, centre, 1.0 / kKeyZoom));
        return true;
    case Qt::Key_Home:
        ChangeViewTo(AtExtentBegin(view, Extent()));
        return true;
    case Qt::Key_End:
        ChangeViewTo(AtExtentEnd(view, Extent()));
        return true;
    default:
        return false;
    }
}

void CTraceWnd::ChangeViewTo(TimeWindow view) {
    // As the menu's view operations: nothing before the view and the extent are set, and no
    // step to a view that could not be shown (a zoom run down to nothing, a time before 1970).
    if (!ViewOperationsAllowed(View(), Extent()) || !UsableView(view) || view == View())
        return;
    MoveViewWindow(view.begin, view.end, true, kAfterRedraw | kAfterViewChanged);
}
