#pragma once
// When the samples of a live stream come due. A live stream holds, at any moment, only the
// samples whose time its clock has reached; the rest is released as the clock runs on. A
// synthetic stream that grows with the wall clock runs at speed 1 from origin 0, so its clock is
// the wall clock itself; a replayed recording runs from the moment halod started, at the speed
// asked for. Nothing about a live stream changes while it is served: what it holds is a function
// of the time alone, so sessions on any thread read it without a lock.

#include "util/time.h"

/// Seconds since 1970 by the system clock: the "now" of live streams.
inline double halodWallClock() {
    return utilWallClock();
}

struct HalodReleaseClock {
    double origin = 0; ///< the wall-clock time at which the stream's clock and the wall clock agree
    double speed = 1;  ///< stream seconds per wall-clock second, above 0

    /// The stream's clock at the given wall-clock time.
    double at(double wall) const { return speed == 1 ? wall : origin + (wall - origin) * speed; }
    /// The wall-clock time at which the stream's clock reaches t.
    double wallWhen(double t) const { return speed == 1 ? t : origin + (t - origin) / speed; }
};
