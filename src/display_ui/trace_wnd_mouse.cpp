// The trace window's mouse: marking traces on their labels, moving the view window with plain
// clicks, the two-press zoom selections in time (Shift) and amplitude (Ctrl), the cursor
// readout, and the dispatch of Qt's mouse events to the handlers.

#include "display_ui/trace_wnd.h"

#include <algorithm>

#include <QMouseEvent>

#include "display/display_list.h"
#include "display/trace.h"
#include "display_ui/readout_wnd.h"
#include "platform/key_state.h"
#include "util/time.h"

namespace {

// The buttons come from buttons(), the ones held after the event, so a press includes its own
// button and a release no longer does. Moves carry them too, which is how OnMouseMove learns of a
// middle-button drag.
unsigned FlagsOf(const QMouseEvent *event) {
    unsigned flags = 0;
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

} // namespace

void CTraceWnd::mousePressEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    const unsigned flags = FlagsOf(event);
    switch (event->button()) {
    case Qt::LeftButton:
        OnLButtonDown(flags, at.x(), at.y());
        break;
    case Qt::RightButton:
        OnRButtonDown(flags, at.x(), at.y());
        break;
    case Qt::MiddleButton:
        OnMButtonDown(flags, at.x(), at.y());
        break;
    default:
        break;
    }
    // Accepted, so that the moves and the release of this button come here too.
    event->accept();
}

// A right release needs no handler: the zoom selections end with a second press, not with a
// release.
void CTraceWnd::mouseReleaseEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(FlagsOf(event), at.x(), at.y());
    else if (event->button() == Qt::MiddleButton)
        OnMButtonUp(FlagsOf(event), at.x(), at.y());
    event->accept();
}

// Qt sends moves with no button held only while mouse tracking is on; the readout, the crosshair
// and the strip between two presses depend on such moves.
void CTraceWnd::mouseMoveEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    OnMouseMove(FlagsOf(event), at.x(), at.y());
    event->accept();
}

// A press is tried in a fixed order: a label first, then the end of a pending selection, then the
// start of a new one, and only then a move of the view. ly counts rows up from the bottom edge,
// while y counts down from the top.
void CTraceWnd::OnLButtonDown(unsigned flags, int x, int y) {
    const int ly = Height() - y;
    const int p = LabelHitTest(x, ly);
    if (p >= 0) {
        m_labelDrag = true;
        // Remembering the label keeps the first small move inside it from toggling the mark
        // straight back.
        m_labelDragPos = p;
        DisplayList().ToggleMark(p);
        SetCurrentTrace(DisplayList().GetTrace(p));
        const CRect labels{0, 0, kLabelWidth + 4, Height()};
        InvalidateRect(&labels, false);
        return;
    }
    // Whatever its modifiers, this press only finishes the pending selection; it neither starts
    // another nor moves the view.
    if (FinishPendingSelection(x, ly))
        return;
    if (flags & MK_SHIFT) {
        m_selStartX = x;
        m_xorX = x;
        m_selTimeIn = true;
    }
    if (flags & MK_CONTROL) {
        // The band of the first press is kept, because the second press may land in another one.
        // Outside every band no amplitude selection starts.
        m_selPos = PlotHitTest(x, ly);
        if (m_selPos >= 0) {
            m_selAmpIn = true;
            m_selStartY = ly;
            m_xorY = ly;
        }
    }
    // The clicked time becomes the left edge of the view.
    if (!(flags & (MK_SHIFT | MK_CONTROL)) && !Traces().empty())
        ShiftViewBy(TimeForPixels(View(), Plot(), double(x) - Plot().left));
}

// Only the label drag ends here; a zoom selection stays pending until the next press.
void CTraceWnd::OnLButtonUp(unsigned, int, int) {
    m_labelDrag = false;
}

void CTraceWnd::OnRButtonDown(unsigned flags, int x, int y) {
    const int ly = Height() - y;
    if (FinishPendingSelection(x, ly))
        return;
    // The time at the left edge moves to the clicked place.
    if (!(flags & (MK_SHIFT | MK_CONTROL)) && !Traces().empty())
        ShiftViewBy(-TimeForPixels(View(), Plot(), double(x) - Plot().left));
    // Shift wins over Ctrl here, so a right press starts one selection at most, whereas a left
    // press with both keys can start two.
    if (flags & MK_SHIFT) {
        m_selStartX = x;
        m_xorX = x;
        m_selTimeOut = true;
        m_selPos = PlotHitTest(x, ly);
    } else if (flags & MK_CONTROL) {
        m_selPos = PlotHitTest(x, ly);
        if (m_selPos >= 0) {
            m_selAmpOut = true;
            m_selStartY = ly;
            m_xorY = ly;
        }
    }
}

// With a view of 100 to 160, d = 15 gives 115 to 175 and d = -15 gives 85 to 145; the width stays.
// The view also takes the extent's place in the check, so the data's extent is not consulted.
void CTraceWnd::ShiftViewBy(double d) {
    const TimeWindow view = View();
    if (!ViewOperationsAllowed(view, view))
        return;
    MoveViewWindow(view.begin + d, view.end + d, true, kAfterRedraw | kAfterViewChanged);
}

// One press finishes one selection, with either button. If a left press started both time and
// amplitude, the next press finishes the time zoom and the one after it the amplitude zoom.
bool CTraceWnd::FinishPendingSelection(int x, int ly) {
    if (!SelectionPending())
        return false;
    if (m_selAmpOut)
        FinishAmpZoomOut(ly);
    else if (m_selTimeOut)
        FinishTimeZoomOut(x);
    else if (m_selTimeIn)
        FinishTimeZoomIn(x);
    else
        FinishAmpZoomIn(ly);
    return true;
}

