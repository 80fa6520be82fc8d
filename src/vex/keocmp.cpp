#include "vex/keocmp.h"

#include <cerrno>

#include "vex/keocmp_p.h"

namespace {

// Bits of a value's fifth byte that would carry magnitude bits 32 and 33, or ask for a sixth
// byte: a magnitude that does not fit in 32 bits.
constexpr uint32_t kFifthByteOverflow = 0xe0;

// The continuation bytes of a value whose first byte had bit 7 set; null when the input ends or
// the magnitude does not fit in 32 bits (keoFailure tells which).
inline const uint8_t *readTail(const uint8_t *p, const uint8_t *end, uint32_t *mag) {
    unsigned shift = 6;
    for (int k = 0; k < 4; ++k, shift += 7) {
        if (p == end)
            return nullptr;
        uint32_t b = *p++;
        if (k == 3 && (b & kFifthByteOverflow) != 0)
            return nullptr;
        *mag |= (b & 0x7f) << shift;
        if ((b & 0x80) == 0)
            return p;
    }
    return nullptr;
}

// Why the value starting at p could not be decoded: EOVERFLOW when its magnitude exceeds 32
// bits, EBADMSG when the input ends inside it. Only called after a failure, so it may be slow.
int keoFailure(const uint8_t *p, const uint8_t *end) {
    if (p == end || (*p++ & 0x80) == 0)
        return EBADMSG;
    for (int k = 0; k < 4; ++k) {
        if (p == end)
            return EBADMSG;
        uint8_t b = *p++;
        if (k == 3 && (b & kFifthByteOverflow) != 0)
            return EOVERFLOW;
        if ((b & 0x80) == 0)
            break;
    }
    return EBADMSG;
}

using BulkPath = bool (*)(KeoCursor *, const uint8_t *, int32_t *, size_t);

BulkPath bulkPath(KeoPath path) {
    static const BulkPath best = keoShuffleSupported() ? keoBulkShuffle : keoBulkWords;
    switch (path) {
    case KeoPath::Words:
        return keoBulkWords;
    case KeoPath::Shuffle:
        return keoShuffleSupported() ? keoBulkShuffle : keoBulkWords;
    case KeoPath::Best:
        break;
    }
    return best;
}

} // namespace

const uint8_t *keoDecodeOne(const uint8_t *p, const uint8_t *end, uint32_t *acc) {
    uint32_t b = *p++;
    uint32_t mag = (b >> 1) & 0x3f;
    if (b & 0x80) {
        p = readTail(p, end, &mag);
        if (p == nullptr)
            return nullptr;
    }
    uint32_t neg = 0u - (b & 1);
    *acc += (mag ^ neg) - neg;
    return p;
}

bool keoDecodeVia(KeoPath path, const uint8_t *in, size_t len, int32_t *out, size_t nsamp) {
    const uint8_t *const end = in + len;
    KeoCursor c{in, 0, 0};
    if (!bulkPath(path)(&c, end, out, nsamp)) {
        errno = keoFailure(c.p, end);
        return false;
    }
    // The last values, near the end of the input or of the output, one at a time.
    const uint8_t *p = c.p;
    for (size_t i = c.i; i < nsamp; ++i) {
        const uint8_t *value = p;
        p = p == end ? nullptr : keoDecodeOne(p, end, &c.acc);
        if (p == nullptr) {
            errno = keoFailure(value, end);
            return false;
        }
        out[i] = int32_t(c.acc);
    }
    return true;
}

bool vexKeoDecode(const uint8_t *in, size_t len, int32_t *out, size_t nsamp) {
    return keoDecodeVia(KeoPath::Best, in, len, out, nsamp);
}

size_t vexKeoEncode(const int32_t *samples, size_t nsamp, uint8_t *out) {
    uint8_t *p = out;
    uint32_t prev = 0;
    for (size_t i = 0; i < nsamp; ++i) {
        uint32_t diff = uint32_t(samples[i]) - prev;
        prev = uint32_t(samples[i]);
        bool neg = int32_t(diff) < 0;
        uint32_t mag = neg ? 0u - diff : diff;
        uint8_t first = uint8_t(((mag & 0x3f) << 1) | (neg ? 1 : 0));
        mag >>= 6;
        if (mag == 0) {
            *p++ = first;
            continue;
        }
        *p++ = first | 0x80;
        while (mag >= 0x80) {
            *p++ = uint8_t(0x80 | (mag & 0x7f));
            mag >>= 7;
        }
        *p++ = uint8_t(mag);
    }
    return size_t(p - out);
}
