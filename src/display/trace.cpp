#include "display/trace.h"

#include <algorithm>
#include <new>

CTrace::CTrace(std::string station, std::string channel, std::string location, double sampleRate)
    : m_station(std::move(station)), m_channel(std::move(channel)), m_location(std::move(location)),
      m_sampleRate(sampleRate) {}

void CTrace::ClearSegments() {
    m_segments.clear();
    m_arena.Reset();
}

void CTrace::ReserveSegmentSlot() {
    size_t capacity = m_segments.capacity();
    if (m_segments.size() < capacity)
        return;
    // Grow by an eighth, between 4 and 1024 slots: few reallocations for a short list, and no
    // large over-allocation for the tens of thousands of segments of a long window.
    m_segments.reserve(capacity + std::clamp<size_t>(capacity / 8, 4, 1024));
}

bool CTrace::AddSegment(const VEX_GENERIC_TS *packet) {
    try {
        ReserveSegmentSlot();
        auto segment = std::make_unique<CTraceSegment>();
        if (!segment->Fill(packet, m_arena))
            return false;
        m_segments.push_back(std::move(segment));
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}
