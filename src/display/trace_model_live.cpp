// Live data in the trace model. One fetch with no end fills the traces; each batch that arrives
// is appended, the view window moves forward by whole pixel columns so that it ends at the
// newest sample, and segments that ended before the retained span are let go, so that memory
// stays bounded however long the view follows.
//
// The view follows the newest sample time rather than the wall clock: what the user watches is
// the data, and a replayed record may run ahead of the clock (or a station's clock behind it).
// The view never moves back: a packet out of order lands where its time says, inside the view
// or, when older than the retained span, is let go with the next batch.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "display/live_view.h"
#include "display/trace_model.h"
#include "util/time.h"
#include "vex/request.h"

namespace {

// The retained span reaches this part of the view's width before the view: room for a packet
// that straddles the view's begin, and little enough that memory stays close to what the view
// itself holds.
constexpr double kLiveMarginOfWidth = 1.0 / 64;

// Lets go of the segments of trace that ended before cutoff; returns how many. Segments arrive
// in time order but for the odd late packet, so the leading run is the usual case.
uint64_t ReleaseBefore(CTrace &trace, double cutoff) {
    auto &segments = trace.m_segments;
    const size_t before = segments.size();
    std::erase_if(segments, [cutoff](const std::unique_ptr<CTraceSegment> &segment) {
        return segment->m_end < cutoff;
    });
    return before - segments.size();
}

} // namespace

void CTraceModel::StartLive(double span, int32_t columns) {
    const unsigned pending = AbandonLoad();
    // The shown channels are followed on the server from now on, the files' samples replaced.
    m_fileMode = false;
    ForgetHeld(); // the live cycle empties the traces and lets old segments go
    m_liveColumns = std::max<int32_t>(columns, 1);
    m_view = FollowingView(utilWallClock(), span, m_liveColumns);
    m_extent = m_view;
    m_followUp = pending | kAfterRedraw | kAfterViewChanged;
    m_loadFailure.clear();
    LoadSettings settings = m_loadSettings;
    settings.stallLimit = std::chrono::milliseconds(0); // a quiet station is no reason to stop
    m_load = std::make_unique<CLoadCycle>(m_traces, m_view.begin, VEX_TIME_FOREVER,
                                          m_loadSettings.server, m_loadSettings.port, settings);
    m_load->SetOnArrived(m_onLiveArrived);
    m_lastArrival.assign(m_traces.size(), utilWallClock());
    m_following = true;
    // No progress panel: a live fetch never ends by itself, the status bar tells its state.
    m_load->Start(m_onLoadEnded);
}

void CTraceModel::StopFollowing() {
    if (m_following && m_load && m_load->Live())
        m_load->Cancel();
    EndFollowing();
}

void CTraceModel::EndFollowing() {
    if (!m_following)
        return;
    m_following = false;
    if (m_onFollowingStopped)
        m_onFollowingStopped();
}

LiveStep CTraceModel::TakeLiveArrivals() {
    LiveStep step;
    step.previousView = m_view;
    step.dirtyFrom.assign(m_traces.size(), HUGE_VAL);
    if (!m_load || !m_load->Live())
        return step;
    const LiveArrivals arrivals = m_load->TakeArrivals();
    step.segments = arrivals.segments;
    const double now = utilWallClock();
    double newest = -HUGE_VAL;
    for (size_t i = 0; i < m_traces.size() && i < arrivals.earliest.size(); ++i) {
        step.dirtyFrom[i] = arrivals.earliest[i];
        if (arrivals.latest[i] > -HUGE_VAL && i < m_lastArrival.size())
            m_lastArrival[i] = now;
        newest = std::max(newest, arrivals.latest[i]);
    }
    if (m_following && std::isfinite(newest) && newest > m_view.end) {
        const TimeWindow next = FollowingView(newest, m_view.end - m_view.begin, m_liveColumns);
        if (next.end > m_view.end)
            m_view = next;
    }
    const double cutoff = m_view.begin - (m_view.end - m_view.begin) * kLiveMarginOfWidth;
    for (auto &trace : m_traces)
        step.released += ReleaseBefore(*trace, cutoff);
    m_extent = {std::min(cutoff, m_view.begin), m_view.end};
    return step;
}

int CTraceModel::UpdateLateness(double now) {
    int late = 0;
    for (size_t i = 0; i < m_traces.size(); ++i) {
        CTrace &trace = *m_traces[i];
        if (!m_following) {
            trace.m_liveLag = -1.0;
            trace.m_late = false;
            continue;
        }
        double newest = -HUGE_VAL;
        for (const auto &segment : trace.m_segments)
            newest = std::max(newest, segment->m_end);
        const double since = i < m_lastArrival.size() ? now - m_lastArrival[i] : 0.0;
        trace.m_liveLag = std::isfinite(newest) ? std::max(0.0, now - newest) : -1.0;
        trace.m_late = since >= kLateChannelSeconds;
        late += trace.m_late ? 1 : 0;
    }
    return late;
}

LoadProgress CTraceModel::GetLiveProgress() const {
    return m_following && m_load ? m_load->Progress() : LoadProgress{};
}
