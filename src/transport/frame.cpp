// Sending and receiving whole WEFT frames over a non-blocking socket. Every send and receive
// waits for readiness first, bounded by the connection's time-out; frames are read straight into
// the caller's buffer.

#include "transport/weft.h"

#include "transport/pack.h"
#include "transport/weft_p.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace {

// Opens each frame; weftRecvFrame compares it before it believes the length that follows.
const uint8_t kTag[4] = {'W', 'E', 'F', 'T'};

// Four fields of four bytes each: tag at 0, sequence number at 4, type at 8, payload length at 12.
// weftRecvFrame reads them back in the same order, so both must change together.
void packPreamble(uint8_t *out, uint32_t seqno, uint32_t type, uint32_t len) {
    std::memcpy(out, kTag, sizeof kTag);
    weftPackU32(out + 4, seqno);
    weftPackU32(out + 8, type);
    weftPackU32(out + 12, len);
}

// Sends the frame's pieces in order; the caller holds the lock and marks the connection broken
// on failure.
bool sendPieces(WEFT_HANDLE *wh, WEFT_FRAME *frame) {
    static const char *const fn = "weftSendFrame";
    const int level = weftFailLevel(wh->debug);

    uint8_t preamble[WEFT_PREAMBLE_LEN];
    packPreamble(preamble, frame->seqno, frame->type, frame->len);
    weftTracePreamble(wh, "SEND preamble", preamble, frame->seqno, frame->type, frame->len);
    if (!write_to(wh, preamble, sizeof preamble)) {
        weftLog(wh->lp, level, "%s: %s: error sending %ld byte message preamble: %s", wh->ident, fn,
                long(sizeof preamble), strerror(errno));
        return false;
    }

    weftTracePayload(wh, "SEND payload", frame->payload, frame->len);
    // An empty payload may have a null pointer: write_to returns true for a count of 0 before it
    // looks at the buffer.
    if (!write_to(wh, frame->payload, frame->len)) {
        weftLog(wh->lp, level, "%s: %s: error sending %ld byte message: %s", wh->ident, fn,
                long(frame->len), strerror(errno));
        return false;
    }

    // Frames leave unsigned, and whatever id or length the caller had set is overwritten. The
    // signature preamble is sent all the same, because the receiving side reads one after every
    // payload; the signature write below then has nothing to send.
    frame->sigid = 0;
    frame->siglen = 0;
    uint8_t sigPreamble[WEFT_SIGPREAMBLE_LEN];
    weftPackU32(sigPreamble, frame->sigid);
    weftPackU32(sigPreamble + 4, frame->siglen);
    weftTraceSigPreamble(wh, "SEND signature preamble", sigPreamble, frame->seqno, frame->sigid,
                         frame->siglen);
    if (!write_to(wh, sigPreamble, sizeof sigPreamble)) {
        weftLog(wh->lp, level, "%s: %s: error sending %ld byte signature preamble: %s", wh->ident,
                fn, long(sizeof sigPreamble), strerror(errno));
        return false;
    }

    if (!write_to(wh, frame->sig, frame->siglen)) {
        weftLog(wh->lp, level, "%s: %s: error sending %ld byte signature: %s", wh->ident, fn,
                long(frame->siglen), strerror(errno));
        return false;
    }
    return true;
}

// Reports a failed read of one frame piece. Time-outs and resets of the preamble stay quiet (an
// idle or departed server is not an error of this layer); a cancelled read was already reported.
void reportRecvFailure(WEFT_HANDLE *wh, const char *piece, bool quietOnReset) {
    const int err = errno;
    if (err == ECANCELED)
        return;
    // Only the first piece of a frame asks for this. Between frames silence or a closed connection
    // is ordinary, but once a preamble has arrived the same errors mean a frame cut short, and
    // they are logged.
    if (quietOnReset && (err == ETIMEDOUT || err == ECONNRESET))
        return;
    weftLog(wh->lp, 6, "%s: ERROR: read_to (%s): %s", "weftRecvFrame", piece, strerror(err));
}

} // namespace