void CTraceWnd::FinishTimeZoomIn(int x) {
    m_selTimeIn = false;
    // Repainted before any return, so that the inverted strip goes even when the view stays as it
    // was.
    InvalidateRect(nullptr, false);
    if (x == m_selStartX)
        return;
    const TimeWindow view = View();
    // The second press may lie on either side of the first, so the columns are sorted before they
    // become times.
    const double t1 = TimeAtX(view, Plot(), std::min(x, m_selStartX));
    const double t2 = TimeAtX(view, Plot(), std::max(x, m_selStartX));
    // Written as a negation so that a NaN time is refused as well.
    if (!(t2 > t1))
        return;
    MoveViewWindow(t1, t2, false, kAfterRedraw | kAfterViewChanged);
}

void CTraceWnd::FinishTimeZoomOut(int x) {
    m_selTimeOut = false;
    InvalidateRect(nullptr, false);
    if (x == m_selStartX)
        return;
    TimeWindow wider;
    if (!ZoomedOutView(View(), Plot(), m_selStartX, x, &wider))
        return;
    MoveViewWindow(wider.begin, wider.end, true, kAfterRedraw | kAfterViewChanged);
}

void CTraceWnd::FinishAmpZoomIn(int ly) {
    m_selAmpIn = false;
    // Looked up again by position, since the display list may have changed between the presses;
    // null means there is nothing to zoom.
    CTrace *trace = DisplayedTrace(TraceList(Traces()), DisplayList(), m_selPos);
    if (ly == m_selStartY || trace == nullptr) {
        InvalidateRect(nullptr, true);
        return;
    }
    const AmplitudeRange window = ZoomedInWindow(RowsOf(m_selPos), ly, m_selStartY);
    // The assignment runs inside Remembered, which takes the old windows first; made outside, the
    // change could not be undone with GoBack.
    Remembered([&] {
        trace->m_ampMin = window.min;
        trace->m_ampMax = window.max;
    });
    RedrawTrace(m_selPos);
    RedrawLabels();
}

// Like FinishAmpZoomIn, it measures both rows against the band of the first press, even if the
// second fell elsewhere.
void CTraceWnd::FinishAmpZoomOut(int ly) {
    m_selAmpOut = false;
    CTrace *trace = DisplayedTrace(TraceList(Traces()), DisplayList(), m_selPos);
    if (ly == m_selStartY || trace == nullptr) {
        InvalidateRect(nullptr, true);
        return;
    }
    const AmplitudeRange window = ZoomedOutWindow(RowsOf(m_selPos), ly, m_selStartY);
    Remembered([&] {
        trace->m_ampMin = window.min;
        trace->m_ampMax = window.max;
    });
    RedrawTrace(m_selPos);
    RedrawLabels();
}

// The view and the amplitude windows are untouched, as they change only when a selection is
// finished.
void CTraceWnd::CancelSelections() {
    m_selTimeIn = m_selTimeOut = m_selAmpIn = m_selAmpOut = false;
    InvalidateRect(nullptr, true);
}

void CTraceWnd::OnMouseMove(unsigned flags, int x, int y) {
    const int ly = Height() - y;
    const bool scrollLock = IsScrollLockOn();
    if (flags & MK_MBUTTON) {
        m_panning = true;
        // The distance is the whole way from the start of the pan, not the step since the last
        // move.
        PanPreview(x - m_panStartX);
    }
    if (m_labelDrag) {
        const int p = LabelHitTest(x, ly);
        // A label toggles once on being entered. Dragging from 2 to 3 and back to 2 toggles 2, 3
        // and 2 again, so 2 ends as it was before the press.
        if (p != m_labelDragPos && p != -1) {
            DisplayList().ToggleMark(p);
            const CRect labels{0, 0, kLabelWidth + 4, Height()};
            InvalidateRect(&labels, false);
        }
        m_labelDragPos = p;
        return;
    }
    ShowCursorReadout(x, ly);
    if (scrollLock && !SelectionPending()) {
        DrawCrosshair(x, ly, flags);
    } else {
        // The lines go with their readouts: a crosshair without them would stay on the screen
        // until some repaint happened to cover it.
        RemoveCrosshair();
        m_timeReadout->hide();
        m_ampReadout->hide();
    }
    TrackSelection(x, ly);
}

void CTraceWnd::ShowCursorReadout(int x, int ly) {
    const int p = PlotHitTest(x, ly);
    // Outside the bands the last readout stays.
    if (p < 0)
        return;
    const int32_t a = CountAtRow(RowsOf(p), ly);
    const double t = TimeAtX(View(), Plot(), x);
    m_readout = QString::asprintf("A:%d T:%s", int(a), utilTimeString(t, 1));
    emit readoutChanged(m_readout);
}

void CTraceWnd::TrackSelection(int x, int ly) {
    // Only the strip between the last position and this one changes its inversion.
    if (m_selAmpIn || m_selAmpOut) {
        // m_xorY and ly count from the bottom, so both are turned into window rows: with a height
        // of 400, a move from 150 to 130 repaints rows 250 to 270.
        const int32_t a = Height() - m_xorY;
        const int32_t b = Height() - ly;
        const CRect strip{0, std::min(a, b), width(), std::max(a, b)};
        InvalidateRect(&strip, false);
        m_xorY = ly;
    }
    if (m_selTimeIn || m_selTimeOut) {
        const CRect strip{std::min(m_xorX, x), 0, std::max(m_xorX, x), height()};
        InvalidateRect(&strip, false);
        m_xorX = x;
    }
}
