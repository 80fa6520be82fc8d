#pragma once
// VEX data requests: a list of streams, each with a time window (or a packet sequence-number
// range), plus the data format, compression and delivery policy the server is asked to use.
// The caller owns a request built by the vexAlloc... functions and frees it with
// vexFreeDataRequest (or holds it in a VexRequestPtr).
//
// Entry payloads on the wire, big-endian:
//
// Time-window entry, frame type 1007, 28 bytes:
//   offset  size  field
//   0       12    stream name (station 7, channel 3, location 2)
//   12      8     begin, 64-bit float seconds
//   20      8     end, 64-bit float seconds
//
// Sequence-number entry, frame type 1014, 31 bytes:
//   offset  size  field
//   0       7     station
//   7       4     begin signature
//   11      8     begin counter
//   19      4     end signature
//   23      8     end counter

#include <cstdint>
#include <memory>
#include <vector>

#include "util/logio.h"
#include "vex/stream_name.h"

// VEX frame types.
inline constexpr uint32_t VEX_TYPE_SOH_REQ = 1001;
inline constexpr uint32_t VEX_TYPE_CNF_REQ = 1002;
inline constexpr uint32_t VEX_TYPE_REQ_FORMAT = 1004;
inline constexpr uint32_t VEX_TYPE_REQ_COMPRESS = 1005;
inline constexpr uint32_t VEX_TYPE_REQ_POLICY = 1006;
inline constexpr uint32_t VEX_TYPE_REQ_TWIND = 1007;
inline constexpr uint32_t VEX_TYPE_SOH = 1009;
inline constexpr uint32_t VEX_TYPE_CNF = 1011;
inline constexpr uint32_t VEX_TYPE_GENERIC_TS = 1012;
inline constexpr uint32_t VEX_TYPE_REQ_SEQNO = 1014;

// Request type.
inline constexpr uint32_t VEX_REQ_UNDEF = 0;
inline constexpr uint32_t VEX_REQ_SEQNO = 1;
inline constexpr uint32_t VEX_REQ_TWIND = 2;

// Delivery policy.
inline constexpr uint32_t VEX_POLICY_UNDEF = 0;
inline constexpr uint32_t VEX_POLICY_NONE = 1;
inline constexpr uint32_t VEX_POLICY_MINGAP = 2;
inline constexpr uint32_t VEX_POLICY_MINDELAY = 3;

// Data format.
inline constexpr uint32_t VEX_FORMAT_UNDEF = 0;
inline constexpr uint32_t VEX_FORMAT_GENERIC = 1;
inline constexpr uint32_t VEX_FORMAT_NATIVE = 2;

// Compression.
inline constexpr uint32_t VEX_COMPRESS_UNDEF = 0;
inline constexpr uint32_t VEX_COMPRESS_NONE = 1;
inline constexpr uint32_t VEX_COMPRESS_KEOCMP = 2;
inline constexpr uint32_t VEX_COMPRESS_STEIM1 = 3;
inline constexpr uint32_t VEX_COMPRESS_STEIM2 = 4;
inline constexpr uint32_t VEX_COMPRESS_GZIP = 5;

// Reserved time stamps in an entry's begin and end.
inline constexpr double VEX_TIME_UNSET = -1.0;
inline constexpr double VEX_TIME_OLDEST = -2.0;  ///< oldest data the server holds
inline constexpr double VEX_TIME_NEWEST = -3.0;  ///< newest data the server holds
inline constexpr double VEX_TIME_FOREVER = -4.0; ///< no end: keep delivering

// Reserved sequence-number signatures (as signed numbers).
inline constexpr int32_t VEX_SEQNO_UNDEF = 0;
inline constexpr int32_t VEX_SEQNO_OLDEST = -1;
inline constexpr int32_t VEX_SEQNO_NEWEST = -2;
inline constexpr int32_t VEX_SEQNO_FOREVER = -3;

// Entry status.
inline constexpr uint32_t VEX_ENTRY_BUILT = 0;
inline constexpr uint32_t VEX_ENTRY_DONE = 1;  ///< every sample of the window has arrived
inline constexpr uint32_t VEX_ENTRY_ACKED = 2; ///< acknowledged; still to be (re)requested

// Status numbers of vexSendDataRequest besides the alert codes an acknowledgment may carry.
inline constexpr uint32_t VEX_STATUS_OK = 0;
inline constexpr uint32_t VEX_STATUS_IOERR = 3;
inline constexpr uint32_t VEX_STATUS_BADFRAME = 10;
inline constexpr uint32_t VEX_STATUS_INTERNAL = 99;

inline constexpr size_t VEX_TWIND_WIRE_LEN = 28;
inline constexpr size_t VEX_SEQNO_WIRE_LEN = 31;

/// True for the reserved time stamps -1.0 to -4.0.
bool vexIsReservedTime(double t);

/// One time-window entry.
struct VEX_TWIND_REQ {
    VEX_STREAM_NAME name;
    double beg = VEX_TIME_UNSET;
    double end = VEX_TIME_UNSET;
    uint32_t status = VEX_ENTRY_BUILT;
};

