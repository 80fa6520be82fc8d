// The live half of a data request: entries on streams whose samples come due with a clock. Each
// entry gets what is released, then every packet as its last sample comes due. Packets hold a
// fixed number of samples aligned on the segment's first sample, so that every client is sent the
// same packets whenever it asked, and a request resumed in the middle of one gets the rest of it.
// Between packets the session waits, with a heartbeat whenever the connection has been quiet for
// the interval. An entry with an end is done once the stream's clock has reached that end, as on
// a real-time server that can't know whether more is coming; one without end never is.

#include <algorithm>
#include <cmath>
#include <limits>

#include "server/session.h"

namespace {

// Longest wait before the clock is read again, so that a wall clock set forward in the middle of
// a wait releases what came due within this time rather than when the old wait ends.
constexpr double kMaxWaitMs = 1000;

// Samples per live packet: --packet-samples, or a second's worth.
int64_t packetLength(const HalodStream &s, size_t packetSamples) {
    if (packetSamples != 0)
        return int64_t(packetSamples);
    return std::max<int64_t>(1, int64_t(s.rate));
}

} // namespace

// Serves the cursors until every one is done; false when the connection is to end first (the
// client left, a fault struck, or the server stops, which sends alert 9).
bool HalodSession::followLive(std::vector<HalodLiveCursor> &cursors) {
    for (;;) {
        const double now = halodWallClock();
        double wake = std::numeric_limits<double>::infinity();
        bool open = false;
        for (HalodLiveCursor &c : cursors) {
            if (c.done)
                continue;
            if (!serveDue(&c, now, &wake))
                return false;
            open = open || !c.done;
        }
        if (!open)
            return true;
        // At least a millisecond: a due time that rounds a hair before the sample's own time
        // must not turn the wait into a busy loop.
        const double left = std::ceil((wake - halodWallClock()) * 1000.0);
        if (!idle(int64_t(std::clamp(left, 1.0, kMaxWaitMs)))) {
            if (shared_.stopping)
                alertAndClose(WEFT_ALERT_SHUTDOWN);
            return false;
        }
    }
}

// Sends every packet of the cursor's entry that has come due by now, and lowers wake to the
// wall-clock time at which the entry next needs the session: when its next packet comes due, or
// when its end comes. False when the connection is to end.
bool HalodSession::serveDue(HalodLiveCursor *c, double now, double *wake) {
    const HalodStream &s = *c->work->stream;
    const HalodTwind &ack = c->work->ack;
    const int64_t length = packetLength(s, config_.packetSamples);
    for (; c->seg < s.segments.size(); ++c->seg, c->next = -1) {
        const HalodSegment &seg = s.segments[c->seg];
        int64_t first = 0, last = 0;
        if (!s.window(seg, ack.begin, ack.end, &first, &last))
            continue;
        c->next = std::max(c->next, first);
        const int64_t due = s.dueCount(seg, now) - 1;
        while (c->next <= last) {
            const int64_t end = std::min(last, (c->next / length + 1) * length - 1);
            if (end > due) {
                *wake = std::min(*wake, s.live->wallWhen(s.sampleTime(seg, end)));
                return true;
            }
            if (!packetAllowed())
                return false;
            const int64_t n = sendPacket(s, seg, c->next, end);
            if (n == 0)
                return false;
            c->next += n;
            if (faultDue())
                return false;
        }
    }
    // Every sample of the window is out. Without end the entry stays open (a replay that is
    // over still has its heartbeats); with one it is done once the end has come.
    if (ack.end == HALOD_TIME_FOREVER)
        return true;
    if (s.live->at(now) >= ack.end)
        c->done = true;
    else
        *wake = std::min(*wake, s.live->wallWhen(ack.end));
    return true;
}
