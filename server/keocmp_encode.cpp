/*
 * Turns 32-bit samples into a byte stream of variable-length differences. The encoder writes small
 * differences directly and sends the others through the length check and the general writer,
 * stopping before the first value that doesn't fit.
 */
#include "server/keocmp_encode.h"

namespace {

uint32_t magnitude(int32_t value) {
    // Negating in unsigned arithmetic gives INT32_MIN its magnitude 2^31 without overflow.
    return value < 0 ? 0u - uint32_t(value) : uint32_t(value);
}

} // namespace

// The first byte carries 6 magnitude bits and each further one 7, hence the limits at 6, 13, 20
// and 27 bits. A value of 100 needs 7 bits and so two bytes.
size_t halodKeoValueLen(int32_t value) {
    uint32_t mag = magnitude(value);
    if (mag < (1u << 6))
        return 1;
    if (mag < (1u << 13))
        return 2;
    if (mag < (1u << 20))
        return 3;
    if (mag < (1u << 27))
        return 4;
    return 5;
}

size_t halodKeoPutValue(uint8_t *out, int32_t value) {
    uint32_t mag = magnitude(value);
    // For -100 the low six bits of 100 are 36, giving 73 with the sign; one bit remains, so the
    // bytes are 0xC9 and 0x01.
    uint8_t first = uint8_t(((mag & 0x3f) << 1) | (value < 0 ? 1 : 0));
    mag >>= 6;
    if (mag == 0) {
        out[0] = first;
        return 1;
    }
    out[0] = first | 0x80;
    size_t n = 1;
    while (mag != 0) {
        uint8_t b = uint8_t(mag & 0x7f);
        mag >>= 7;
        out[n++] = mag != 0 ? uint8_t(b | 0x80) : b;
    }
    return n;
}

size_t halodKeoEncode(const int32_t *samples, size_t n, uint8_t *out, size_t cap, size_t *count) {
    size_t pos = 0, i = 0;
    uint32_t prev = 0;
    for (; i < n; ++i) {
        const uint32_t cur = uint32_t(samples[i]);
        // A step from INT32_MAX to INT32_MIN becomes 1, and a decoder adding in 32 bits gets back
        // the exact sample.
        const uint32_t value = i == 0 ? cur : cur - prev; // wraps in 32 bits
        // Most differences of seismic data fit the first byte: that path has no further branch.
        const uint32_t sign = value >> 31;
        // Negates without a branch: for -3 the xor gives 2 and adding the sign gives 3.
        const uint32_t mag = (value ^ (0u - sign)) + sign;
        if (mag < 64 && pos < cap) {
            out[pos++] = uint8_t((mag << 1) | sign);
        } else {
            // pos never exceeds cap, so the subtraction can't wrap. Checking the length first
            // means a value is written whole or not at all, and i is then the count of samples
            // encoded.
            if (halodKeoValueLen(int32_t(value)) > cap - pos)
                break;
            pos += halodKeoPutValue(out + pos, int32_t(value));
        }
        prev = cur;
    }
    *count = i;
    return pos;
}
