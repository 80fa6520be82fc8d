// The trace window's side of the load cycle: the selection dialog, the view window commands,
// the hand-over of a finished load to the user-interface thread, the progress panel with its
// Cancel button while a load runs, and the message box for a load that found no server.

#include "display_ui/trace_wnd.h"

#include <QDateTime>
#include <QMetaObject>

#include "display_ui/load_progress_panel.h"
#include "files/file_load.h"
#include "platform/message_box.h"
#include "vex/request.h"

void CTraceWnd::ConnectModel() {
    m_model.m_onRedraw = [this] { Redraw(); };
    m_model.m_onViewChanged = [this] { emit viewChanged(); };
    m_model.m_onRepaint = [this] { emit repaintRequested(); };
    m_model.m_onBusy = [this](bool busy) { OnBusy(busy); };
    // Called on the worker thread: only post. A call that arrives after a newer load has
    // replaced this one finds nothing ended and does nothing.
    m_model.m_onLoadEnded = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_model.FinishLoad();
                if (!m_model.IsFollowing())
                    AfterLiveEnded();
                ReportLoadFailure();
            },
            Qt::QueuedConnection);
    };
    // Posted: the operation that stopped following is still under way.
    m_model.m_onFollowingStopped = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!IsFollowing())
                    AfterLiveEnded();
            },
            Qt::QueuedConnection);
    };
    m_progressTimer.setInterval(100);
    QObject::connect(&m_progressTimer, &QTimer::timeout, this, [this] { OnProgressTick(); });
}

void CTraceWnd::OnBusy(bool busy) {
    // A server load and a file read share the panel: it stays while either runs.
    busy = busy || IsReadingFiles();
    if (busy) {
        if (!m_progressTimer.isActive()) {
            m_busySince.start();
            m_progressTimer.start();
        }
    } else {
        m_progressTimer.stop();
        m_progress->hide();
    }
    UpdateCursor();
}

void CTraceWnd::OnProgressTick() {
    if (IsReadingFiles())
        m_progress->SetText(FileProgressText(m_fileLoad->Progress()));
    else if (m_model.IsLoading())
        m_progress->SetProgress(m_model.GetLoadProgress());
    else
        return;
    if (!m_progress->isVisible() && m_busySince.elapsed() >= kProgressDelayMs) {
        m_progress->Place();
        m_progress->show();
        m_progress->raise();
    }
}

// After the follow-up has redrawn the (empty) traces, so that the box covers the picture the
// user will be left with. A load that ended through Fit's wait is reported here as well.
void CTraceWnd::ReportLoadFailure() {
    const std::string text = m_model.TakeLoadFailure();
    if (!text.empty())
        ErrorMessage(this, QString::fromStdString(text), QStringLiteral("Quaver"));
}

void CTraceWnd::UpdateCursor() {
    if (m_panning)
        setCursor(Qt::ClosedHandCursor);
    else if (m_model.IsLoading() || IsReadingFiles())
        setCursor(Qt::BusyCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void CTraceWnd::SelectChannels() {
    if (!m_selectDialog)
        return;
    const TimeWindow view = View();
    m_selectDialog(this, view.begin, view.end,
                   [this](const std::vector<ChannelChoice> &channels, double begin, double end) {
                       const std::optional<TraceIdentity> current = CurrentTraceIdentity();
                       m_history.Clear(); // its windows belong to the traces being replaced
                       if (end == VEX_TIME_FOREVER) { // live: the span from begin up to now
                           const double span =
                               double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - begin;
                           m_model.SetChannels(channels);
                           m_model.BuildTraces();
                           FollowCurrentTrace(current);
                           StartLive(span);
                           return;
                       }
                       m_model.ApplySelection(channels, begin, end);
                       FollowCurrentTrace(current);
                       // The new bands show at once, empty until their samples arrive.
                       Redraw();
                   });
}

void CTraceWnd::BuildTraces() {
    const std::optional<TraceIdentity> current = CurrentTraceIdentity();
    m_model.BuildTraces();
    FollowCurrentTrace(current);
}

void CTraceWnd::LoadData(unsigned followUp) {
    m_model.LoadData(followUp);
}

void CTraceWnd::MoveViewWindow(double begin, double end, bool widen, unsigned followUp) {
    Remembered([&] { m_model.MoveViewWindow(begin, end, widen, followUp); });
}

void CTraceWnd::ComputeTimeExtent() {
    m_model.ComputeTimeExtent();
}

void CTraceWnd::ExpandHorizontal() {
    Remembered([this] { m_model.ExpandHorizontal(); });
}

void CTraceWnd::ContractHorizontal() {
    Remembered([this] { m_model.ContractHorizontal(); });
}

void CTraceWnd::ShiftLeft() {
    Remembered([this] { m_model.ShiftLeft(); });
}

void CTraceWnd::ShiftRight() {
    Remembered([this] { m_model.ShiftRight(); });
}

void CTraceWnd::Fit() {
    StopFollowing();
    Remembered([this] { m_model.Fit(); });
}

void CTraceWnd::CancelLoad() {
    if (IsReadingFiles())
        m_fileLoad->Cancel();
    m_model.CancelLoad();
}

void CTraceWnd::NotifyViewChanged() {
    emit viewChanged();
}

void CTraceWnd::NotifyRepaint() {
    emit repaintRequested();
}
