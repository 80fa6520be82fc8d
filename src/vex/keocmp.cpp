#include "vex/keocmp.h"

#include <cerrno>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Decodes one value and adds it to acc; null when the input ends inside it.
inline const uint8_t *decodeOne(const uint8_t *p, const uint8_t *end, uint32_t *acc) {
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

#if defined(__SSE2__)
// Sixteen one-byte values (no continuation bit among the bytes): the values are formed in
// parallel, summed up with shifted adds in 16-bit lanes (16 x 63 fits), widened and offset by
// the running sample. Returns the last sample.
inline uint32_t decode16(__m128i bytes, int32_t *out, uint32_t acc) {
    const __m128i mag = _mm_and_si128(_mm_srli_epi16(bytes, 1), _mm_set1_epi8(0x3f));
    const __m128i neg = _mm_sub_epi8(_mm_setzero_si128(), _mm_and_si128(bytes, _mm_set1_epi8(1)));
    const __m128i v = _mm_sub_epi8(_mm_xor_si128(mag, neg), neg);

    __m128i lo = _mm_srai_epi16(_mm_unpacklo_epi8(v, v), 8);
    __m128i hi = _mm_srai_epi16(_mm_unpackhi_epi8(v, v), 8);
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 2));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 2));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 4));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 4));
    lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 8));
    hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 8));
    __m128i loTotal = _mm_shufflehi_epi16(lo, 0xff);
    hi = _mm_add_epi16(hi, _mm_unpackhi_epi64(loTotal, loTotal));

    const __m128i base = _mm_set1_epi32(int32_t(acc));
    __m128i s0 = _mm_add_epi32(base, _mm_srai_epi32(_mm_unpacklo_epi16(lo, lo), 16));
    __m128i s1 = _mm_add_epi32(base, _mm_srai_epi32(_mm_unpackhi_epi16(lo, lo), 16));
    __m128i s2 = _mm_add_epi32(base, _mm_srai_epi32(_mm_unpacklo_epi16(hi, hi), 16));
    __m128i s3 = _mm_add_epi32(base, _mm_srai_epi32(_mm_unpackhi_epi16(hi, hi), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4), s1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), s2);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 12), s3);
    return uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(s3, 0xff)));
}
#endif

} // namespace

bool vexKeoDecode(const uint8_t *in, size_t len, int32_t *out, size_t nsamp) {
    const uint8_t *p = in;
    const uint8_t *const end = in + len;
    uint32_t acc = 0;
    size_t i = 0;
#if defined(__SSE2__)
    // Quiet stretches of a seismogram are runs of one-byte values: take them sixteen at a time
    // and fall back to one value at a time around the longer ones.
    while (nsamp - i >= 16 && size_t(end - p) >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        unsigned long long wide = unsigned(_mm_movemask_epi8(bytes));
        if (wide == 0) {
            acc = decode16(bytes, out + i, acc);
            p += 16;
            i += 16;
            continue;
        }
        // The values before the first long one are single bytes; decode up to and including it.
        for (int k = __builtin_ctzll(wide); k >= 0; --k) {
            const uint8_t *value = p;
            p = decodeOne(p, end, &acc);
            if (p == nullptr) {
                errno = keoFailure(value, end);
                return false;
            }
            out[i++] = int32_t(acc);
        }
    }
#endif
    for (; i < nsamp; ++i) {
        const uint8_t *value = p;
        p = p == end ? nullptr : decodeOne(p, end, &acc);
        if (p == nullptr) {
            errno = keoFailure(value, end);
            return false;
        }
        out[i] = int32_t(acc);
    }
    return true;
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
