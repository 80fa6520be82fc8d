#pragma once
// Live streams in tests: a growing synthetic stream that starts a little before now, the samples
// its generator gives by index, and frames received with the wall-clock time they arrived.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "halod_fixture.h"
#include "server/release_clock.h"
#include "server/synthetic.h"

/// A live synthetic stream STA.CHA.LOC at rate from begin on.
inline HalodSyntheticSpec liveSpec(const char *sta, const char *cha, const char *loc, double rate,
                                   double begin) {
    return HalodSyntheticSpec{sta, cha, loc, rate, begin, 0, true};
}

/// A begin that lies back seconds before now, on a whole millisecond.
inline double liveBegin(double back) {
    return std::floor((halodWallClock() - back) * 1000.0) / 1000.0;
}

/// Samples first .. first + n - 1 of the synthetic stream of that name ("STA.CHA.LOC").
inline std::vector<int32_t> generated(const std::string &name, int64_t first, size_t n) {
    std::vector<int32_t> out(n);
    HalodSynthetic(halodHashText(name.c_str())).fill(first, n, out.data());
    return out;
}

struct TimedFrame {
    RawFrame frame;
    double arrived = 0; ///< wall-clock time of its arrival
};

/// Receives frames until an alert (kept), a failed receive or the wall clock passes until.
inline std::vector<TimedFrame> recvUntil(RawClient &client, double until) {
    std::vector<TimedFrame> out;
    RawFrame f;
    while (halodWallClock() < until && client.recv(&f)) {
        out.push_back({f, halodWallClock()});
        if (f.type == WEFT_TYPE_ALERT)
            break;
    }
    return out;
}

/// The decoded packets among frames, with their arrival times.
inline std::vector<std::pair<RawPacket, double>> timedPackets(const std::vector<TimedFrame> &in) {
    std::vector<std::pair<RawPacket, double>> out;
    for (const TimedFrame &t : in) {
        RawPacket p;
        if (t.frame.type == 1012 && rawDecodePacket(t.frame, &p))
            out.emplace_back(p, t.arrived);
    }
    return out;
}

/// Index of the sample at time t of a stream that began at begin.
inline int64_t sampleIndex(double t, double begin, double rate) {
    return std::llround((t - begin) * rate);
}
