#pragma once
// WEFT: every message between Quaver and a data server is one frame on a TCP connection.
//
// Frame on the wire, big-endian, no padding:
//   offset  size  field
//   0       4     tag "WEFT"
//   4       4     sequence number
//   8       4     type
//   12      4     payload length n
//   16      n     payload
//   16+n    4     signature id
//   20+n    4     signature length s (s <= WEFT_MAXSIGLEN)
//   24+n    s     signature bytes
//
// Handshake payload (WEFT_TYPE_HANDSHAKE), big-endian:
//   offset  size  field
//   0       4     parameter count c
//   4       ...   c parameters, each:
//                   0  4    type (WEFT_HS_*)
//                   4  4    length l
//                   8  l    value (4-byte integers for the types below)
// The client sends c = 4 and the types 2, 3, 4, 5 in this order, each with l = 4: 52 bytes.
// The server's reply may carry other types, which are skipped by their length.
//
// A WEFT_HANDLE owns one connection: its socket, lock and optional traffic log. Every wait is
// bounded by the connection's time-out and can be ended early from another thread through the
// cancel or stop flag of its attributes (errno ECANCELED).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "util/logio.h"

inline constexpr uint32_t WEFT_MAXSIGLEN = 40;
inline constexpr size_t WEFT_PREAMBLE_LEN = 16;
inline constexpr size_t WEFT_SIGPREAMBLE_LEN = 8;

inline constexpr uint32_t WEFT_TYPE_NULL = 0;
inline constexpr uint32_t WEFT_TYPE_HANDSHAKE = 1;
inline constexpr uint32_t WEFT_TYPE_ALERT = 100;
inline constexpr uint32_t WEFT_TYPE_HEARTBEAT = 101;
inline constexpr uint32_t WEFT_TYPE_NOSUPPORT = 102;

// Handshake parameter types, and the payload sizes the client sends and accepts.
inline constexpr uint32_t WEFT_HS_PID = 2;
inline constexpr uint32_t WEFT_HS_TIMEOUT = 3;
inline constexpr uint32_t WEFT_HS_SNDBUF = 4;
inline constexpr uint32_t WEFT_HS_RCVBUF = 5;
inline constexpr size_t WEFT_HANDSHAKE_LEN = 52;
inline constexpr size_t WEFT_HANDSHAKE_BUFLEN = 64;
inline constexpr uint32_t WEFT_MIN_TIMEOUT = 30000;
/// Longest time-out a server's handshake can set (10 minutes): a server must not be able to make
/// a quiet connection wait for ever. A client that chose a longer one itself keeps its own.
inline constexpr uint32_t WEFT_MAX_TIMEOUT = 600000;

// Severity classes of socket errors (weftErrorLevel).
inline constexpr uint32_t WEFT_ERR_NONE = 0;
inline constexpr uint32_t WEFT_ERR_TRANSIENT = 1;
inline constexpr uint32_t WEFT_ERR_NONFATAL = 2;
inline constexpr uint32_t WEFT_ERR_FATAL = 3;

// Alert codes carried by WEFT_TYPE_ALERT frames.
inline constexpr uint32_t WEFT_ALERT_NONE = 0;
inline constexpr uint32_t WEFT_ALERT_DISCONNECT = 1;
inline constexpr uint32_t WEFT_ALERT_DONE = 2;
inline constexpr uint32_t WEFT_ALERT_IOERR = 3;
inline constexpr uint32_t WEFT_ALERT_FAULT = 4;
inline constexpr uint32_t WEFT_ALERT_TOOMANY = 5;
inline constexpr uint32_t WEFT_ALERT_BADSIG = 6;
inline constexpr uint32_t WEFT_ALERT_ACCESS = 7;
inline constexpr uint32_t WEFT_ALERT_REQUEST = 8;
inline constexpr uint32_t WEFT_ALERT_SHUTDOWN = 9;
inline constexpr uint32_t WEFT_ALERT_BADFRAME = 10;
inline constexpr uint32_t WEFT_ALERT_BADMSG = 11;

