// Opening and closing WEFT connections: resolve the server, connect (retrying passing network
// troubles after the retry delay), exchange handshakes, and release everything again. The
// connect itself is non-blocking with a bounded wait and the name lookups run where they can be
// abandoned, so the cancel flags end them like any other wait of the connection.

#include "transport/weft.h"

#include "transport/pack.h"
#include "transport/weft_p.h"
#include "util/net.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <new>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum class Attempt { Connected, Failed, Abandoned };

// The ident is cut to fit, like the host name before it.
void setIdent(WEFT_HANDLE *wh) {
    const int n = wh->pid ? snprintf(wh->ident, sizeof wh->ident, "pid%lu@%s",
                                     (unsigned long)wh->pid, wh->host)
                          : snprintf(wh->ident, sizeof wh->ident, "pid?@%s", wh->host);
    if (n < 0)
        wh->ident[0] = '\0';
}

bool setNonBlocking(int sd) {
    const int flags = fcntl(sd, F_GETFL);
    return flags >= 0 && fcntl(sd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// A frame leaves as three sends (preamble, payload, signature preamble). Without this, Nagle's
// algorithm holds the last small frames of a request until the peer's delayed acknowledgment,
// about 40 ms per request.
void setNoDelay(int sd) {
    const int on = 1;
    setsockopt(sd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void setBufferSize(int sd, int option, uint32_t size) {
    // A size the system refuses leaves its own: the connection works either way.
    const int value = size > uint32_t(INT32_MAX) ? INT32_MAX : int(size);
    setsockopt(sd, SOL_SOCKET, option, &value, sizeof value);
}

// Keeps errno: the reason of the failure that made us close is the one to report.
void closeSocket(WEFT_HANDLE *wh) {
    if (wh->sd >= 0) {
        const int saved = errno;
        close(wh->sd);
        wh->sd = -1;
        errno = saved;
    }
}

// Waits for a non-blocking connect to finish. False with the connect error, ETIMEDOUT or
// ECANCELED in errno.
bool awaitConnected(WEFT_HANDLE *wh, const WeftSettings &settings) {
    for (;;) {
        switch (weftWait(wh->sd, POLLOUT, settings.timeout, settings.cancel)) {
        case WeftWait::Ready: {
            int err = 0;
            socklen_t len = sizeof err;
            if (getsockopt(wh->sd, SOL_SOCKET, SO_ERROR, &err, &len) < 0)
                return false;
            errno = err;
            return err == 0;
        }
        case WeftWait::Failed:
            if (weftIgnorable(errno))
                continue;
            return false;
        case WeftWait::TimedOut:
        case WeftWait::Cancelled:
            return false;
        }
    }
}

// One socket and one connect. Abandoned means the loop must end without retry (no socket, or
// cancelled); both are reported here.
Attempt connectOnce(WEFT_HANDLE *wh, const sockaddr_in &addr) {
    static const char *const fn = "weftConnect";
    const int sd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sd < 0) {
        weftLog(wh->lp, 6, "%s: socket: %s", fn, strerror(errno));
        return Attempt::Abandoned;
    }
    wh->sd = sd;
    {
        // A new socket is a new frame stream: its handshake is frame 0, and a send that failed
        // on an earlier socket must not fail this one.
        std::lock_guard guard(wh->lock);
        wh->seqno = 0;
        wh->broken = false;
    }
    const int on = 1;
    setsockopt(sd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setNoDelay(sd);
    if (wh->attr.sndbuf)
        setBufferSize(sd, SO_SNDBUF, wh->attr.sndbuf);
    if (wh->attr.rcvbuf)
        setBufferSize(sd, SO_RCVBUF, wh->attr.rcvbuf);

    bool connected = setNonBlocking(sd);
    if (connected && connect(sd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) < 0)
        connected =
            (errno == EINPROGRESS || errno == EINTR) && awaitConnected(wh, weftSettings(wh));
    if (connected)
        return Attempt::Connected;

    if (errno == ECANCELED) {
        weftLog(wh->lp, 6, "%s: cancelled", fn);
        closeSocket(wh);
        return Attempt::Abandoned;
    }
    const int level = weftErrorLevel(errno) == WEFT_ERR_TRANSIENT ? 7 : 6;
    weftLog(wh->lp, level, "%s: connect: %s", fn, strerror(errno));
    closeSocket(wh);
    return Attempt::Failed;
}

// The pause before the next attempt; false (ECANCELED) when the cancel flag ends it.
bool pauseBeforeRetry(WEFT_HANDLE *wh) {
    static const char *const fn = "weftConnect";
    uint32_t delay;
    UtilCancel cancel;
    {
        std::lock_guard guard(wh->lock);
        delay = wh->attr.delay;
        cancel = weftCancelFlags(wh->attr);
    }
    weftLog(wh->lp, 7, "%s: delay %lu msec", fn, (unsigned long)delay);
    WeftWait waited;
    do
        waited = weftWait(-1, 0, delay, cancel);
    while (waited == WeftWait::Failed);
    if (waited == WeftWait::Cancelled) {
        weftLog(wh->lp, 6, "%s: cancelled", fn);
        return false;
    }
    return true;
}

// Whether a failure with error after the given attempt is tried again, and after what pause.
bool mayRetry(WEFT_HANDLE *wh, int error, uint32_t attempt, uint32_t *delay) {
    std::lock_guard guard(wh->lock);
    *delay = wh->attr.delay;
    const uint32_t limit = wh->attr.attempts;
    return weftErrorLevel(error) <= wh->attr.retry && (limit == 0 || attempt < limit);
}

// Tells the owner of the connection; errno stays the failure's.
void reportFailedAttempt(WEFT_HANDLE *wh, WeftAttemptReport &report) {
    report.error = errno;
    std::function<void(const WeftAttemptReport &)> listener;
    {
        std::lock_guard guard(wh->lock);
        listener = wh->attr.onFailedAttempt;
    }
    if (listener)
        listener(report);
    errno = report.error;
}

// The server's handshake parameters, each present only when the reply carried it.
struct HandshakeReply {
    std::optional<uint32_t> pid, timeout, sndbuf, rcvbuf;
};

// Reads the reply within its payload; false when a count or a length runs past the end.
bool parseHandshake(WEFT_HANDLE *wh, const WEFT_FRAME &frame, HandshakeReply *reply) {
    ByteReader reader(frame.payload, frame.len);
    const uint32_t count = reader.u32();
    for (uint32_t i = 0; i < count && reader.ok(); ++i) {
        const uint32_t type = reader.u32();
        const uint32_t len = reader.u32();
        const uint8_t *value = reader.here();
        if (!reader.skip(len))
            return false;
        ByteReader field(value, len);
        switch (type) {
        case WEFT_HS_PID:
            reply->pid = field.u32();
            break;
        case WEFT_HS_TIMEOUT:
            reply->timeout = field.u32();
            break;
        case WEFT_HS_SNDBUF:
            reply->sndbuf = field.u32();
            break;
        case WEFT_HS_RCVBUF:
            reply->rcvbuf = field.u32();
            break;
        default:
            weftLog(wh->lp, 4, "skip unknown handshake parameter: type %lu, len=%lu",
                    (unsigned long)type, (unsigned long)len);
            break;
        }
        if (!field.ok())
            return false;
    }
    return reader.ok();
}

// The server may lower the time-out or raise it, but not beyond WEFT_MAX_TIMEOUT (or the
// client's own, when that is longer): a larger value would let a quiet server hold the client
// for days.
uint32_t serverTimeout(WEFT_HANDLE *wh, uint32_t asked, uint32_t own) {
    const uint32_t ceiling = std::max(WEFT_MAX_TIMEOUT, own);
    if (asked <= ceiling)
        return asked;
    weftLog(wh->lp, 4, "%s: server time-out %lu ms limited to %lu ms", "weftClientHandshake",
            (unsigned long)asked, (unsigned long)ceiling);
    return ceiling;
}

void applyHandshake(WEFT_HANDLE *wh, const HandshakeReply &reply) {
    uint32_t sndbuf, rcvbuf;
    {
        std::lock_guard guard(wh->lock);
        if (reply.timeout)
            wh->attr.timeout = serverTimeout(wh, *reply.timeout, wh->attr.timeout);
        if (reply.sndbuf)
            wh->attr.sndbuf = *reply.sndbuf;
        if (reply.rcvbuf)
            wh->attr.rcvbuf = *reply.rcvbuf;
        sndbuf = wh->attr.sndbuf;
        rcvbuf = wh->attr.rcvbuf;
    }
    if (reply.pid)
        wh->pid = *reply.pid;
    if (sndbuf)
        setBufferSize(wh->sd, SO_SNDBUF, sndbuf);
    if (rcvbuf)
        setBufferSize(wh->sd, SO_RCVBUF, rcvbuf);
}

size_t packHandshake(uint8_t *out, uint32_t timeout, uint32_t sndbuf, uint32_t rcvbuf) {
    const uint32_t params[4][2] = {{WEFT_HS_PID, uint32_t(getpid())},
                                   {WEFT_HS_TIMEOUT, timeout},
                                   {WEFT_HS_SNDBUF, sndbuf},
                                   {WEFT_HS_RCVBUF, rcvbuf}};
    size_t pos = weftPackU32(out, 4);
    for (const auto &param : params) {
        pos += weftPackU32(out + pos, param[0]);
        pos += weftPackU32(out + pos, 4);
        pos += weftPackU32(out + pos, param[1]);
    }
    return pos;
}

} // namespace

WEFT_HANDLE::~WEFT_HANDLE() {
    if (sd >= 0)
        close(sd);
}

WEFT_HANDLE *weftOpen(const char *host, int port, const WEFT_ATTR *attr, LOGIO *lp, int debug) {
    static const char *const fn = "weftOpen";
    if (!host || port <= 0) {
        errno = EINVAL;
        weftLog(lp, 6, "%s: invalid argument(s)", fn);
        return nullptr;
    }
    // Cut to 16 bits, a larger port would connect somewhere the user never asked for.
    if (port > 65535) {
        errno = EINVAL;
        weftLog(lp, 6, "%s: port %d out of range 1-65535", fn, port);
        return nullptr;
    }
    WEFT_HANDLE *wh = new (std::nothrow) WEFT_HANDLE;
    if (!wh) {
        errno = ENOMEM;
        weftLog(lp, 6, "%s: malloc: %s", fn, strerror(errno));
        return nullptr;
    }
    weftInitHandle(wh, host, port, attr, lp, debug);
    if (debug > 0)
        logioSetThreshold(lp, 7);
    if (!weftConnect(wh)) {
        weftLog(lp, 6, "%s: unable to connect to %s:%d", fn, host, port);
        return weftClose(wh);
    }
    return wh;
}

bool weftInitHandle(WEFT_HANDLE *wh, const char *host, int port, const WEFT_ATTR *attr, LOGIO *lp,
                    int debug) {
    if (!wh) {
        errno = EINVAL;
        return false;
    }
    const WEFT_ATTR defaults;
    wh->attr = attr ? *attr : defaults;
    if (wh->attr.timeout < WEFT_MIN_TIMEOUT)
        wh->attr.timeout = WEFT_MIN_TIMEOUT;
    wh->port = port;
    wh->lp = lp;
    wh->debug = debug;
    wh->sd = -1;
    wh->seqno = 0;
    wh->broken = false;
    wh->pid = 0;
    snprintf(wh->host, sizeof wh->host, "%s", host ? host : "");
    wh->peer[0] = '\0';
    setIdent(wh);

    wh->tfp.reset();
    wh->logPath = wh->attr.log ? wh->attr.log : "";
    wh->attr.log = wh->attr.log ? wh->logPath.c_str() : nullptr;
    if (wh->attr.log) {
        wh->tfp.reset(fopen(wh->attr.log, "ab"));
        if (wh->tfp)
            weftLog(lp, 6, "logging traffic to %s", wh->attr.log);
        else
            weftLog(lp, 4, "%s: fopen: %s: %s (ignored)", "weftInitHandle", wh->attr.log,
                    strerror(errno));
    }
    return true;
}

bool weftConnect(WEFT_HANDLE *wh) {
    static const char *const fn = "weftConnect";
    if (!wh) {
        errno = EINVAL;
        return false;
    }
    const UtilCancel cancel = weftSettings(wh).cancel;
    // Reports name the server as it was given: the peer's own name replaces it once connected.
    WeftAttemptReport report;
    report.host = wh->host;
    report.port = wh->port;
    sockaddr_in addr;
    if (!utilSetHostAddr(&addr, wh->host, wh->port, cancel)) {
        if (errno == ECANCELED) {
            weftLog(wh->lp, 6, "%s: cancelled", fn);
        } else {
            weftLog(wh->lp, 6, "%s: server %s: %s", fn, wh->host, strerror(errno));
            report.stage = WeftAttemptStage::Lookup;
            reportFailedAttempt(wh, report);
        }
        return false;
    }
    for (uint32_t attempt = 1;; ++attempt) {
        const Attempt outcome = connectOnce(wh, addr);
        if (outcome == Attempt::Abandoned)
            return false;
        report.stage = WeftAttemptStage::Connect;
        if (outcome == Attempt::Connected) {
            utilPeerAddr(wh->sd, wh->peer, sizeof wh->peer);
            if (!utilPeerName(wh->sd, wh->host, sizeof wh->host, cancel) && errno == ECANCELED) {
                weftLog(wh->lp, 6, "%s: cancelled", fn);
                return false;
            }
            setIdent(wh);
            if (weftClientHandshake(wh))
                return true;
            if (errno == ECANCELED)
                return false;
            report.stage = WeftAttemptStage::Handshake;
        }
        report.attempt = attempt;
        report.lastAttempt = !mayRetry(wh, errno, attempt, &report.retryInMs);
        reportFailedAttempt(wh, report);
        if (report.lastAttempt)
            return false;
        closeSocket(wh);
        if (!pauseBeforeRetry(wh))
            return false;
    }
}

bool weftClientHandshake(WEFT_HANDLE *wh) {
    static const char *const fn = "weftClientHandshake";
    if (!wh) {
        errno = EINVAL;
        return false;
    }
    const WeftSettings settings = weftSettings(wh);
    uint8_t out[WEFT_HANDSHAKE_LEN];
    WEFT_FRAME hello;
    hello.type = WEFT_TYPE_HANDSHAKE;
    hello.len = uint32_t(packHandshake(out, settings.timeout, wh->attr.sndbuf, wh->attr.rcvbuf));
    hello.payload = out;
    if (!weftSendFrame(wh, &hello)) {
        weftLog(wh->lp, settings.level, "%s: weftSendFrame failed", fn);
        return false;
    }

    uint8_t in[WEFT_HANDSHAKE_BUFLEN];
    WEFT_FRAME frame;
    if (!weftRecvFrame(wh, &frame, in, sizeof in)) {
        weftLog(wh->lp, settings.level, "%s: weftRecvFrame failed", fn);
        return false;
    }
    // EPROTO rather than a bare 0: the failure is fatal to the retry loop either way, and the
    // caller learns why the open failed.
    if (frame.type != WEFT_TYPE_HANDSHAKE) {
        errno = EPROTO;
        weftLog(wh->lp, settings.level, "%s: protocol error (not WEFT_TYPE_HANDSHAKE)", fn);
        return false;
    }
    HandshakeReply reply;
    if (!parseHandshake(wh, frame, &reply)) {
        errno = EPROTO;
        weftLog(wh->lp, 6, "%s: malformed handshake reply", fn);
        return false;
    }
    applyHandshake(wh, reply);
    setIdent(wh);
    return true;
}

WEFT_HANDLE *weftAdoptSocket(int sd, const WEFT_ATTR *attr, LOGIO *lp, int debug) {
    if (sd < 0) {
        errno = EINVAL;
        return nullptr;
    }
    if (!setNonBlocking(sd))
        return nullptr;
    setNoDelay(sd);
    WEFT_HANDLE *wh = new (std::nothrow) WEFT_HANDLE;
    if (!wh) {
        errno = ENOMEM;
        return nullptr;
    }
    weftInitHandle(wh, nullptr, 0, attr, lp, debug);
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    if (getpeername(sd, reinterpret_cast<sockaddr *>(&peer), &len) == 0)
        wh->port = ntohs(peer.sin_port);
    utilPeerAddr(sd, wh->peer, sizeof wh->peer);
    utilPeerName(sd, wh->host, sizeof wh->host);
    setIdent(wh);
    wh->sd = sd;
    return wh;
}

WEFT_HANDLE *weftClose(WEFT_HANDLE *wh) {
    if (!wh)
        return nullptr;
    const int saved = errno;
    if (wh->sd >= 0) {
        shutdown(wh->sd, SHUT_RDWR);
        closeSocket(wh);
    }
    weftLog(wh->lp, 7, "%s: %s: connection closed", wh->ident, "weftClose");
    delete wh;
    errno = saved;
    return nullptr;
}

uint32_t weftErrorLevel(int error) {
    switch (error) {
    case EINTR:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ECONNRESET:
    case ETIMEDOUT:
    case ECONNREFUSED:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    // A server that closes a connection right after accepting it (busy, restarting) makes the
    // handshake send fail with EPIPE rather than ECONNRESET, depending on timing alone.
    case EPIPE:
        return WEFT_ERR_TRANSIENT;
    default:
        return WEFT_ERR_FATAL;
    }
}

const char *weftAlertString(uint32_t code) {
    static const char *const texts[] = {"no error",
                                        "normal disconnect",
                                        "request complete",
                                        "I/O error",
                                        "server fault",
                                        "too many active connections",
                                        "frame signature failed to verify",
                                        "access to server refused",
                                        "client request refused",
                                        "shutdown in progress",
                                        "illegal frame received",
                                        "unexpected frame data"};
    if (code < sizeof texts / sizeof texts[0])
        return texts[code];
    // Per thread, so that a server formatting alerts on several threads gets its own text.
    static thread_local char unknown[32];
    snprintf(unknown, sizeof unknown, "alert code %lu", (unsigned long)code);
    return unknown;
}
