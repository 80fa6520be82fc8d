#pragma once
// The parts of the keocmp decoder that its two bulk paths share. Both take values from spans of 64
// and then 16 input bytes while such a span (and a little more) and as many output places remain,
// and leave the last values to the exact one-value-at-a-time loop of vexKeoDecode:
// - the word path, for any processor: the ends of the values in a span from its continuation
//   bits, each value then formed from one eight-byte load without a branch on its length (and in
//   quiet spans, with SSE2, each run of one-byte values taken sixteen at a time);
// - the shuffle path, for x86 processors with SSSE3 and SSE4.1: a table indexed by the
//   continuation bits of a window's first twelve bytes gathers up to eight values into vector
//   lanes with one byte shuffle, and they are formed and summed in parallel.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/// Where the bulk paths stand: the next value, the next sample and the last sample decoded.
struct KeoCursor {
    const uint8_t *p;
    size_t i;
    uint32_t acc;
};

/// Output places that must remain for a bulk path to take another window of sixteen bytes.
inline constexpr size_t kKeoWindowSamples = 16;

/// Decodes windows while enough input and output remain. False when a value is wider than 32 bits
/// (c->p is then at that value); otherwise c is where the exact loop goes on.
bool keoBulkWords(KeoCursor *c, const uint8_t *end, int32_t *out, size_t nsamp);
bool keoBulkShuffle(KeoCursor *c, const uint8_t *end, int32_t *out, size_t nsamp);

/// Whether keoBulkShuffle may run on this processor.
bool keoShuffleSupported();

enum class KeoPath { Best, Words, Shuffle };

/// vexKeoDecode through a chosen bulk path (Shuffle only where keoShuffleSupported), so that tests
/// can hold each path against a plain decoder.
bool keoDecodeVia(KeoPath path, const uint8_t *in, size_t len, int32_t *out, size_t nsamp);

/// Decodes one value (not past end) and adds it to *acc; null when the input ends inside it or its
/// magnitude does not fit in 32 bits.
const uint8_t *keoDecodeOne(const uint8_t *p, const uint8_t *end, uint32_t *acc);

#if defined(__SSE2__)
/// Sixteen one-byte values (bytes past the values wanted set to zero, which decode to a difference
/// of 0): the values are formed in parallel, summed up with shifted adds in 16-bit lanes
/// (16 x 63 fits), widened and offset by the running sample in every lane of base. Returns the
/// last of the sixteen samples in every lane.
inline __m128i keoDecodeSingles(__m128i bytes, int32_t *out, __m128i base) {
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

    __m128i s0 = _mm_add_epi32(base, _mm_srai_epi32(_mm_unpacklo_epi16(lo, lo), 16));
    __m128i s1 = _mm_add_epi32(base, _mm_srai_epi32(_mm_unpackhi_epi16(lo, lo), 16));
    __m128i s2 = _mm_add_epi32(base, _mm_srai_epi32(_mm_unpacklo_epi16(hi, hi), 16));
    __m128i s3 = _mm_add_epi32(base, _mm_srai_epi32(_mm_unpackhi_epi16(hi, hi), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), s0);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4), s1);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), s2);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 12), s3);
    return _mm_shuffle_epi32(s3, 0xff);
}
#endif
