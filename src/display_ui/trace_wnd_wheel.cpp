// The trace window's wheel: over the plot it zooms the time about the time under the cursor,
// with Ctrl the amplitude window of the trace under the cursor about the count there, and with
// Shift (or as a horizontal wheel or swipe) it pans. A notch (120 eighths of a degree) zooms by
// 1.25 and pans by a tenth of the view; the partial deltas of fine wheels and touchpads take the
// matching fraction, so that their steps are smooth.
//
// The turns of one pass through the event loop are summed and applied once: a fast wheel sends
// dozens of events, and each time change would otherwise start (and replace) a load.

#include "display_ui/trace_wnd.h"

#include <QTimer>
#include <QWheelEvent>

#include "display/display_list.h"
#include "display/trace.h"
#include "display/view_steps.h"

namespace {

constexpr int kNotch = 120;
constexpr double kPanPerNotch = 0.1; // of the view's width

} // namespace

void CTraceWnd::wheelEvent(QWheelEvent *event) {
    const QPoint at = event->position().toPoint();
    const int ly = Height() - at.y();
    const bool overPlot = at.x() >= Plot().left && at.x() <= Plot().right;
    if (!overPlot || SelectionPending() || m_panning || Traces().empty()) {
        event->ignore();
        return;
    }
    const QPoint delta = event->angleDelta();
    const Qt::KeyboardModifiers keys = event->modifiers();
    if (keys & Qt::ControlModifier) {
        const int pos = PlotHitTest(at.x(), ly);
        if (pos < 0) {
            event->ignore();
            return;
        }
        // A burst goes to one trace: turning on over another applies what the first received.
        if (m_wheel.ampDelta != 0 && m_wheel.ampPos != pos)
            ApplyWheel();
        m_wheel.ampDelta += delta.y();
        m_wheel.ampPos = pos;
        m_wheel.ampLy = ly;
    } else if (keys & Qt::ShiftModifier) {
        m_wheel.panDelta += delta.y() + delta.x();
    } else {
        m_wheel.zoomDelta += delta.y();
        m_wheel.zoomX = at.x();
        m_wheel.panDelta += delta.x();
    }
    event->accept();
    if (!m_wheel.queued) {
        m_wheel.queued = true;
        QTimer::singleShot(0, this, [this] { ApplyWheel(); });
    }
}

void CTraceWnd::ApplyWheel() {
    // Called early when a burst moves to another trace; the queued call then finds the rest.
    const PendingWheel wheel = m_wheel;
    m_wheel = PendingWheel{};
    if (wheel.ampDelta != 0)
        ZoomAmplitude(wheel.ampPos, wheel.ampLy, wheel.ampDelta);
    if (wheel.zoomDelta == 0 && wheel.panDelta == 0)
        return;
    TimeWindow view = View();
    if (wheel.zoomDelta != 0)
        view =
            ZoomedAbout(view, TimeAtX(view, Plot(), wheel.zoomX), WheelZoomFactor(wheel.zoomDelta));
    // Turning the wheel away from oneself (or swiping right) goes back in time.
    if (wheel.panDelta != 0)
        view = MovedByWidths(view, -kPanPerNotch * wheel.panDelta / kNotch);
    ChangeViewTo(view);
}

void CTraceWnd::ZoomAmplitude(int pos, int ly, int angleDelta) {
    CTrace *trace = DisplayedTrace(TraceList(Traces()), DisplayList(), pos);
    if (trace == nullptr)
        return;
    const PlotRows rows = RowsOf(pos);
    if (!rows.Usable())
        return;
    Remembered([&] {
        const AmplitudeRange window = AmplitudeZoomedAbout(
            {trace->m_ampMin, trace->m_ampMax}, CountAtRow(rows, ly), WheelZoomFactor(angleDelta));
        trace->m_ampMin = window.min;
        trace->m_ampMax = window.max;
    });
    RedrawTrace(pos);
    RedrawLabels();
}
