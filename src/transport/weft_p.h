#pragma once
// Helpers shared by the frame, connection and traffic-log code of the WEFT layer.

#include "transport/weft.h"
#include "util/net.h"

#include <atomic>
#include <cstdint>

/// Outcome of one readiness wait.
enum class WeftWait { Ready, TimedOut, Cancelled, Failed };

/// Waits until sd is ready for events or ms milliseconds have passed; with sd < 0 it only
/// sleeps. Without cancel flags this is one poll of the whole time; with any, slices of at most
/// 50 ms check them. Failed leaves the poll error in errno; TimedOut sets ETIMEDOUT and
/// Cancelled ECANCELED.
WeftWait weftWait(int sd, short events, uint32_t ms, const UtilCancel &cancel);

/// The flags that end the waits of a connection with these attributes: cancel and stop.
inline UtilCancel weftCancelFlags(const WEFT_ATTR &attr) {
    return {attr.cancel, attr.stop};
}

/// EAGAIN, EINTR and EWOULDBLOCK: the wait is repeated.
bool weftIgnorable(int err);

/// Failure level of the frame layer: 6 with the debug flag, else 7.
inline int weftFailLevel(int debug) {
    return debug ? 6 : 7;
}

/// logioMsg that leaves errno as it found it, so a reported failure keeps its reason.
void weftLog(LOGIO *lp, int level, const char *format, ...) __attribute__((format(printf, 3, 4)));

/// What one read or handshake needs from the handle, copied under its lock.
struct WeftSettings {
    uint32_t timeout;
    int level;
    UtilCancel cancel;
};
WeftSettings weftSettings(WEFT_HANDLE *wh);

// Traffic log (traffic.cpp): each writes nothing when the connection has no traffic log.
void weftTracePreamble(WEFT_HANDLE *wh, const char *label, const uint8_t *bytes, uint32_t seqno,
                       uint32_t type, uint32_t len);
void weftTracePayload(WEFT_HANDLE *wh, const char *label, const uint8_t *bytes, uint32_t len);
void weftTraceSigPreamble(WEFT_HANDLE *wh, const char *label, const uint8_t *bytes, uint32_t seqno,
                          uint32_t sigid, uint32_t siglen);
