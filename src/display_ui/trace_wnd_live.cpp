// Live data in the trace window: following the newest samples of a fetch with no end.
//
// Each batch the model takes moves the view forward by whole pixel columns; the picture then
// scrolls (ScrollRedraw: the plot's pixels move, only the columns that changed are scanned and
// drawn), and a full Redraw happens only where scrolling cannot give the same picture: the
// first batch, another layout, clipping off, a filter (whose output depends on the first sample
// in view), or the amplitude windows being measured again. Full redraws that come of a batch
// are kept to one a second; each also rebuilds the preview's overview of the retained samples.
//
// In the Auto modes the windows are measured again (a full Redraw) on a schedule, not on every
// packet, so that the picture does not jump with each new extreme: a quarter of a second after
// following starts, then after intervals that double up to every ten seconds. In between they
// stay as they are, and clipping keeps a larger sample inside its band.
//
// A timer of one second updates the late marks of the labels and the status text.

#include "display_ui/trace_wnd.h"

#include <QDateTime>
#include <QMetaObject>
#include <algorithm>
#include <cmath>

#include "util/time.h"
#include "vex/request.h"

namespace {

constexpr int kLiveTickMs = 1000;
constexpr qint64 kFullRedrawEveryMs = 1000;
constexpr qint64 kFirstRescaleMs = 250;
constexpr qint64 kRescaleEveryMs = 10000;
constexpr double kLongestSpan = 86400.0;

QString ClockText(double t) {
    return QDateTime::fromMSecsSinceEpoch(qint64(t * 1000.0), Qt::UTC)
        .toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

// Once, from the constructor: the model's posted batches and the two timers.
void CTraceWnd::ConnectLive() {
    m_model.m_onLiveArrived = [this] {
        QMetaObject::invokeMethod(
            this, [this] { OnLiveArrivals(); }, Qt::QueuedConnection);
    };
    m_liveTimer.setInterval(kLiveTickMs);
    QObject::connect(&m_liveTimer, &QTimer::timeout, this, [this] { OnLiveTick(); });
    m_liveRedrawTimer.setSingleShot(true);
    m_liveRedrawTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_liveRedrawTimer, &QTimer::timeout, this, [this] {
        if (m_model.IsFollowing())
            DrawLiveStep(LiveStep{});
    });
}

void CTraceWnd::StartLive(double spanSeconds) {
    if (!(spanSeconds > 0.0))
        return;
    spanSeconds = std::min(spanSeconds, kLongestSpan);
    Layout();
    m_model.StartLive(spanSeconds, PlotColumns());
    m_rescaleStep = 0;
    m_sinceRescale.start();
    m_liveTimer.start();
    Redraw();
    m_sinceFullRedraw.start();
    NotifyViewChanged();
    OnLiveTick();
}

void CTraceWnd::StartFollowing() {
    if (IsFollowing())
        return;
    const TimeWindow view = View();
    const double width = view.begin >= 0.0 && view.end > view.begin ? view.end - view.begin : 60.0;
    StartLive(width);
}

void CTraceWnd::StopFollowing() {
    if (!IsFollowing())
        return;
    m_model.StopFollowing();
    AfterLiveEnded();
}

bool CTraceWnd::IsFollowing() const {
    return m_model.IsFollowing();
}

QString CTraceWnd::LiveStatus() const {
    return m_liveStatus;
}

int32_t CTraceWnd::PlotColumns() const {
    return std::max<int32_t>(1, m_geometry.plotRight - m_geometry.plotLeft);
}

void CTraceWnd::OnLiveArrivals() {
    if (!m_model.IsFollowing())
        return;
    const LiveStep step = m_model.TakeLiveArrivals();
    if (step.segments == 0 && step.released == 0)
        return;
    DrawLiveStep(step);
    if (!(View() == step.previousView))
        NotifyRepaint();
}

void CTraceWnd::DrawLiveStep(const LiveStep &step) {
    const bool measuring = m_settings.ampMode != AmplitudeMode::Fixed;
    const qint64 interval =
        std::min(kRescaleEveryMs, kFirstRescaleMs << std::min(m_rescaleStep, 6));
    const bool rescale = measuring && m_sinceRescale.elapsed() >= interval;
    bool scrolled = false;
    if (!rescale && !m_liveRedrawTimer.isActive() && m_drawn && !step.dirtyFrom.empty()) {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        scrolled = ScrollRedraw(Scene(), Height(), step.dirtyFrom, &m_bitmaps, &m_scrollCache);
    }
    if (scrolled) {
        RefreshPan();
        InvalidateRect(nullptr, false);
        return;
    }
    if (!rescale && m_sinceFullRedraw.elapsed() < kFullRedrawEveryMs) {
        if (!m_liveRedrawTimer.isActive())
            m_liveRedrawTimer.start(int(kFullRedrawEveryMs - m_sinceFullRedraw.elapsed()));
        return;
    }
    m_liveRedrawTimer.stop();
    Redraw();
    m_sinceFullRedraw.restart();
    NotifyViewChanged(); // the preview's overview of the retained samples, as often as this
    if (rescale) {
        ++m_rescaleStep;
        m_sinceRescale.restart();
    }
}

void CTraceWnd::OnLiveTick() {
    if (!m_model.IsFollowing()) {
        AfterLiveEnded();
        return;
    }
    const int late = m_model.UpdateLateness(utilWallClock());
    RedrawLabels();
    InvalidateRect(nullptr, false);
    const QString status = ComposeLiveStatus(late);
    if (status != m_liveStatus) {
        m_liveStatus = status;
        emit liveStatusChanged();
    }
}

// Once following has stopped, for whatever reason: the marks go, and the frame is told.
void CTraceWnd::AfterLiveEnded() {
    if (!m_liveTimer.isActive() && m_liveStatus.isEmpty())
        return;
    m_liveTimer.stop();
    m_liveRedrawTimer.stop();
    m_model.UpdateLateness(utilWallClock());
    RedrawLabels();
    InvalidateRect(nullptr, false);
    m_liveStatus.clear();
    emit liveStatusChanged();
}

QString CTraceWnd::ComposeLiveStatus(int late) const {
    const LoadProgress progress = m_model.GetLiveProgress();
    if (!progress.attempt.empty())
        return QStringLiteral("Live: ") + QString::fromStdString(progress.attempt);
    if (progress.outageBegin > 0.0 && progress.outageEnd == 0.0)
        return QStringLiteral("Live: connection lost at %1 UTC, reconnecting")
            .arg(ClockText(progress.outageBegin));
    QString text = QStringLiteral("Live: %1 channels").arg(DisplayList().GetCount());
    if (late > 0)
        text += QStringLiteral(", %1 late").arg(late);
    if (progress.outageEnd > 0.0)
        text += QStringLiteral(" (connection lost %1 to %2 UTC)")
                    .arg(ClockText(progress.outageBegin), ClockText(progress.outageEnd));
    return text;
}
