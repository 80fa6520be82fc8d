// The shuffle path of the keocmp decoder, for x86 processors with SSSE3 and SSE4.1 (chosen at run
// time: the build itself targets plain x86-64). The continuation bits of a window's first twelve
// bytes index a table that says how many of the values there can be gathered at once, and with
// which byte shuffle: up to eight values of one or two bytes into 16-bit lanes, or up to four of
// one to four bytes into 32-bit lanes. Lanes past the values gathered stay zero, a difference of
// 0, so every lane stored holds a sample that is either right or written again later.

#include "vex/keocmp_p.h"

#if defined(__x86_64__) || defined(__i386__)

#include <array>
#include <immintrin.h>
#include <map>
#include <vector>

#define KEO_SHUFFLE_TARGET __attribute__((target("ssse3,sse4.1")))
// The helpers of the hot loop must be inlined: a call would take the running sample through memory.
#define KEO_SHUFFLE_INLINE __attribute__((target("ssse3,sse4.1"), always_inline)) inline

namespace {

constexpr unsigned kKeyBits = 12;
constexpr uint16_t kWide = 0x8000; // in Step::shuffle: 32-bit lanes

// What one window starting with a given set of continuation bits takes at once.
struct Step {
    uint8_t count;    ///< values; 0 when the first value is five bytes or longer
    uint8_t bytes;    ///< the bytes those values take
    uint16_t shuffle; ///< index into Tables::shuffles, with kWide for 32-bit lanes
};

struct Tables {
    std::array<Step, 1u << kKeyBits> steps;
    std::vector<std::array<uint8_t, 16>> shuffles;
};

// The step for the continuation bits key of bytes 0 to 11. The lanes gather the bytes of each
// value in order; a byte index of 0x80 gives zero.
Step makeStep(unsigned key, std::map<std::array<uint8_t, 16>, uint16_t> *seen, Tables *t) {
    unsigned start[kKeyBits], len[kKeyBits], n = 0, from = 0;
    for (unsigned b = 0; b < kKeyBits; ++b) {
        if ((key >> b & 1) == 0) {
            start[n] = from;
            len[n++] = b + 1 - from;
            from = b + 1;
        }
    }
    unsigned narrow = 0, wide = 0;
    while (narrow < n && narrow < 8 && len[narrow] <= 2)
        ++narrow;
    while (wide < n && wide < 4 && len[wide] <= 4)
        ++wide;
    const bool useWide = wide > narrow;
    const unsigned count = useWide ? wide : narrow, laneBytes = useWide ? 4 : 2;
    std::array<uint8_t, 16> shuffle;
    shuffle.fill(0x80);
    unsigned bytes = 0;
    for (unsigned v = 0; v < count; ++v) {
        for (unsigned b = 0; b < len[v]; ++b)
            shuffle[v * laneBytes + b] = uint8_t(start[v] + b);
        bytes += len[v];
    }
    auto [it, added] = seen->emplace(shuffle, uint16_t(t->shuffles.size()));
    if (added)
        t->shuffles.push_back(shuffle);
    return {uint8_t(count), uint8_t(bytes), uint16_t(it->second | (useWide ? kWide : 0))};
}

const Tables &tables() {
    static const Tables t = [] {
        Tables made;
        std::map<std::array<uint8_t, 16>, uint16_t> seen;
        for (unsigned key = 0; key < made.steps.size(); ++key)
            made.steps[key] = makeStep(key, &seen, &made);
        return made;
    }();
    return t;
}

// The bytes of a lane with their continuation bits and the sign bit cleared, taken as unsigned
// by maddubs against these multipliers: the first byte once and the second 128 times, which puts
// the second byte's seven bits right above the first byte's six, the sum doubled.
KEO_SHUFFLE_INLINE __m128i pairsTimesTwo(__m128i lanes, __m128i keep) {
    return _mm_maddubs_epi16(_mm_set1_epi16(int16_t(0x8001)), _mm_and_si128(lanes, keep));
}

// Negates the lanes whose first byte has the sign bit (bit 0) set.
KEO_SHUFFLE_INLINE __m128i applySign16(__m128i mag, __m128i lanes) {
    const __m128i neg = _mm_sub_epi16(_mm_setzero_si128(), _mm_and_si128(lanes, _mm_set1_epi16(1)));
    return _mm_sub_epi16(_mm_xor_si128(mag, neg), neg);
}

KEO_SHUFFLE_INLINE __m128i applySign32(__m128i mag, __m128i lanes) {
    const __m128i neg = _mm_sub_epi32(_mm_setzero_si128(), _mm_and_si128(lanes, _mm_set1_epi32(1)));
    return _mm_sub_epi32(_mm_xor_si128(mag, neg), neg);
}

// Running sums of four 32-bit lanes.
KEO_SHUFFLE_INLINE __m128i prefixSum(__m128i v) {
    v = _mm_add_epi32(v, _mm_slli_si128(v, 4));
    return _mm_add_epi32(v, _mm_slli_si128(v, 8));
}

// Eight values of one or two bytes in 16-bit lanes. Their sum may pass 16 bits, so they are
// widened before they are summed. Returns the last sample in every lane.
KEO_SHUFFLE_INLINE __m128i decodeNarrow(__m128i lanes, int32_t *out, __m128i base) {
    const __m128i mag = _mm_srli_epi16(pairsTimesTwo(lanes, _mm_set1_epi16(0x7f7e)), 1);
    const __m128i v = applySign16(mag, lanes);
    const __m128i lo = _mm_add_epi32(prefixSum(_mm_cvtepi16_epi32(v)), base);
    const __m128i hi = _mm_add_epi32(prefixSum(_mm_cvtepi16_epi32(_mm_srli_si128(v, 8))),
                                     _mm_shuffle_epi32(lo, 0xff));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4), hi);
    return _mm_shuffle_epi32(hi, 0xff);
}