bool weftSendFrame(WEFT_HANDLE *wh, WEFT_FRAME *frame) {
    if (!wh || !frame) {
        errno = EINVAL;
        return false;
    }
    // Held for the whole frame, so that frames sent by two threads cannot mix their pieces and the
    // sequence numbers go out in the order they were given.
    std::lock_guard guard(wh->lock);
    // After a send that failed part-way the peer can no longer tell where the next frame begins,
    // so further sends are refused with ECONNABORTED until connectOnce opens a new socket and
    // clears the flag.
    if (wh->broken) {
        errno = ECONNABORTED;
        return false;
    }
    // The number is used up even when the send fails. connectOnce sets the counter back to 0 for
    // each new socket.
    frame->seqno = wh->seqno++;
    if (!sendPieces(wh, frame)) {
        wh->broken = true;
        return false;
    }
    return true;
}

// Reads the four pieces in the order sendPieces writes them: preamble, payload, signature
// preamble, signature. On success frame->payload points into buf, so buf must live as long as the
// frame is used.
bool weftRecvFrame(WEFT_HANDLE *wh, WEFT_FRAME *frame, uint8_t *buf, uint32_t buflen) {
    if (!wh || !frame || (!buf && buflen > 0)) {
        errno = EINVAL;
        return false;
    }
    // A failed preamble read thus leaves zeros here, not the values of the frame received before.
    frame->seqno = 0;
    frame->type = 0;
    frame->len = 0;

    uint8_t preamble[WEFT_PREAMBLE_LEN];
    if (!read_to(wh, preamble, sizeof preamble)) {
        reportRecvFailure(wh, "data preamble", true);
        return false;
    }
    if (std::memcmp(preamble, kTag, sizeof kTag) != 0) {
        // weftErrorLevel ranks this as fatal, unlike a reset or a time-out.
        errno = EPROTOTYPE;
        weftLog(wh->lp, 6, "%s: ERROR: WEFT tag missing", "weftRecvFrame");
        return false;
    }
    ByteReader pre(preamble + sizeof kTag, sizeof preamble - sizeof kTag);
    frame->seqno = pre.u32();
    frame->type = pre.u32();
    frame->len = pre.u32();
    weftTracePreamble(wh, "RECV preamble", preamble, frame->seqno, frame->type, frame->len);

    // The length comes from the peer, so it is checked before anything is written to buf. With a
    // buflen of 4, a length of 4 is read and 5 is refused with EINVAL, its payload left unread in
    // the socket.
    if (frame->len > buflen) {
        errno = EINVAL;
        weftLog(wh->lp, 6, "%s: %s: payload too big (len=%lu, buflen=%lu)!", wh->ident,
                "weftRecvFrame", (unsigned long)frame->len, (unsigned long)buflen);
        return false;
    }
    frame->payload = buf;
    if (!read_to(wh, buf, frame->len)) {
        reportRecvFailure(wh, "data payload", false);
        return false;
    }
    weftTracePayload(wh, "RECV payload", buf, frame->len);

    uint8_t sigPreamble[WEFT_SIGPREAMBLE_LEN];
    if (!read_to(wh, sigPreamble, sizeof sigPreamble)) {
        reportRecvFailure(wh, "sig preamble", false);
        return false;
    }
    ByteReader sig(sigPreamble, sizeof sigPreamble);
    frame->sigid = sig.u32();
    frame->siglen = sig.u32();
    weftTraceSigPreamble(wh, "RECV signature preamble", sigPreamble, frame->seqno, frame->sigid,
                         frame->siglen);

    // The peer chose this length too; the limit must be tested before the read into frame->sig. A
    // length of 0 passes and the read below succeeds at once.
    if (frame->siglen > WEFT_MAXSIGLEN) {
        errno = EINVAL;
        weftLog(wh->lp, 6, "%s: %s: signature block too big (len=%lu, WEFT_MAXSIGLEN=%lu)!",
                wh->ident, "weftRecvFrame", (unsigned long)frame->siglen,
                (unsigned long)WEFT_MAXSIGLEN);
        return false;
    }
    if (!read_to(wh, frame->sig, frame->siglen)) {
        reportRecvFailure(wh, "sig payload", false);
        return false;
    }
    return true;
}

