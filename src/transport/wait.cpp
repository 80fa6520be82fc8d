// Readiness waits and message helpers of the WEFT layer.

#include "transport/weft_p.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdarg>
#include <poll.h>

namespace {
// Longest poll while a cancel flag is watched: a raised flag is seen within this time.
constexpr long kCancelSliceMs = 50;
} // namespace

WeftWait weftWait(int sd, short events, uint32_t ms, const UtilCancel &cancel) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (cancel.raised()) {
            errno = ECANCELED;
            return WeftWait::Cancelled;
        }
        // Rounded up, so that 0.4 ms left polls for 1 ms instead of spinning on zero-length polls
        // until the deadline.
        long left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0)
            left = 0;
        // With a flag watched, a wait of 120 ms polls for about 50, 50 and 20 ms; unwatched, the
        // cap keeps the cast to int in range.
        const long slice =
            cancel.watched() ? std::min(left, kCancelSliceMs) : std::min(left, long(INT_MAX));
        pollfd pfd{sd, events, 0};
        const int rc = sd >= 0 ? poll(&pfd, 1, int(slice)) : poll(nullptr, 0, int(slice));
        // poll also counts POLLERR and POLLHUP, so Ready does not prove that a requested event
        // occurred.
        if (rc > 0)
            return WeftWait::Ready;
        if (rc < 0)
            return WeftWait::Failed;
        // Tested after the poll, so ms = 0 still checks readiness once.
        if (Clock::now() >= deadline) {
            errno = ETIMEDOUT;
            return WeftWait::TimedOut;
        }
    }
}

bool weftIgnorable(int err) {
    return err == EAGAIN || err == EINTR || err == EWOULDBLOCK;
}

void weftLog(LOGIO *lp, int level, const char *format, ...) {
    const int saved = errno;
    va_list ap;
    va_start(ap, format);
    logioVmsg(lp, level, format, ap);
    va_end(ap);
    errno = saved;
}

WeftSettings weftSettings(WEFT_HANDLE *wh) {
    // std::mutex is not recursive: a caller must not already hold wh->lock.
    std::lock_guard guard(wh->lock);
    return {wh->attr.timeout, weftFailLevel(wh->debug), weftCancelFlags(wh->attr)};
}
