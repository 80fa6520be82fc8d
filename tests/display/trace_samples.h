#pragma once
// Traces built directly from sample vectors, and a sink that records pen moves, for the drawing
// and scaling tests.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "display/trace.h"

namespace testdraw {

/// Appends a segment of samples beginning at time begin to trace.
inline void AddSamples(CTrace &trace, double begin, const std::vector<int32_t> &samples) {
    auto segment = std::make_unique<CTraceSegment>();
    segment->m_begin = begin;
    segment->m_count = int32_t(samples.size());
    segment->m_end = begin + double(samples.size()) / trace.m_sampleRate;
    if (!samples.empty()) {
        segment->m_samples = trace.Arena().Allocate(samples.size());
        std::copy(samples.begin(), samples.end(), segment->m_samples);
    }
    trace.m_segments.push_back(std::move(segment));
}

/// A trace of one channel at rate samples per second.
inline std::unique_ptr<CTrace> MakeTrace(double rate, const char *station = "STA",
                                         const char *channel = "BHZ") {
    return std::make_unique<CTrace>(station, channel, "00", rate);
}

/// One pen move: a line to (x, y) or a jump there.
struct PenMove {
    bool line;
    int x;
    int y;
    bool operator==(const PenMove &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const PenMove &m) {
    return out << (m.line ? "L(" : "M(") << m.x << "," << m.y << ")";
}

/// Records MoveTo and LineTo calls.
struct MoveRecorder {
    std::vector<PenMove> moves;
    void MoveTo(int x, int y) { moves.push_back({false, x, y}); }
    void LineTo(int x, int y) { moves.push_back({true, x, y}); }
};

} // namespace testdraw
