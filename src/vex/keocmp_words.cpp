// The word path of the keocmp decoder: within a span of input the ends of the values are the bytes
// without continuation bit, so the values can be walked through without reading their bytes one
// by one; each value is then taken from one eight-byte load, masked to its length, and its
// seven-bit groups are put together with fixed shifts and subtractions, with no branch on its
// length that noisy data would mispredict.

#include <cstring>
#include <initializer_list>

#include "vex/keocmp_p.h"

namespace {

inline uint64_t load64(const uint8_t *p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

// Bit k set when byte k of the window has its continuation bit set.
inline unsigned continuationBits(const uint8_t *p) {
#if defined(__SSE2__)
    return unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p))));
#else
    // One multiply gathers the top bit of every byte into the top byte.
    constexpr uint64_t kTopBits = 0x8080808080808080ull, kGather = 0x0002040810204081ull;
    unsigned lo = unsigned(((load64(p) & kTopBits) * kGather) >> 56);
    unsigned hi = unsigned(((load64(p + 8) & kTopBits) * kGather) >> 56);
    return lo | hi << 8;
#endif
}

// The bits of a value of one to four bytes that carry its magnitude, by its bytes after the
// first: the continuation bits, the sign bit and anything past the value cleared.
constexpr uint32_t kShortBits[4] = {0x7e, 0x7f7e, 0x7f7f7e, 0x7f7f7f7e};

// The magnitude of a value of up to four bytes, the low ones of w. The seven-bit groups are closed
// up pairwise (the upper byte of each 16-bit half moved down one bit), then the two pairs (the
// upper one moved down two bits); the first byte's group starts at bit 1, so the sum is doubled.
inline uint32_t shortMagnitude(uint32_t w, unsigned extra) {
    uint32_t x = w & kShortBits[extra];
    x -= (x & 0xff00ff00u) >> 1;
    x -= 3 * ((x & 0xffff0000u) >> 2);
    return x >> 1;
}

// Decodes every value that ends among the bytes at p whose bits are set in ends (a byte without
// continuation bit ends a value); returns the bytes taken, or sets *wide at the first value whose
// magnitude exceeds 32 bits and returns its offset. Quiet spans, mostly of one-byte values, take
// those on a short branch of their own.
template <bool kQuiet>
inline unsigned decodeEnds(const uint8_t *p, uint64_t ends, int32_t *out, size_t *i, uint32_t *acc,
                           bool *wide) {
    unsigned start = 0;
    size_t k = *i;
    uint32_t sample = *acc;
    while (ends != 0) {
#if defined(__SSE2__)
        // Sixteen one-byte values in a row within the span: all at once.
        if (kQuiet && start <= 48 && ((~ends >> start) & 0xffff) == 0) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + start));
            sample = uint32_t(_mm_cvtsi128_si32(
                keoDecodeSingles(bytes, out + k, _mm_set1_epi32(int32_t(sample)))));
            k += 16;
            ends &= ~(uint64_t(0xffff) << start);
            start += 16;
            continue;
        }
#endif
        const unsigned last = unsigned(__builtin_ctzll(ends));
        ends &= ends - 1;
        const unsigned extra = last - start; // bytes after the first
        uint32_t mag, neg;
        if (kQuiet && extra == 0) {
            neg = 0u - (p[start] & 1u);
            mag = (p[start] >> 1) & 0x3fu;
        } else {
            const uint64_t w = load64(p + start);
            neg = 0u - uint32_t(w & 1);
            if (extra < 4) {
                mag = shortMagnitude(uint32_t(w), extra);
            } else {
                // A fifth byte with bits beyond the 32nd, or with a sixth byte to follow.
                if (((w >> 32) & 0xe0) != 0) {
                    *wide = true;
                    break;
                }
                mag = shortMagnitude(uint32_t(w), 3) | uint32_t(w >> 32) << 27;
            }
        }
        sample += (mag ^ neg) - neg;
        out[k++] = int32_t(sample);
        start = last + 1;
    }
    *i = k;
    *acc = sample;
    return start;
}

