/*
 * Turns a received packet into one with uncompressed samples, choosing the path by compression
 * first and data type second. An uncompressed packet is byte-swapped in place if its order flag
 * asks for it, and the raw record itself is returned. A compressed one is expanded into the second
 * record's own buffer, and that record is returned, so callers must use the returned pointer and
 * not assume which record it is. Failures return null with errno set.
 */
#include "vex/packet.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "transport/pack.h"
#include "vex/keocmp.h"
#include "vex/packet_p.h"
#include "vex/request.h"

namespace {

// Each sample is copied out first because the reversal overwrites its own source: with N = 4,
// bytes 1 2 3 4 become 4 3 2 1.
template <size_t N> void reverseEach(uint8_t *data, uint32_t nsamp) {
    for (uint32_t i = 0; i < nsamp; ++i, data += N) {
        uint8_t tmp[N];
        std::memcpy(tmp, data, N);
        for (size_t k = 0; k < N; ++k)
            data[k] = tmp[N - 1 - k];
    }
}

// Types 5 and 6 are passed on as received; native packets keep their order byte for whoever
// reads their format.
VEX_GENERIC_TS *reorder(VEX_GENERIC_TS *raw) {
    if (raw->desc.order == 0)
        return raw;
    const uint8_t type = raw->desc.type;
    switch (vexSampleWidth(type)) {
    case 1:
        break;
    case 2:
        reverseEach<2>(raw->data, raw->nsamp);
        break;
    case 4:
        reverseEach<4>(raw->data, raw->nsamp);
        break;
    case 8:
        reverseEach<8>(raw->data, raw->nsamp);
        break;
    default:
        // Leaving the switch here still clears the order flag although no byte moved; the native
        // return below skips that.
        if (type == 5 || type == 6)
            break;
        if (type >= VEX_DATA_NATIVE_FIRST && type <= VEX_DATA_NATIVE_LAST)
            return raw;
        errno = EINVAL;
        return nullptr;
    }
    // Marks the swap as done, so that a second pass over the same record does not reverse the
    // samples back.
    raw->desc.order = 0;
    return raw;
}

// Leaves out nbytes and the buffer fields, which belong to the target; callers set nbytes and
// correct the copied compression code afterwards.
void copyHeader(const VEX_GENERIC_TS *from, VEX_GENERIC_TS *to) {
    to->name = from->name;
    to->srate = from->srate;
    to->tofs = from->tofs;
    to->tols = from->tols;
    to->aux = from->aux;
    to->nsamp = from->nsamp;
    to->desc = from->desc;
}

// Makes the record's own buffer hold at least bytes bytes; it never shrinks, so a steady stream
// of similar packets allocates nothing.
bool reserve(VEX_GENERIC_TS *pkt, size_t bytes) {
    // Rounds up to whole 32-bit words: 5 bytes take 2 words, giving a capacity of 8.
    size_t words = (bytes + 3) / 4;
    if (pkt->store.size() < words) {
        try {
            pkt->store.resize(words);
        } catch (const std::bad_alloc &) {
            errno = ENOMEM;
            return false;
        }
    }
    // Set on every call, since a resize may have moved the storage.
    pkt->data = reinterpret_cast<uint8_t *>(pkt->store.data());
    pkt->capacity = pkt->store.size() * 4;
    return true;
}

VEX_GENERIC_TS *decodeInt32(VEX_GENERIC_TS *raw, VEX_GENERIC_TS *out) {
    if (raw->desc.comp != VEX_COMPRESS_KEOCMP) {
        errno = EOPNOTSUPP;
        return nullptr;
    }
    if (!reserve(out, size_t(raw->nsamp) * 4))
        return nullptr;
    if (!vexKeoDecode(raw->data, raw->nbytes, out->store.data(), raw->nsamp))
        return nullptr; // errno: EBADMSG or EOVERFLOW
    copyHeader(raw, out);
    out->nbytes = raw->nsamp * 4;
    out->desc.comp = VEX_COMPRESS_NONE;
    out->desc.order = 0;
    return out;
}

// Native packets keep their header bytes and get their samples back as big-endian 32-bit words,
// the form the server's native format has uncompressed.
VEX_GENERIC_TS *decodeNative(VEX_GENERIC_TS *raw, VEX_GENERIC_TS *out, size_t header) {
    const uint8_t kUnsupportedFlags = 0x33; // bits 0, 1, 4 and 5
    if (raw->desc.comp != VEX_COMPRESS_KEOCMP ||
        (raw->desc.type == 12 && (raw->data[56] & kUnsupportedFlags) != 0)) {
        errno = EOPNOTSUPP;
        return nullptr;
    }
    if (!reserve(out, header + size_t(raw->nsamp) * 4))
        return nullptr;
    // Samples are decoded straight into their final place, so the header length must be a multiple
    // of 4: a header of 64 bytes puts the first sample at word 16.
    int32_t *samples = out->store.data() + header / 4;
    if (!vexKeoDecode(raw->data + header, raw->nbytes - header, samples, raw->nsamp))
        return nullptr; // errno: EBADMSG or EOVERFLOW
    std::memcpy(out->store.data(), raw->data, header);
    // Each sample is read as a value before its own four bytes are overwritten, so no second
    // buffer is needed.
    uint8_t *bytes = reinterpret_cast<uint8_t *>(samples);
    for (uint32_t i = 0; i < raw->nsamp; ++i)
        weftPackU32(bytes + 4 * size_t(i), uint32_t(samples[i]));
    copyHeader(raw, out);
    out->nbytes = uint32_t(header + size_t(raw->nsamp) * 4);
    out->desc.comp = VEX_COMPRESS_NONE;
    return out;
}

} // namespace

VEX_GENERIC_TS *vexDecompressGenericTS(VEX_GENERIC_TS *raw, VEX_GENERIC_TS *decoded) {
    if (raw == nullptr || decoded == nullptr || (raw->data == nullptr && raw->nbytes != 0)) {
        errno = EINVAL;
        return nullptr;
    }
    if (vexGenericTSFault(raw) != nullptr) {
        errno = EBADMSG;
        return nullptr;
    }
    if (raw->desc.comp == VEX_COMPRESS_NONE)
        return reorder(raw);
    if (raw->desc.type == VEX_DATA_INT32)
        return decodeInt32(raw, decoded);
    size_t header = vexNativeHeaderLen(raw->desc.type);
    if (header == 0) {
        errno = EOPNOTSUPP;
        return nullptr;
    }
    return decodeNative(raw, decoded, header);
}