/// Where a connection attempt failed.
enum class WeftAttemptStage {
    Lookup,    ///< the server's name did not resolve: never retried
    Connect,   ///< the TCP connect failed
    Handshake, ///< connected, but the handshake did not complete
};

/// One failed connection attempt, reported as it happens so that a user can be told why a
/// server is not answering while the retries go on.
struct WeftAttemptReport {
    WeftAttemptStage stage = WeftAttemptStage::Connect;
    std::string host; ///< the name the connection was opened with
    int port = 0;
    int error = 0;           ///< errno of the failure
    uint32_t attempt = 1;    ///< 1 for the first attempt
    uint32_t retryInMs = 0;  ///< the pause before the next attempt
    bool lastAttempt = true; ///< no further attempt follows: the connection has failed
};

/// What went wrong, for a person: "connection refused by host:port".
std::string weftFailureReason(const WeftAttemptReport &report);
/// The reason with what happens next: "connection refused by host:port, retrying in 10 s,
/// attempt 3", or "..., attempt 3, giving up" when no attempt follows.
std::string weftAttemptText(const WeftAttemptReport &report);

/// Connection attributes, copied into the connection when it is created.
struct WEFT_ATTR {
    uint32_t timeout = 30000; ///< ms; longest wait for readiness; raised to 30000 at creation
    uint32_t sndbuf = 0;      ///< socket send buffer size; 0 keeps the system's
    uint32_t rcvbuf = 0;      ///< socket receive buffer size; 0 keeps the system's
    uint32_t retry = WEFT_ERR_NONFATAL; ///< connect errors up to this severity are retried
    uint32_t delay = 10000;             ///< ms between connection attempts
    const char *log = nullptr;          ///< traffic log path, or null for none
    /// Raised from another thread, it ends every wait, name lookup and retry pause of the
    /// connection within 100 ms; the call then fails with ECANCELED. Null: not watched.
    const std::atomic<bool> *cancel = nullptr;
    /// A second flag watched exactly like cancel, for an owner that has a stop flag of its own
    /// besides its caller's (the VEX connection's vexStop). Null: not watched.
    const std::atomic<bool> *stop = nullptr;
    /// Connection attempts weftConnect makes before it gives up; 0: no limit.
    uint32_t attempts = 0;
    /// Called on the connecting thread after every failed attempt (a cancelled one excepted).
    std::function<void(const WeftAttemptReport &)> onFailedAttempt;
};

struct WeftFileCloser {
    void operator()(FILE *fp) const { std::fclose(fp); }
};

/// One connection. The handle owns its socket: weftClose (or the destructor) closes it once.
struct WEFT_HANDLE {
    WEFT_HANDLE() = default;
    WEFT_HANDLE(const WEFT_HANDLE &) = delete;
    WEFT_HANDLE &operator=(const WEFT_HANDLE &) = delete;
    ~WEFT_HANDLE();

    int sd = -1;
    int port = 0;
    char peer[16] = {};   ///< peer's dotted address
    char host[255] = {};  ///< name given to weftOpen, then the peer's host name
    uint32_t pid = 0;     ///< server process id learned in the handshake
    char ident[256] = {}; ///< peer ident used in messages
    WEFT_ATTR attr;       ///< own copy; attr.log points into logPath
    std::string logPath;
    uint32_t seqno = 0; ///< number of the next frame sent
    std::mutex lock;
    LOGIO *lp = nullptr;
    int debug = 0;
    bool broken = false;                       ///< set by the first failed send, never cleared
    std::unique_ptr<FILE, WeftFileCloser> tfp; ///< traffic log
};

/// One frame in memory. payload points into the caller's buffer.
struct WEFT_FRAME {
    uint32_t seqno = 0;
    uint32_t type = 0;
    uint32_t len = 0;
    uint8_t *payload = nullptr;
    uint32_t sigid = 0;
    uint32_t siglen = 0;
    uint8_t sig[WEFT_MAXSIGLEN] = {};
};

// Frames (frame.cpp)