// Four values of one to four bytes in 32-bit lanes: madd joins the two pairs of each lane, the
// upper one shifted by fourteen bits (seven bits per byte, still doubled).
KEO_SHUFFLE_INLINE __m128i decodeWide(__m128i lanes, int32_t *out, __m128i base) {
    const __m128i pairs = pairsTimesTwo(lanes, _mm_set1_epi32(0x7f7f7f7e));
    const __m128i mag = _mm_srli_epi32(_mm_madd_epi16(pairs, _mm_set1_epi32(0x40000001)), 1);
    const __m128i s = _mm_add_epi32(prefixSum(applySign32(mag, lanes)), base);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), s);
    return _mm_shuffle_epi32(s, 0xff);
}

// Bit k set when byte k of the 64 bytes at p has its continuation bit set.
KEO_SHUFFLE_INLINE uint64_t continuationBits64(const uint8_t *p) {
    uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
        bits |= uint64_t(unsigned(_mm_movemask_epi8(bytes))) << (16 * k);
    }
    return bits;
}

// Where one window's values go: the samples, the last of them in every lane of base.
struct Output {
    int32_t *out;
    size_t i;
    __m128i base;
};

// Decodes the values at the start of the sixteen bytes at p, whose continuation bits are the low
// sixteen of ahead; returns the bytes taken, or 0 when the first value is wider than 32 bits.
KEO_SHUFFLE_INLINE unsigned decodeWindow(const Tables &t, const uint8_t *p, const uint8_t *end,
                                         uint64_t ahead, Output *o) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // Quiet stretches: eight or more one-byte values in a row, all taken at once.
    const unsigned singles = unsigned(__builtin_ctzll(ahead | 0x10000));
    if (singles >= 8) {
        const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i keep = _mm_cmpgt_epi8(_mm_set1_epi8(char(singles)), iota);
        o->base = keoDecodeSingles(_mm_and_si128(bytes, keep), o->out + o->i, o->base);
        o->i += singles;
        return singles;
    }
    const Step step = t.steps[ahead & ((1u << kKeyBits) - 1)];
    if (step.count == 0) {
        // A value of five bytes or more: on its own, with its capacity check.
        uint32_t acc = uint32_t(_mm_cvtsi128_si32(o->base));
        const uint8_t *next = keoDecodeOne(p, end, &acc);
        if (next == nullptr)
            return 0;
        o->out[o->i++] = int32_t(acc);
        o->base = _mm_set1_epi32(int32_t(acc));
        return unsigned(next - p);
    }
    const __m128i order = _mm_loadu_si128(
        reinterpret_cast<const __m128i *>(t.shuffles[step.shuffle & ~kWide].data()));
    const __m128i lanes = _mm_shuffle_epi8(bytes, order);
    o->base = (step.shuffle & kWide) != 0 ? decodeWide(lanes, o->out + o->i, o->base)
                                          : decodeNarrow(lanes, o->out + o->i, o->base);
    o->i += step.count;
    return step.bytes;
}

} // namespace

bool keoShuffleSupported() {
    static const bool supported = [] {
        __builtin_cpu_init(); // in case a static constructor decodes before the runtime's own ran
        return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    }();
    return supported;
}

// The continuation bits of 64 bytes are taken at once, and the windows within them follow each
// other from those bits alone: the next window's table entry does not wait for a load of its
// bytes. The last bytes go window by window.
KEO_SHUFFLE_TARGET bool keoBulkShuffle(KeoCursor *c, const uint8_t *end, int32_t *out,
                                       size_t nsamp) {
    constexpr unsigned kBlock = 64, kLastWindow = kBlock - 16;
    const Tables &t = tables();
    const uint8_t *p = c->p;
    Output o{out, c->i, _mm_set1_epi32(int32_t(c->acc))};
    bool ok = true;
    while (ok && nsamp - o.i >= kKeoWindowSamples && size_t(end - p) >= kBlock) {
        const uint64_t cont = continuationBits64(p);
        unsigned at = 0, taken;
        do {
            taken = decodeWindow(t, p + at, end, cont >> at, &o);
            at += taken;
        } while (taken != 0 && at <= kLastWindow && nsamp - o.i >= kKeoWindowSamples);
        p += at;
        ok = taken != 0;
    }
    while (ok && nsamp - o.i >= kKeoWindowSamples && size_t(end - p) >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const unsigned taken = decodeWindow(t, p, end, unsigned(_mm_movemask_epi8(bytes)), &o);
        p += taken;
        ok = taken != 0;
    }
    *c = {p, o.i, uint32_t(_mm_cvtsi128_si32(o.base))};
    return ok;
}

#else

bool keoShuffleSupported() {
    return false;
}

bool keoBulkShuffle(KeoCursor *c, const uint8_t *end, int32_t *out, size_t nsamp) {
    return keoBulkWords(c, end, out, nsamp);
}

#endif
