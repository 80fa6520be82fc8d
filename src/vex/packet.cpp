/*
 * Turns a time-series frame payload into a record without copying its samples, and judges whether
 * the record's sizes and times can hold. vexUnpackGenericTS checks only that header and data fit
 * the payload; vexGenericTSFault works on the fields it filled in, so it comes second. Both return
 * null for acceptance or a reason text.
 */
#include "vex/packet.h"

#include "transport/pack.h"
#include "vex/packet_p.h"
#include "vex/request.h"

// Length of the header that precedes the keocmp samples of a compressed native packet; 0 for
// data types without one.
size_t vexNativeHeaderLen(uint8_t type) {
    switch (type) {
    case 11:
    case 13:
    case 14:
    case 16:
        return 60;
    case 12:
    case 15:
        return 64;
    default:
        return 0;
    }
}

size_t vexSampleWidth(uint8_t type) {
    switch (type) {
    case VEX_DATA_INT8:
        return 1;
    case VEX_DATA_INT16:
        return 2;
    case VEX_DATA_INT32:
        return 4;
    case VEX_DATA_INT64:
        return 8;
    default:
        return 0;
    }
}

// Reads the fields in wire order and tests the reader once at the end, so a refused packet may
// already have overwritten fields of pkt.
const char *vexUnpackGenericTS(const uint8_t *payload, size_t len, VEX_GENERIC_TS *pkt) {
    ByteReader rd(payload, len);
    vexReadStreamName(rd, &pkt->name);
    pkt->srate.factor = int16_t(rd.u16());
    pkt->srate.multiplier = int16_t(rd.u16());
    pkt->tofs.seconds = rd.f64();
    pkt->tofs.status = rd.u16();
    pkt->tols.seconds = rd.f64();
    pkt->tols.status = rd.u16();
    for (uint8_t &b : pkt->aux.bytes)
        b = rd.u8();
    pkt->aux.value = rd.f64();
    pkt->aux.word = rd.u32();
    pkt->nsamp = rd.u32();
    pkt->nbytes = rd.u32();
    pkt->desc.comp = rd.u8();
    pkt->desc.type = rd.u8();
    pkt->desc.order = rd.u8();
    pkt->desc.spare = rd.u8();
    // Cleared before the checks, so that a refusal leaves no pointer to an earlier payload;
    // capacity stays 0 because the bytes are borrowed.
    pkt->data = nullptr;
    pkt->capacity = 0;
    if (!rd.ok())
        return "header truncated";
    // Bytes left over after the data are accepted: a 100-byte payload leaves 36, so nbytes may be
    // 0 to 36.
    if (pkt->nbytes > rd.remaining())
        return "nbytes reaches beyond the frame payload";
    pkt->data = const_cast<uint8_t *>(rd.here());
    return nullptr;
}

namespace {

bool usableTime(double t) {
    // Also false for NaN, whose comparisons all fail.
    return t >= VEX_PACKET_TIME_MIN && t < VEX_PACKET_TIME_MAX;
}

const char *sizeFault(const VEX_GENERIC_TS *pkt) {
    if (pkt->desc.comp == VEX_COMPRESS_NONE) {
        size_t size = vexSampleWidth(pkt->desc.type);
        // The product needs 64 bits: 0x40000001 samples of 4 bytes would wrap to 4 in 32 bits and
        // pass.
        if (size != 0 && uint64_t(pkt->nsamp) * size > pkt->nbytes)
            return "nsamp exceeds the data bytes";
        return nullptr;
    }
    if (pkt->desc.comp != VEX_COMPRESS_KEOCMP)
        return nullptr;
    // Every keocmp value takes at least one byte, so more samples than bytes can't be right.
    size_t header = pkt->desc.type == VEX_DATA_INT32 ? 0 : vexNativeHeaderLen(pkt->desc.type);
    if (pkt->desc.type != VEX_DATA_INT32 && header == 0)
        return nullptr;
    // Must precede the unsigned subtraction below, which would wrap for 40 bytes with a 60-byte
    // header.
    if (header > pkt->nbytes)
        return "native header longer than the data bytes";
    if (pkt->nsamp > pkt->nbytes - header)
        return "nsamp exceeds the keocmp data bytes";
    return nullptr;
}

} // namespace

const char *vexGenericTSFault(const VEX_GENERIC_TS *pkt) {
    if (!usableTime(pkt->tofs.seconds))
        return "time of first sample not finite or outside 1900..2500";
    if (!usableTime(pkt->tols.seconds))
        return "time of last sample not finite or outside 1900..2500";
    return sizeFault(pkt);
}

// A negative field swaps its role between multiplying and dividing: 100 and 1 give 0.01 s, -10 and
// 1 give 10 s, 1 and -10 also 10 s.
double vexSampleInterval(VEX_SRATE srate) {
    double factor = srate.factor;
    double multiplier = srate.multiplier;
    if (factor > 0 && multiplier > 0)
        return multiplier / factor;
    if (factor > 0 && multiplier < 0)
        return -multiplier / factor;
    if (factor < 0 && multiplier > 0)
        return -factor / multiplier;
    return factor / multiplier;
}
