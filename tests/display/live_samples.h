#pragma once
// Checks of what a trace holds of halod's live synthetic streams: each sample the generator made,
// exactly once, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "display/trace.h"
#include "server/synthetic.h"

/// The trace's samples in time order are the generator's for a stream of rate samples a second
/// from streamBegin, each exactly once and without a hole, from the first one held on.
inline void ExpectEachSampleOnce(const CTrace &trace, double streamBegin, double rate) {
    std::vector<const CTraceSegment *> segments;
    for (const auto &s : trace.m_segments)
        segments.push_back(s.get());
    ASSERT_FALSE(segments.empty()) << trace.m_channel;
    std::sort(segments.begin(), segments.end(),
              [](auto *a, auto *b) { return a->m_begin < b->m_begin; });
    const std::string name = trace.m_station + "." + trace.m_channel + "." + trace.m_location;
    int64_t next = std::llround((segments.front()->m_begin - streamBegin) * rate);
    for (const CTraceSegment *s : segments) {
        ASSERT_EQ(std::llround((s->m_begin - streamBegin) * rate), next)
            << name << ": gap or overlap at " << s->m_begin;
        std::vector<int32_t> want(size_t(s->m_count));
        HalodSynthetic(halodHashText(name.c_str())).fill(next, want.size(), want.data());
        ASSERT_EQ(std::vector<int32_t>(s->m_samples, s->m_samples + s->m_count), want) << name;
        next += s->m_count;
    }
}

/// The time of the newest sample of traces; -1 when they hold none.
template <class Traces> double NewestSample(const Traces &traces) {
    double newest = -1;
    for (const auto &trace : traces)
        for (const auto &s : trace->m_segments)
            newest = std::max(newest, s->m_end);
    return newest;
}
