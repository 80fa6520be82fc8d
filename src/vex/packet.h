#pragma once
// Generic time-series packets: one stream's samples per frame of type 1012. The reader unpacks a
// packet's header into a VEX_GENERIC_TS whose data points into the connection's receive buffer
// (the raw record); decoding writes into a second record that owns a buffer which only grows.
//
// Packet on the wire, big-endian, no padding:
//   offset  size    field
//   0       7       station (text field)
//   7       3       channel (text field)
//   10      2       location (text field)
//   12      2       srate factor, signed
//   14      2       srate multiplier, signed
//   16      8       tofs seconds, 64-bit float (time of the first sample)
//   24      2       tofs status
//   26      8       tols seconds, 64-bit float (time of the last sample)
//   34      2       tols status
//   36      4       aux: four single bytes
//   40      8       aux: 64-bit float
//   48      4       aux: 32-bit value
//   52      4       nsamp
//   56      4       nbytes
//   60      1       comp (1 uncompressed, 2 keocmp)
//   61      1       type (data type code)
//   62      1       order (0: samples in host order, otherwise reversed)
//   63      1       spare descriptor byte
//   64      nbytes  data

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vex/stream_name.h"

inline constexpr size_t VEX_TS_HEADER_LEN = 64;

// Data type codes.
inline constexpr uint8_t VEX_DATA_INT8 = 1;
inline constexpr uint8_t VEX_DATA_INT16 = 2;
inline constexpr uint8_t VEX_DATA_INT32 = 3;
inline constexpr uint8_t VEX_DATA_INT64 = 4;
inline constexpr uint8_t VEX_DATA_NATIVE_FIRST = 11;
inline constexpr uint8_t VEX_DATA_NATIVE_LAST = 18;

/// Bytes per sample of data types 1 to 4 (8-, 16-, 32- and 64-bit samples); 0 for every other
/// type, whose samples are not of one width known here (5 and 6 are passed on as received, 11 to
/// 18 are whole native packets).
size_t vexSampleWidth(uint8_t type);

/// Sample rate as factor and multiplier; vexSampleInterval turns it into seconds.
struct VEX_SRATE {
    int16_t factor = 0;
    int16_t multiplier = 0;
};

/// A time stamp with the server's status word.
struct VEX_TSTAMP {
    double seconds = 0.0;
    uint16_t status = 0;
};

/// Fields carried and not interpreted by Quaver.
struct VEX_TS_AUX {
    uint8_t bytes[4] = {};
    double value = 0.0;
    uint32_t word = 0;
};

/// Compression, data type and byte order of a packet's data.
struct VEX_TS_DESC {
    uint8_t comp = 0;
    uint8_t type = 0;
    uint8_t order = 0;
    uint8_t spare = 0;
};

/// One time-series packet. data points either into the connection's receive buffer (capacity 0)
/// or into the record's own buffer of capacity bytes, kept across packets.
struct VEX_GENERIC_TS {
    VEX_STREAM_NAME name;
    VEX_SRATE srate;
    VEX_TSTAMP tofs;
    VEX_TSTAMP tols;
    VEX_TS_AUX aux;
    uint32_t nsamp = 0;
    VEX_TS_DESC desc;
    uint32_t nbytes = 0;
    uint8_t *data = nullptr;
    size_t capacity = 0;
    std::vector<int32_t> store; ///< the owned buffer; int32 so that samples are aligned
};

/// Unpacks a frame payload into pkt; data points at payload + 64. Returns null, or the reason the
/// packet is refused (the header is truncated or the data reaches beyond the payload).
const char *vexUnpackGenericTS(const uint8_t *payload, size_t len, VEX_GENERIC_TS *pkt);

/// Earliest and latest (exclusive) time a packet may carry: 1900-01-01 and 2500-01-01 UTC.
/// Times outside, or not finite, are damage, not data: no recording is that old, and a time
/// beyond would be written as an absurd year.
inline constexpr double VEX_PACKET_TIME_MIN = -2208988800.0;
inline constexpr double VEX_PACKET_TIME_MAX = 16725225600.0;

/// Null when nsamp and nbytes agree with the data type and compression and tofs and tols are
/// finite times within [VEX_PACKET_TIME_MIN, VEX_PACKET_TIME_MAX), otherwise the reason the
/// packet must be refused. Unsupported combinations are not faults here, nor is a sample rate
/// without a usable interval (the samples still carry their first and last time).
const char *vexGenericTSFault(const VEX_GENERIC_TS *pkt);

/// The packet with host-order samples: raw itself (reordered in place) or decoded. Null with
/// errno EINVAL (null argument, uncompressed data type 7 to 10), EOPNOTSUPP (compression or data
/// type not decodable), EBADMSG (vexGenericTSFault refuses the packet or the keocmp stream ends
/// early), EOVERFLOW (a keocmp value exceeds 32 bits) or ENOMEM.
VEX_GENERIC_TS *vexDecompressGenericTS(VEX_GENERIC_TS *raw, VEX_GENERIC_TS *decoded);

/// Sample interval in seconds; a zero factor or multiplier, or both negative, give the plain
/// quotient (infinity or NaN for a zero multiplier).
double vexSampleInterval(VEX_SRATE srate);
