#pragma once
// Plays the other side of a connection for a fuzz target: the input is written into one end of
// a socket pair, whose writing side is then shut, and the code under test reads from the other
// end, adopted as a WEFT connection. Everything the input holds is already in the socket before
// the code runs and the end of the input reads as the peer closing, so no read ever waits; what
// the code sends lands in the feeding end's receive buffer and is never read. Input beyond what
// the socket buffers hold is dropped.

#include <cstddef>
#include <cstdint>

#include "transport/weft.h"
#include "util/logio.h"

/// Longest wait of an adopted connection: only a send into a full buffer can wait at all.
inline constexpr uint32_t kFeedTimeoutMs = 20;

class SocketFeed {
public:
    /// Writes size bytes of data into a new socket pair; aborts when no pair can be made.
    SocketFeed(const uint8_t *data, size_t size);
    ~SocketFeed();
    SocketFeed(const SocketFeed &) = delete;
    SocketFeed &operator=(const SocketFeed &) = delete;

    /// The reading end as a connection with the short time-out, logging to lp. The handle owns
    /// the socket from then on; call once.
    WEFT_HANDLE *Adopt(LOGIO *lp);

private:
    int feed_ = -1;
    int read_ = -1;
};

/// A log that formats every message, at every level, and drops it: the formatting of texts taken
/// from the input is exercised without filling the fuzzer's output.
LOGIO *QuietLog();