#if defined(__SSE2__)
// Spans of mostly one-byte values, with their continuation bits cont and value ends ends: each run
// of one-byte values is taken sixteen at a time (the bytes past the run cleared, a difference of
// 0), then the longer value after it. Samples up to 15 places past the span's values are written
// and input up to 15 bytes past the span is read. Returns the bytes taken, as decodeEnds does.
inline unsigned decodeRuns(const uint8_t *p, uint64_t cont, uint64_t ends, int32_t *out, size_t *i,
                           uint32_t *acc, bool *wide) {
    const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const unsigned stop = 64 - unsigned(__builtin_clzll(ends)); // past the last end
    __m128i base = _mm_set1_epi32(int32_t(*acc));
    size_t k = *i;
    unsigned at = 0;
    while (at < stop) {
        const uint64_t ahead = cont >> at;
        const unsigned nextLong = ahead == 0 ? 64 : unsigned(__builtin_ctzll(ahead));
        for (unsigned run = nextLong < stop - at ? nextLong : stop - at; run > 0;) {
            const unsigned n = run < 16 ? run : 16;
            const __m128i keep = _mm_cmpgt_epi8(_mm_set1_epi8(char(n)), iota);
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
            base = keoDecodeSingles(_mm_and_si128(bytes, keep), out + k, base);
            k += n;
            at += n;
            run -= n;
        }
        if (at >= stop)
            break;
        const unsigned last = at + unsigned(__builtin_ctzll(ends >> at));
        const uint64_t w = load64(p + at);
        const unsigned extra = last - at;
        uint32_t mag;
        if (extra < 4) {
            mag = shortMagnitude(uint32_t(w), extra);
        } else {
            if (((w >> 32) & 0xe0) != 0) {
                *wide = true;
                break;
            }
            mag = shortMagnitude(uint32_t(w), 3) | uint32_t(w >> 32) << 27;
        }
        const uint32_t neg = 0u - uint32_t(w & 1);
        base = _mm_add_epi32(base, _mm_set1_epi32(int32_t((mag ^ neg) - neg)));
        out[k++] = _mm_cvtsi128_si32(base);
        at = last + 1;
    }
    *i = k;
    *acc = uint32_t(_mm_cvtsi128_si32(base));
    return at;
}
#endif

// The bits set in x; the builtin would be a library call where the build has no popcnt.
inline int bitCount(uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return int((x * 0x0101010101010101ull) >> 56);
}

} // namespace

// Spans of 64 bytes while they last, so that the walk through the values rarely stops, then spans
// of 16. The eight-byte loads reach up to 8 bytes past a span.
bool keoBulkWords(KeoCursor *c, const uint8_t *end, int32_t *out, size_t nsamp) {
    constexpr size_t kBlock = 64;
    constexpr int kQuietLimit = 8;
    const uint8_t *p = c->p;
    size_t i = c->i;
    uint32_t acc = c->acc;
    bool wide = false;
    for (size_t span : {kBlock, size_t(16)}) {
        while (!wide && nsamp - i >= span + 16 && size_t(end - p) >= span + 16) {
            uint64_t cont = 0;
            for (size_t k = 0; k < span; k += 16)
                cont |= uint64_t(continuationBits(p + k)) << k;
#if defined(__SSE2__)
            if (cont == 0) {
                // One-byte values only: sixteen at a time.
                __m128i base = _mm_set1_epi32(int32_t(acc));
                for (size_t k = 0; k < span; k += 16) {
                    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
                    base = keoDecodeSingles(bytes, out + i + k, base);
                }
                acc = uint32_t(_mm_cvtsi128_si32(base));
                p += span;
                i += span;
                continue;
            }
#endif
            // No value ends in the span when the first is too wide.
            const uint64_t ends = ~cont & (span == kBlock ? ~uint64_t(0) : 0xffff);
            wide = ends == 0;
            // Few continuation bits: mostly one-byte values.
            if (bitCount(cont) <= kQuietLimit)
#if defined(__SSE2__)
                p += decodeRuns(p, cont, ends, out, &i, &acc, &wide);
#else
                p += decodeEnds<true>(p, ends, out, &i, &acc, &wide);
#endif
            else
                p += decodeEnds<false>(p, ends, out, &i, &acc, &wide);
        }
    }
    *c = {p, i, acc};
    return !wide;
}
