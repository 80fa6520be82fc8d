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
// A WEFT_HANDLE owns one connection: its socket, lock and optional traffic log. Every wait is
// bounded by the connection's time-out and can be ended early from another thread through the
// cancel flag of its attributes (errno ECANCELED).

#include <atomic>
#include <cstdint>
#include <cstdio>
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

/// Connection attributes, copied into the connection when it is created.
struct WEFT_ATTR {
    uint32_t timeout = 30000; ///< ms; longest wait for readiness; raised to 30000 at creation
    uint32_t sndbuf = 0;      ///< socket send buffer size; 0 keeps the system's
    uint32_t rcvbuf = 0;      ///< socket receive buffer size; 0 keeps the system's
    uint32_t retry = WEFT_ERR_NONFATAL; ///< connect errors up to this severity are retried
    uint32_t delay = 10000;             ///< ms between connection attempts
    const char *log = nullptr;          ///< traffic log path, or null for none
    /// Raised from another thread, it ends every wait and retry pause of the connection within
    /// 100 ms; the call then fails with ECANCELED. Null: the connection can't be cancelled.
    const std::atomic<bool> *cancel = nullptr;
};

struct WeftFileCloser {
    void operator()(FILE *fp) const { std::fclose(fp); }
};

/// One connection.
struct WEFT_HANDLE {
    int sd = -1;
    int port = 0;
    char peer[16] = {};        ///< peer's dotted address
    char host[255] = {};       ///< name given to weftOpen, then the peer's host name
    uint32_t pid = 0;          ///< server process id learned in the handshake
    char ident[256] = {};      ///< peer ident used in messages
    WEFT_ATTR attr;            ///< own copy; attr.log points into logPath
    std::string logPath;
    uint32_t seqno = 0;        ///< number of the next frame sent
    std::mutex lock;
    LOGIO *lp = nullptr;
    int debug = 0;
    bool broken = false;       ///< set by the first failed send, never cleared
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
/// the first failure marks the connection broken and every later send fails at once.
bool weftSendFrame(WEFT_HANDLE *wh, WEFT_FRAME *frame);
/// Receives one frame into buf (at most buflen payload bytes). False with errno: ETIMEDOUT,
/// ECONNRESET, EPROTOTYPE (tag missing), EINVAL (payload or signature too big), ECANCELED.
bool weftRecvFrame(WEFT_HANDLE *wh, WEFT_FRAME *frame, uint8_t *buf, uint32_t buflen);
/// Sends a frame of the given type with no payload.
bool weftSendEmptyMessage(WEFT_HANDLE *wh, uint32_t type);
/// Sends a frame of the given type whose payload is one 32-bit value.
bool weftSendUint32(WEFT_HANDLE *wh, uint32_t type, uint32_t value);
/// The code of an alert frame; all ones with errno EINVAL for anything else.
uint32_t weftAlertCode(const WEFT_FRAME *frame);

/// Writes count bytes, waiting for writability; false with errno on failure.
bool write_to(WEFT_HANDLE *wh, const uint8_t *bytes, size_t count);
/// Reads exactly count bytes, each wait bounded by the time-out; errno 0 on success.
bool read_to(WEFT_HANDLE *wh, uint8_t *bytes, size_t count);
/// One receive of up to count bytes; 0 with ECONNRESET when the peer has closed.
long ReadBytes(WEFT_HANDLE *wh, int level, uint8_t *bytes, size_t count);

// Connections (connect.cpp)

/// Resolves, connects (retrying transient failures after the retry delay) and shakes hands.
/// Null with errno on failure; the reason is in the log.
WEFT_HANDLE *weftOpen(const char *host, int port, const WEFT_ATTR *attr, LOGIO *lp, int debug);
/// Closes and frees the connection; always returns null. A null handle is accepted.
WEFT_HANDLE *weftClose(WEFT_HANDLE *wh);
/// Fills a new handle; false when the attributes can't be applied.
bool weftInitHandle(WEFT_HANDLE *wh, const char *host, int port, const WEFT_ATTR *attr, LOGIO *lp,
                    int debug);
/// The retry loop: connect and handshake.
bool weftConnect(WEFT_HANDLE *wh);
/// Sends the client's handshake and applies the server's parameters.
bool weftClientHandshake(WEFT_HANDLE *wh);
/// Wraps a socket accepted by a server (made non-blocking here) in a handle, so that a server
/// can speak frames with the same code. Null with errno on failure.
WEFT_HANDLE *weftAdoptSocket(int sd, const WEFT_ATTR *attr, LOGIO *lp, int debug);

/// Text of an alert code; unknown codes are formatted into a static buffer.
const char *weftAlertString(uint32_t code);
/// Severity class of a socket error number.
uint32_t weftErrorLevel(int error);

/// Owns a connection: closes it when it goes out of scope.
struct WeftCloser {
    void operator()(WEFT_HANDLE *wh) const { weftClose(wh); }
};
using WeftPtr = std::unique_ptr<WEFT_HANDLE, WeftCloser>;
