/*
 * Adds segments to a trace and clears them. Both ways of adding first secure a slot in the list,
 * then fill a new segment with samples stored in the trace's arena, and append it as the last
 * step, so a failure leaves the list of segments as it was. A failed allocation (bad_alloc) comes
 * back as false.
 */
#include "display/trace.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

CTrace::CTrace(std::string station, std::string channel, std::string location, double sampleRate)
    : m_station(std::move(station)), m_channel(std::move(channel)), m_location(std::move(location)),
      m_sampleRate(sampleRate) {}

namespace {

// Cuts a code to N - 1 characters and zeroes the rest, so the array ends in a null: a 60-character
// station keeps 47 characters in m_station[48].
template <size_t N> void CopyCode(char (&dst)[N], const std::string &src) {
    const size_t len = std::min(src.size(), N - 1);
    std::memcpy(dst, src.data(), len);
    std::memset(dst + len, 0, N - len);
}

} // namespace

void CTrace::ClearSegments() {
    // The segments go first because their m_samples point into the arena that is reset next.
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
        // With the slot reserved here, push_back below needs no reallocation that could throw.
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

bool CTrace::AddSamples(double begin, double end, const int32_t *samples, size_t count) {
    if (count == 0 || count > size_t(INT32_MAX) || !samples)
        return false;
    try {
        ReserveSegmentSlot();
        auto segment = std::make_unique<CTraceSegment>();
        int32_t *stored = m_arena.Allocate(count);
        if (!stored)
            return false;
        std::memcpy(stored, samples, count * sizeof(int32_t));
        segment->m_begin = begin;
        segment->m_end = end;
        CopyCode(segment->m_station, m_station);
        CopyCode(segment->m_channel, m_channel);
        CopyCode(segment->m_location, m_location);
        segment->m_samples = stored;
        segment->m_count = int32_t(count);
        m_segments.push_back(std::move(segment));
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}
