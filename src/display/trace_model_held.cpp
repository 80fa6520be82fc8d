// The samples the trace model holds between loads. Every load that completed covered its window,
// so the model keeps one span that every trace holds all of the server's samples in, and asks
// the server only for what a new view window adds to it: before the span, after it, or both.
//
// A piece must neither repeat a sample held nor miss one. The server sends the samples of an
// entry with begin <= t <= end, and sample times carry rounding, so a piece is never asked to
// begin or end on a sample time: after the span it begins at the span's end or half an interval
// after the trace's latest sample held, whichever is later (the rule the reader resumes a lost
// connection by), and before the span it ends at the span's begin or half an interval before the
// earliest sample held, whichever is earlier. A trace that lacks nothing there gets no entry.
//
// Past the byte limit of the load settings, the segments farthest from the view are let go,
// whole, from the span's far end inwards, and the span shrinks with them. Appended segments own
// their samples and return them at once; those of a full load live in the trace's arena, whose
// blocks the next full load fills again.

#include <algorithm>
#include <cmath>

#include "display/trace_model.h"

namespace {

double HalfInterval(double rate) {
    return std::isfinite(rate) && rate > 0.0 ? 0.5 / rate : 0.0;
}

struct SampleReach {
    double first = HUGE_VAL; // time of the earliest sample held
    double last = -HUGE_VAL; // time of the latest
};

SampleReach ReachOf(const CTrace &trace) {
    SampleReach reach;
    for (const auto &segment : trace.m_segments) {
        reach.first = std::min(reach.first, segment->m_begin);
        reach.last = std::max(reach.last, segment->m_end);
    }
    return reach;
}

} // namespace

uint64_t CTraceModel::HeldBytes() const {
    uint64_t samples = 0;
    for (const auto &trace : m_traces)
        for (const auto &segment : trace->m_segments)
            samples += uint64_t(segment->m_count);
    return samples * sizeof(int32_t);
}

void CTraceModel::ForgetHeld() {
    m_holding = false;
    m_held = {};
}

bool CTraceModel::HeldCovers(TimeWindow view) const {
    return m_holding && view.begin >= m_held.begin && view.end <= m_held.end;
}

std::optional<std::vector<std::vector<EntryWindow>>>
CTraceModel::MissingPieces(TimeWindow view) const {
    // One span is held: a view apart from it is loaded anew.
    if (!m_holding || !(view.begin <= view.end) || view.begin > m_held.end ||
        view.end < m_held.begin)
        return std::nullopt;
    std::vector<EntryWindow> before;
    std::vector<EntryWindow> after;
    for (size_t i = 0; i < m_traces.size(); ++i) {
        const SampleReach reach = ReachOf(*m_traces[i]);
        const double half = HalfInterval(m_traces[i]->m_sampleRate);
        if (view.begin < m_held.begin) {
            const double end = std::min(m_held.begin, reach.first - half);
            if (end >= view.begin)
                before.push_back({i, view.begin, end});
        }
        if (view.end > m_held.end) {
            const double begin = std::max(m_held.end, reach.last + half);
            if (begin <= view.end)
                after.push_back({i, begin, view.end});
        }
    }
    std::vector<std::vector<EntryWindow>> pieces;
    if (!before.empty())
        pieces.push_back(std::move(before));
    if (!after.empty())
        pieces.push_back(std::move(after));
    return pieces;
}

void CTraceModel::ExtendHeld(TimeWindow window) {
    if (m_holding) {
        m_held = {std::min(m_held.begin, window.begin), std::max(m_held.end, window.end)};
    } else if (window.begin <= window.end) {
        m_held = window;
        m_holding = true;
    }
}

void CTraceModel::NoteHeld(LoadEnd end) {
    // Segments of a piece that did not complete may be held by now beside the span: a later
    // piece would fetch them again, so the next view is loaded anew instead.
    if (end != LoadEnd::Complete) {
        ForgetHeld();
        return;
    }
    if (m_loadAppends && !m_holding)
        return; // forgotten meanwhile (another server): the pieces fill no span
    if (!m_loadAppends)
        ForgetHeld();
    ExtendHeld(m_loadWindow);
    ReleaseBeyondLimit();
}

void CTraceModel::ReleaseBeyondLimit() {
    const double width = m_view.end - m_view.begin;
    while (m_holding && HeldBytes() > m_loadSettings.heldBytesLimit) {
        const double roomBefore = m_view.begin - m_held.begin;
        const double roomAfter = m_held.end - m_view.end;
        if (!(roomBefore > 0.0) && !(roomAfter > 0.0))
            return; // the view itself is all that is held
        const bool after = roomAfter >= roomBefore;
        const double room = after ? roomAfter : roomBefore;
        // A quarter of what lies beyond the view at a time: little more than needed is let go,
        // and the last step reaches the view's edge.
        const double step = room <= width / 16 ? room : room / 4;
        ReleaseFarEnd(after, after ? m_held.end - step : m_held.begin + step);
    }
}

void CTraceModel::ReleaseFarEnd(bool after, double cut) {
    for (auto &trace : m_traces)
        std::erase_if(trace->m_segments, [after, cut](const std::unique_ptr<CTraceSegment> &s) {
            return after ? s->m_begin > cut : s->m_end < cut;
        });
    if (after)
        m_held.end = cut;
    else
        m_held.begin = cut;
}