// Sets only the type and relies on the initial values of WEFT_FRAME for the empty payload.
bool weftSendEmptyMessage(WEFT_HANDLE *wh, uint32_t type) {
    WEFT_FRAME frame;
    frame.type = type;
    return weftSendFrame(wh, &frame);
}

bool weftSendUint32(WEFT_HANDLE *wh, uint32_t type, uint32_t value) {
    uint8_t payload[4];
    weftPackU32(payload, value);
    WEFT_FRAME frame;
    frame.type = type;
    frame.len = sizeof payload;
    // Pointing at a local array is fine, since weftSendFrame has finished with the payload when it
    // returns.
    frame.payload = payload;
    return weftSendFrame(wh, &frame);
}

// Gives the first four payload bytes as the code and ignores what follows them. A frame of another
// type, or a payload too short for the code, gives UINT32_MAX with EINVAL.
uint32_t weftAlertCode(const WEFT_FRAME *frame) {
    if (!frame || frame->type != WEFT_TYPE_ALERT || !frame->payload) {
        errno = EINVAL;
        return UINT32_MAX;
    }
    ByteReader reader(frame->payload, frame->len);
    const uint32_t code = reader.u32();
    if (!reader.ok()) {
        errno = EINVAL;
        return UINT32_MAX;
    }
    return code;
}

// Returns true only when all count bytes have been handed to the socket. The time-out bounds each
// wait, not the whole transfer, so a slow peer that keeps taking bytes can stretch the call well
// beyond it.
bool write_to(WEFT_HANDLE *wh, const uint8_t *bytes, size_t count) {
    static const char *const fn = "write_to";
    if (!wh) {
        errno = EINVAL;
        return false;
    }
    if (count == 0)
        return true;
    const int level = weftFailLevel(wh->debug);
    if (!bytes) {
        errno = EINVAL;
        weftLog(wh->lp, level, "%s: NULL buf!", wh->ident);
        return false;
    }
    // The attributes are read directly here; on the way through weftSendFrame the caller already
    // holds wh->lock.
    const uint32_t timeout = wh->attr.timeout;
    // Split for the log texts only: 2500 ms is shown as to=2.500000.
    const int sec = int(timeout / 1000);
    const int usec = int(timeout % 1000) * 1000;

    size_t sent = 0;
    while (sent < count) {
        switch (weftWait(wh->sd, POLLOUT, timeout, weftCancelFlags(wh->attr))) {
        case WeftWait::Ready:
            break;
        case WeftWait::Cancelled:
            weftLog(wh->lp, 6, "%s: cancelled", fn);
            return false;
        case WeftWait::TimedOut:
            weftLog(wh->lp, level, "%s: %s: select: %s: to=%d.%06d", wh->ident, fn, strerror(errno),
                    sec, usec);
            return false;
        case WeftWait::Failed:
            if (weftIgnorable(errno)) {
                weftLog(wh->lp, 6, "%s: %s: select: %s (IGNORED): to=%d.%06d", wh->ident, fn,
                        strerror(errno), sec, usec);
                // Starts the wait again with the full time-out; sent is unchanged, so no byte is
                // lost or repeated.
                continue;
            }
            weftLog(wh->lp, level, "%s: %s: select: %s: to=%d.%06d", wh->ident, fn, strerror(errno),
                    sec, usec);
            return false;
        }
        // MSG_NOSIGNAL: a peer that has gone away gives EPIPE instead of killing the process.
        const ssize_t n = send(wh->sd, bytes + sent, count - sent, MSG_NOSIGNAL);
        if (n > 0) {
            // The socket may take only part: if it accepts 60 of 100 bytes, the next turn offers
            // the remaining 40 from offset 60.
            sent += size_t(n);
            continue;
        }
        if (n == 0) {
            errno = ECONNRESET;
            weftLog(wh->lp, level, "%s: %s: send: %s: to=%d.%06d", wh->ident, fn, strerror(errno),
                    sec, usec);
            return false;
        }
        if (weftIgnorable(errno)) {
            weftLog(wh->lp, 6, "%s: %s: send: %s (IGNORED): to=%d.%06d", wh->ident, fn,
                    strerror(errno), sec, usec);
            continue;
        }
        weftLog(wh->lp, level, "%s: %s: send: %s: to=%d.%06d", wh->ident, fn, strerror(errno), sec,
                usec);
        return false;
    }
    return true;
}

