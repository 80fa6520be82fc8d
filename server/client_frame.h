#pragma once
// What a client sends to halod, read from the bytes received so far: the WEFT frame around each
// request and its payload. A plain function over bytes with no connection around it, so that the
// session, the tests and a fuzzer drive the same code; the session decides what a well-formed
// frame means at its point of the conversation (a second handshake, say, is refused there).
//
// Client frames halod knows, payloads big-endian:
//   type  meaning               payload
//   1     handshake             parameter count, then parameters (type, length, value), weft.h
//   1001  state-of-health query none
//   1002  configuration query   none
//   1004  format                u32
//   1005  compression           u32
//   1006  policy                u32
//   1007  time-window entry     28 bytes (vex_records.h), begin and end finite
//   1014  sequence-number entry 31 bytes
//   0     end of the request    none, or a u32
// A client payload is at most HALOD_MAX_CLIENT_PAYLOAD bytes: the largest of these is far
// smaller, and the bound keeps what one connection buffers small.

#include <cstddef>
#include <cstdint>

#include "server/vex_records.h"
#include "transport/weft.h"

inline constexpr uint32_t HALOD_MAX_CLIENT_PAYLOAD = 1024;
/// Largest client frame on the wire: preamble, payload, signature preamble and signature.
inline constexpr size_t HALOD_MAX_CLIENT_FRAME =
    WEFT_PREAMBLE_LEN + HALOD_MAX_CLIENT_PAYLOAD + WEFT_SIGPREAMBLE_LEN + WEFT_MAXSIGLEN;

enum class HalodParse {
    Incomplete, ///< only the beginning of a frame so far: more bytes are needed
    Frame,      ///< a whole frame with a well-formed payload
    Illegal,    ///< not a frame a client may send: tag, sizes or type (alert 10)
    Unexpected, ///< a whole frame of a known type whose payload doesn't fit it (alert 11)
};

/// One client frame, decoded.
struct HalodClientFrame {
    uint32_t type = 0;    ///< set once the preamble is complete
    uint32_t len = 0;     ///< payload length, set with the type
    size_t size = 0;      ///< bytes of the whole frame, set for Frame and Unexpected
    const char *why = ""; ///< what is wrong, for Illegal and Unexpected
    uint32_t value = 0;   ///< the code of a format, compression or policy frame
    HalodTwind entry;     ///< the entry of a time-window frame
    bool hasPid = false;  ///< the handshake carried parameter 2 with a 4-byte value
    uint32_t pid = 0;     ///< its value
};

/// Reads the first frame of bytes[0 .. count). Incomplete while the bytes are a proper beginning
/// of a frame that may still turn out well; Illegal as soon as they can't (a wrong tag byte, a
/// type no client sends, a payload longer than HALOD_MAX_CLIENT_PAYLOAD, a signature longer than
/// WEFT_MAXSIGLEN); otherwise the whole frame is there and the result is Frame or Unexpected.
/// Reads nothing outside the bytes given, and no more than HALOD_MAX_CLIENT_FRAME of them.
HalodParse halodParseClientFrame(const uint8_t *bytes, size_t count, HalodClientFrame *frame);