/// A packet sequence number.
struct VEX_SEQNO {
    uint32_t signature = 0;
    uint64_t counter = 0;
};

/// One sequence-number entry.
struct VEX_SEQNO_REQ {
    char sta[VEX_STA_LEN + 1] = {};
    VEX_SEQNO beg;
    VEX_SEQNO end;
    uint32_t status = VEX_ENTRY_BUILT;
};

/// A data request. The entries of its type live in twind (type 2) or seqno (type 1).
struct VEX_DATA_REQUEST {
    uint32_t type = VEX_REQ_UNDEF;
    uint32_t policy = VEX_POLICY_MINGAP;
    uint32_t format = VEX_FORMAT_GENERIC;
    uint32_t compress = VEX_COMPRESS_GZIP;
    std::vector<VEX_TWIND_REQ> twind;
    std::vector<VEX_SEQNO_REQ> seqno;

    /// Number of entries of the request's type.
    uint32_t nreq() const { return uint32_t(type == VEX_REQ_SEQNO ? seqno.size() : twind.size()); }
};

/// The entries collected while an acknowledgment is read; type is the frame type of the first
/// entry (1007 or 1014), 0 while empty.
struct VEX_ACK_LIST {
    uint32_t type = 0;
    std::vector<VEX_TWIND_REQ> twind;
    std::vector<VEX_SEQNO_REQ> seqno;
};

/// Sets the defaults: type 0, policy 2, format 1, compress 5, no entries.
void vexInitDataRequest(VEX_DATA_REQUEST *req);
/// Releases the entries and sets the defaults.
void vexClearDataRequest(VEX_DATA_REQUEST *req);
/// A time-window request, one entry per stream of the specifier, all from beg to end. Null when
/// the specifier is invalid or memory runs out.
VEX_DATA_REQUEST *vexAllocSimpleDataRequest(double beg, double end, const char *spec);
/// The same with begin and end unset (-1.0).
VEX_DATA_REQUEST *AllocSimpleTwindRequest(const char *spec);
/// The request "*.*.*" from the newest data on, forever. Null when memory runs out.
VEX_DATA_REQUEST *vexAllocDefaultDataRequest();
/// Releases a request; always returns null. A null request is accepted.
VEX_DATA_REQUEST *vexFreeDataRequest(VEX_DATA_REQUEST *req);

struct VexRequestDeleter {
    void operator()(VEX_DATA_REQUEST *req) const { vexFreeDataRequest(req); }
};
/// Owns a request built by the vexAlloc... functions.
using VexRequestPtr = std::unique_ptr<VEX_DATA_REQUEST, VexRequestDeleter>;

/// Writes the 28-byte entry payload of frame type 1007; returns 28.
size_t vexPackTwindReq(uint8_t *out, const VEX_TWIND_REQ *entry);
/// Writes the 31-byte entry payload of frame type 1014; returns 31.
size_t vexPackSeqnoReq(uint8_t *out, const VEX_SEQNO_REQ *entry);
/// Reads a 1007 payload; false (errno EBADMSG) when it is shorter than 28 bytes.
bool vexUnpackTwindReq(const uint8_t *in, size_t len, VEX_TWIND_REQ *entry);
/// Reads a 1014 payload; false (errno EBADMSG) when it is shorter than 31 bytes.
bool vexUnpackSeqnoReq(const uint8_t *in, size_t len, VEX_SEQNO_REQ *entry);

/// Appends the entry of a 1007 payload. False with status 10 (errno EPROTOTYPE) when the list
/// already holds 1014 entries or the payload is short; status 0 otherwise.
bool vexAppendTwindReq(VEX_ACK_LIST *list, const uint8_t *payload, size_t len, uint32_t *status);
/// The same for a 1014 payload.
bool vexAppendSeqnoReq(VEX_ACK_LIST *list, const uint8_t *payload, size_t len, uint32_t *status);
/// Replaces the request's entries by the list's time-window entries; false (ENOMEM) when memory
/// runs out.
bool vexCopyTwindListToDataRequest(const VEX_ACK_LIST *list, VEX_DATA_REQUEST *req);
/// The same for sequence-number entries.
bool vexCopySeqnoListToDataRequest(const VEX_ACK_LIST *list, VEX_DATA_REQUEST *req);

/// True when an entry of the request names the stream (vexStreamCovers; a sequence-number
/// entry names a station's streams). A request without entries covers nothing.
bool vexRequestCovers(const VEX_DATA_REQUEST *req, const VEX_STREAM_NAME *stream);

/// Text of a request type, policy, format or compression code; "UNKNOWN" for other values.
const char *vexRequestTypeString(uint32_t type);
const char *vexPolicyString(uint32_t policy);
const char *vexFormatString(uint32_t format);
const char *vexCompressString(uint32_t compress);

/// Writes the request to the log at the given level, one line per field and entry.
void vexPrintDataRequest(LOGIO *lp, int level, const VEX_DATA_REQUEST *req);