// Fills bytes completely or returns false; how much had arrived before a failure is not reported.
// As in write_to, the time-out starts afresh with each wait. A count of 0 succeeds without
// touching the socket.
bool read_to(WEFT_HANDLE *wh, uint8_t *bytes, size_t count) {
    static const char *const fn = "read_to";
    if (!wh || (!bytes && count > 0)) {
        errno = EINVAL;
        return false;
    }
    const WeftSettings settings = weftSettings(wh);

    size_t got = 0;
    while (got < count) {
        switch (weftWait(wh->sd, POLLIN, settings.timeout, settings.cancel)) {
        case WeftWait::Ready:
            break;
        case WeftWait::Cancelled:
            weftLog(wh->lp, 6, "%s: cancelled", fn);
            return false;
        case WeftWait::TimedOut:
            // Left unlogged here, because weftRecvFrame knows which piece was due and lets
            // reportRecvFailure decide whether it matters.
            return false;
        case WeftWait::Failed:
            if (weftIgnorable(errno)) {
                weftLog(wh->lp, 6, "%s: %s: select: %s (IGNORED)", wh->ident, fn, strerror(errno));
                continue;
            }
            weftLog(wh->lp, settings.level, "%s: %s: select: %s", wh->ident, fn, strerror(errno));
            return false;
        }
        const long n = ReadBytes(wh, settings.level, bytes + got, count - got);
        if (n > 0) {
            got += size_t(n);
            continue;
        }
        // A closed peer was reported by ReadBytes itself.
        if (n == 0)
            return false;
        if (weftIgnorable(errno)) {
            weftLog(wh->lp, 6, "%s: %s: ReadBytes: %s (IGNORED), return FALSE", wh->ident, fn,
                    strerror(errno));
            continue;
        }
        weftLog(wh->lp, settings.level, "%s: %s: ReadBytes: %s, return FALSE", wh->ident, fn,
                strerror(errno));
        return false;
    }
    // Clears what an ignored failure may have left behind, so a successful read ends with errno 0.
    errno = 0;
    return true;
}

// Makes a single recv, which may return fewer bytes than asked; read_to loops until it has them
// all. A negative result leaves errno for the caller to judge.
long ReadBytes(WEFT_HANDLE *wh, int level, uint8_t *bytes, size_t count) {
    if (!wh || !bytes) {
        errno = EINVAL;
        return -1;
    }
    // Answered before recv, so that an empty request is not taken for a closed peer, which also
    // gives 0. read_to never asks for 0 bytes.
    if (count == 0)
        return 0;
    const ssize_t n = recv(wh->sd, bytes, count, 0);
    if (n == 0) {
        // recv sets no errno when the peer closes in an orderly way. Reporting it as a reset lets
        // reportRecvFailure and weftErrorLevel treat both endings alike.
        errno = ECONNRESET;
        weftLog(wh->lp, level, "%s: read: %s", wh->ident, strerror(ECONNRESET));
    }
    return long(n);
}
