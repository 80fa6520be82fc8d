#pragma once
// Catalogue ("cnf") and state-of-health ("soh") queries: each opens its own connection, sends
// one request frame, collects one record per frame until the end frame (type 0) and closes.
//
// Configuration record, frame type 1011, 55 bytes, big-endian:
//   offset  size  field
//   0       12    stream name (station 7, channel 3, location 2)
//   12      2     srate factor, signed
//   14      2     srate multiplier, signed
//   16      16    four 32-bit floats
//   32      16    four 32-bit floats
//   48      7     text field
//
// State-of-health record, frame type 1009, 48 bytes, big-endian:
//   offset  size  field
//   0       12    stream name
//   12      8     tofs seconds, 64-bit float (oldest sample held)
//   20      2     tofs status
//   22      8     tols seconds, 64-bit float (newest sample held)
//   30      2     tols status
//   32      8     further time, 64-bit float
//   40      4     value
//   44      4     value

#include <cstdint>
#include <optional>
#include <vector>

#include "vex/connection.h"

inline constexpr size_t VEX_CNF_WIRE_LEN = 55;
inline constexpr size_t VEX_SOH_WIRE_LEN = 48;
inline constexpr uint32_t VEX_CNF_BUFLEN = 160; ///< largest configuration record accepted
inline constexpr uint32_t VEX_SOH_BUFLEN = 144; ///< largest state-of-health record accepted

/// One configuration record; the float groups and the text are carried, not used.
struct VEX_STREAM_CNF {
    VEX_STREAM_NAME name;
    VEX_SRATE srate;
    float group1[4] = {};
    float group2[4] = {};
    char text[VEX_STA_LEN + 1] = {};
};

/// One state-of-health record: the span of data the server holds for a stream.
struct VEX_STREAM_SOH {
    VEX_STREAM_NAME name;
    VEX_TSTAMP tofs;
    VEX_TSTAMP tols;
    double further = 0.0;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
};

/// The records of a configuration query in the order the server sent them.
struct VEX_CNF_REPORT {
    std::vector<VEX_STREAM_CNF> records;
    uint32_t count() const { return uint32_t(records.size()); }
};

/// The records of a state-of-health query in the order the server sent them.
struct VEX_SOH_REPORT {
    std::vector<VEX_STREAM_SOH> records;
    uint32_t count() const { return uint32_t(records.size()); }
};

/// Queries the configuration list of server; null when anything fails (the reason is in the log
/// and errno). A raised cancel flag in par->attr ends the query with ECANCELED.
VEX_CNF_REPORT *vexGetCnf(const char *server, const VEX_PARAM *par);
/// Queries the state-of-health list; null when anything fails.
VEX_SOH_REPORT *vexGetSoh(const char *server, const VEX_PARAM *par);
/// Release a report; always return null. Null is accepted.
VEX_CNF_REPORT *vexFreeReport(VEX_CNF_REPORT *report);
VEX_SOH_REPORT *vexFreeReport(VEX_SOH_REPORT *report);

/// Sends the configuration request on an open connection and collects the list; nullopt on
/// failure (EINVAL for a null connection).
std::optional<std::vector<VEX_STREAM_CNF>> vexRequestCnf(VEX_CONNECTION *vc);
/// The same for the state-of-health list.
std::optional<std::vector<VEX_STREAM_SOH>> vexRequestSoh(VEX_CONNECTION *vc);

/// Collects configuration records until the end frame. False with errno: ECONNABORTED (alert),
/// EOPNOTSUPP (the server can't answer), ETIMEDOUT (no record within the connection's time-out),
/// EBADMSG (a short record), ECANCELED, or the transport's reason for a failed receive.
bool vexWeftRecvStreamCnfList(WEFT_HANDLE *wh, std::vector<VEX_STREAM_CNF> *list);
/// The same for state-of-health records.
bool vexWeftRecvStreamSohList(WEFT_HANDLE *wh, std::vector<VEX_STREAM_SOH> *list);

/// Reads a configuration record payload; false when it is shorter than 55 bytes.
bool vexUnpackStreamCnf(const uint8_t *in, size_t len, VEX_STREAM_CNF *rec);
/// Reads a state-of-health record payload; false when it is shorter than 48 bytes.
bool vexUnpackStreamSoh(const uint8_t *in, size_t len, VEX_STREAM_SOH *rec);