/// Sends one frame; sets its sequence number and signature fields. False with errno on failure;
/// the first failure marks the connection broken and every later send fails at once with
/// ECONNABORTED and no message.
bool weftSendFrame(WEFT_HANDLE *wh, WEFT_FRAME *frame);
/// Receives one frame into buf (at most buflen payload bytes). False with errno: ETIMEDOUT,
/// ECONNRESET, EPROTOTYPE (tag missing), EINVAL (payload or signature too big), ECANCELED.
/// After a failure the position in the stream is unknown and the connection must be closed.
bool weftRecvFrame(WEFT_HANDLE *wh, WEFT_FRAME *frame, uint8_t *buf, uint32_t buflen);
/// Sends a frame of the given type with no payload; false with errno as weftSendFrame.
bool weftSendEmptyMessage(WEFT_HANDLE *wh, uint32_t type);
/// Sends a frame of the given type whose payload is one 32-bit value; false as weftSendFrame.
bool weftSendUint32(WEFT_HANDLE *wh, uint32_t type, uint32_t value);
/// The code of an alert frame; all ones with errno EINVAL for a null frame, another type or a
/// payload shorter than 4 bytes.
uint32_t weftAlertCode(const WEFT_FRAME *frame);

/// Writes count bytes, waiting for writability before each send. The caller holds the handle's
/// lock (weftSendFrame does). False with errno on failure (ETIMEDOUT, ECANCELED, send errors).
bool write_to(WEFT_HANDLE *wh, const uint8_t *bytes, size_t count);
/// Reads exactly count bytes, each wait bounded by the time-out; errno 0 on success. False with
/// ETIMEDOUT (no message), ECONNRESET, ECANCELED or the receive error.
bool read_to(WEFT_HANDLE *wh, uint8_t *bytes, size_t count);
/// One receive of up to count bytes: its result, negative with errno on error, 0 with ECONNRESET
/// (reported at level) when the peer has closed.
long ReadBytes(WEFT_HANDLE *wh, int level, uint8_t *bytes, size_t count);

// Connections (connect.cpp)

/// Resolves, connects (retrying transient failures after the retry delay) and shakes hands.
/// Null with errno on failure (EINVAL for bad arguments, a port outside 1..65535 included,
/// ECANCELED when a cancel flag was raised, EPROTO for a reply that is not a well-formed
/// handshake); the reason is in the log.
WEFT_HANDLE *weftOpen(const char *host, int port, const WEFT_ATTR *attr, LOGIO *lp, int debug);
/// Closes and frees the connection, keeping errno; always returns null. A null handle is
/// accepted and writes nothing.
WEFT_HANDLE *weftClose(WEFT_HANDLE *wh);
/// Fills a new handle (attributes or defaults, time-out at least WEFT_MIN_TIMEOUT, traffic log
/// opened if asked for). False with EINVAL only for a null handle.
bool weftInitHandle(WEFT_HANDLE *wh, const char *host, int port, const WEFT_ATTR *attr, LOGIO *lp,
                    int debug);
/// The retry loop: connect and handshake. False with errno of the last failure; a socket left
/// open is closed by weftClose.
bool weftConnect(WEFT_HANDLE *wh);
/// Sends the client's handshake and applies the server's parameters. False with errno: the
/// frame layer's error, or EPROTO for a reply of another type or one that runs past its payload.
bool weftClientHandshake(WEFT_HANDLE *wh);
/// Wraps a socket accepted by a server (made non-blocking here) in a handle, so that a server
/// can speak frames with the same code; the handle owns the socket from then on. Null with errno
/// on failure, the socket then still belonging to the caller.
WEFT_HANDLE *weftAdoptSocket(int sd, const WEFT_ATTR *attr, LOGIO *lp, int debug);

/// Text of an alert code; unknown codes are formatted into a static buffer that the next
/// unknown code overwrites.
const char *weftAlertString(uint32_t code);
/// Severity class of a socket error number: WEFT_ERR_TRANSIENT or WEFT_ERR_FATAL.
uint32_t weftErrorLevel(int error);

/// Owns a connection: closes it when it goes out of scope.
struct WeftCloser {
    void operator()(WEFT_HANDLE *wh) const { weftClose(wh); }
};
using WeftPtr = std::unique_ptr<WEFT_HANDLE, WeftCloser>;
