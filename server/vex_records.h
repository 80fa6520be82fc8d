#pragma once
// The VEX payloads halod reads and writes, packed field after field with no padding, integers and
// floats most significant byte first, text fields NUL-padded to their width.
//
// Time-window entry, frame 1007 (both directions), 28 bytes:
//   offset  size  field
//   0       7     station
//   7       3     channel
//   10      2     location
//   12      8     begin, f64 (-2 oldest data, -3 newest data, -4 as end: no end)
//   20      8     end, f64
//
// Sequence-number entry, frame 1014 (refused by halod), 31 bytes:
//   0 7 station, 7 4 begin signature, 11 8 begin counter, 19 4 end signature, 23 8 end counter
//
// Configuration record, frame 1011, 55 bytes:
//   0       7     station
//   7       3     channel
//   10      2     location
//   12      2     srate factor, i16
//   14      2     srate multiplier, i16
//   16      16    four f32
//   32      16    four f32
//   48      7     text (halod: the network code)
//
// State-of-health record, frame 1009, 48 bytes:
//   0       7     station
//   7       3     channel
//   10      2     location
//   12      8     tofs, f64: oldest sample held
//   20      2     tofs status
//   22      8     tols, f64: newest sample held
//   30      2     tols status
//   32      8     further time, f64 (halod: when the record was made)
//   40      4     value (halod: number of data segments)
//   44      4     value (halod: 0)
//
// Generic time-series packet, frame 1012, 64-byte header followed by nbytes of data:
//   0       7     station
//   7       3     channel
//   10      2     location
//   12      2     srate factor, i16
//   14      2     srate multiplier, i16
//   16      8     tofs, f64: time of the first sample
//   24      2     tofs status
//   26      8     tols, f64: time of the last sample
//   34      2     tols status
//   36      4     aux: four single bytes
//   40      8     aux: f64
//   48      4     aux: u32
//   52      4     nsamp
//   56      4     nbytes
//   60      1     comp (1 uncompressed, 2 keocmp)
//   61      1     type (2 int16, 3 int32)
//   62      1     order (0 host order, 1 byte-reversed)
//   63      1     spare
//   64      n     data

#include <cstddef>
#include <cstdint>

#include "server/stream_name.h"

inline constexpr uint32_t HALOD_TYPE_SOH_REQ = 1001;
inline constexpr uint32_t HALOD_TYPE_CNF_REQ = 1002;
inline constexpr uint32_t HALOD_TYPE_REQ_FORMAT = 1004;
inline constexpr uint32_t HALOD_TYPE_REQ_COMPRESS = 1005;
inline constexpr uint32_t HALOD_TYPE_REQ_POLICY = 1006;
inline constexpr uint32_t HALOD_TYPE_REQ_TWIND = 1007;
inline constexpr uint32_t HALOD_TYPE_SOH = 1009;
inline constexpr uint32_t HALOD_TYPE_CNF = 1011;
inline constexpr uint32_t HALOD_TYPE_GENERIC_TS = 1012;
inline constexpr uint32_t HALOD_TYPE_REQ_SEQNO = 1014;

inline constexpr size_t HALOD_TWIND_LEN = 28;
inline constexpr size_t HALOD_SEQNO_LEN = 31;
inline constexpr size_t HALOD_CNF_LEN = 55;
inline constexpr size_t HALOD_SOH_LEN = 48;
inline constexpr size_t HALOD_PACKET_HEADER_LEN = 64;
/// Largest frame payload a client reads for a packet.
inline constexpr size_t HALOD_MAX_PAYLOAD = 32768;
inline constexpr size_t HALOD_MAX_PACKET_DATA = HALOD_MAX_PAYLOAD - HALOD_PACKET_HEADER_LEN;

inline constexpr double HALOD_TIME_OLDEST = -2.0;
inline constexpr double HALOD_TIME_NEWEST = -3.0;
inline constexpr double HALOD_TIME_FOREVER = -4.0;

inline constexpr uint8_t HALOD_COMP_NONE = 1;
inline constexpr uint8_t HALOD_COMP_KEOCMP = 2;
inline constexpr uint8_t HALOD_DATA_INT16 = 2;
inline constexpr uint8_t HALOD_DATA_INT32 = 3;

/// Sample rate as a factor and multiplier (interval = multiplier / factor for positive values,
/// -multiplier / factor for a negative multiplier, -factor / multiplier for a negative factor).
struct HalodSrate {
    int16_t factor = 0;
    int16_t mult = 0;
};

/// The srate of a sample rate in samples per second: (rate, 1) for whole rates, (rate * m, m)
/// for fractional rates of at least 1, (1, -period) for whole periods and (-period * m, m) for
/// other periods. A rate outside [1/32767, 32767] or not finite gives {0, 0}.
HalodSrate halodSrateFromRate(double rate);

struct HalodTwind {
    HalodName name;
    double begin = 0;
    double end = 0;
};

/// Writes a 28-byte time-window entry; returns 28.
size_t halodPackTwind(uint8_t *out, const HalodTwind &entry);
/// Reads a time-window entry; false unless the payload is exactly 28 bytes.
bool halodUnpackTwind(const uint8_t *payload, size_t len, HalodTwind *entry);

struct HalodCnf {
    HalodName name;
    HalodSrate srate;
    float first[4] = {};
    float second[4] = {};
    char text[8] = {};
};

/// Writes a 55-byte configuration record; returns 55.
size_t halodPackCnf(uint8_t *out, const HalodCnf &cnf);

struct HalodSoh {
    HalodName name;
    double tofs = 0;
    uint16_t tofsStatus = 0;
    double tols = 0;
    uint16_t tolsStatus = 0;
    double further = 0;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
};

/// Writes a 48-byte state-of-health record; returns 48.
size_t halodPackSoh(uint8_t *out, const HalodSoh &soh);

struct HalodPacketHeader {
    HalodName name;
    HalodSrate srate;
    double tofs = 0;
    uint16_t tofsStatus = 0;
    double tols = 0;
    uint16_t tolsStatus = 0;
    uint8_t aux[4] = {};
    double auxTime = 0;
    uint32_t auxValue = 0;
    uint32_t nsamp = 0;
    uint32_t nbytes = 0;
    uint8_t comp = HALOD_COMP_NONE;
    uint8_t type = HALOD_DATA_INT32;
    uint8_t order = 0;
    uint8_t spare = 0;
};

/// Writes the 64-byte packet header; returns 64.
size_t halodPackPacketHeader(uint8_t *out, const HalodPacketHeader &header);
