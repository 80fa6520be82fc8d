#include "display/sample_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "display/trace.h"

#if defined(__x86_64__) || defined(__i386__)
namespace {

// The compiler's own form of the instruction: it knows that the upper halves of every vector
// register are gone afterwards, so no value it keeps in a wide register lives across it, however
// wide the vectors this file is built for. Kept out of line so that it is only ever entered on a
// processor that has the instruction.
__attribute__((target("avx"), noinline)) void ZeroUpperHalves() {
    _mm256_zeroupper();
}

} // namespace
#endif

void ClearUpperVectorState() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        ZeroUpperHalves();
#endif
}

bool TraceInterval(const CTrace &trace, double *T) {
    // The negated comparison also rejects NaN. The interval needs its own test because a tiny rate
    // such as 1e-310 is finite while its reciprocal overflows to infinity.
    const double rate = trace.m_sampleRate;
    if (!(rate > 0.0) || !std::isfinite(rate))
        return false;
    const double interval = 1.0 / rate;
    if (!(interval > 0.0) || !std::isfinite(interval))
        return false;
    *T = interval;
    return true;
}

bool ViewUsable(double vb, double ve) {
    return std::isfinite(vb) && std::isfinite(ve) && vb <= ve;
}

SampleRange ViewRange(const CTraceSegment &seg, double T, double vb, double ve) {
    const double s = seg.m_begin;
    const int32_t k = seg.m_count;
    if (k <= 0 || seg.m_samples == nullptr)
        return {};
    // Either the window begins between the segment's start and one interval past its last sample,
    // or the segment starts inside the window. A window lying wholly after the last sample but
    // within that interval passes, and the searches below then give the empty range [k, k).
    const bool visible = (vb >= s && s + double(k) * T >= vb) || (vb < s && s <= ve);
    if (!visible)
        return {};
    SampleRange range;
    // The division only supplies a guess; the predicate on SampleTime decides, so rounding cannot
    // shift the bounds. With s = 100, T = 0.5, k = 100 and a window of 102.2 to 103, the guess 4
    // (time 102) moves to first = 5, and the guess 7 (time 103.5) stays as end, leaving samples 5
    // and 6.
    range.first = FirstIndexWhere(0, k, IndexGuess((vb - s) / T),
                                  [&](int32_t i) { return SampleTime(i, T, s) >= vb; });
    // Searching from range.first keeps end from falling below first, even when no sample lies in
    // the window.
    range.end = FirstIndexWhere(range.first, k, IndexGuess((ve - s) / T + 1.0),
                                [&](int32_t i) { return SampleTime(i, T, s) > ve; });
    return range;
}

void WidenRange(const int32_t *p, size_t n, int32_t &lo, int32_t &hi) {
    // Four vectors of four lanes keep the compares independent; the element-wise selects compile
    // to plain SSE2 compare-and-blend, no branch per sample.
    using V = int32_t __attribute__((vector_size(16)));
    size_t i = 0;
    if (n >= 16) {
        V l0 = {lo, lo, lo, lo};
        V l1 = l0, l2 = l0, l3 = l0;
        V h0 = {hi, hi, hi, hi};
        V h1 = h0, h2 = h0, h3 = h0;
        for (; i + 16 <= n; i += 16) {
            V a, b, c, d;
            // memcpy loads the vectors without requiring p to be 16-byte aligned.
            std::memcpy(&a, p + i, sizeof a);
            std::memcpy(&b, p + i + 4, sizeof b);
            std::memcpy(&c, p + i + 8, sizeof c);
            std::memcpy(&d, p + i + 12, sizeof d);
            l0 = a < l0 ? a : l0;
            l1 = b < l1 ? b : l1;
            l2 = c < l2 ? c : l2;
            l3 = d < l3 ? d : l3;
            h0 = a > h0 ? a : h0;
            h1 = b > h1 ? b : h1;
            h2 = c > h2 ? c : h2;
            h3 = d > h3 ? d : h3;
        }
        l0 = l1 < l0 ? l1 : l0;
        l2 = l3 < l2 ? l3 : l2;
        l0 = l2 < l0 ? l2 : l0;
        h0 = h1 > h0 ? h1 : h0;
        h2 = h3 > h2 ? h3 : h2;
        h0 = h2 > h0 ? h2 : h0;
        for (int lane = 0; lane < 4; ++lane) {
            lo = std::min(lo, int32_t(l0[lane]));
            hi = std::max(hi, int32_t(h0[lane]));
        }
    }
    // Takes what the vector loop left: for n = 35 that loop covers 32 samples and this one the
    // last 3.
    for (; i < n; ++i) {
        lo = std::min(lo, p[i]);
        hi = std::max(hi, p[i]);
    }
}

SampleProcessor::SampleProcessor(bool invert, int32_t filterIndex, double T)
    : m_invert(invert), m_filtering(filterIndex >= 0) {
    if (m_filtering)
        m_filter.Select(T, filterIndex);
}

int32_t SampleProcessor::Process(int32_t v) {
    if (m_invert)
        v = NegateSample(v);
    if (!m_filtering)
        return v;
    float f = float(v);
    if (!m_started) {
        m_filter.Start(&f);
        m_started = true;
    }
    m_filter.Sample(&f);
    return TruncateSample(f);
}

void SampleProcessor::Widen(const int32_t *p, int32_t n, int32_t &lo, int32_t &hi) {
    if (n <= 0)
        return;
    if (m_filtering) {
        WidenFiltered(p, n, lo, hi);
        return;
    }
    // Fresh extremes are needed because lo and hi already hold processed values and must not be
    // negated again. Raw extremes -3 and 8 become -8 and 3 when inverted.
    int32_t l = INT32_MAX;
    int32_t h = INT32_MIN;
    WidenRange(p, size_t(n), l, h);
    // Negation reverses the order, so the extremes of the negated samples are the negated
    // extremes.
    if (m_invert) {
        const int32_t negatedLow = NegateSample(h);
        h = NegateSample(l);
        l = negatedLow;
    }
    lo = std::min(lo, l);
    hi = std::max(hi, h);
}

void SampleProcessor::WidenFiltered(const int32_t *p, int32_t n, int32_t &lo, int32_t &hi) {
    int32_t i = 0;
    if (!m_started) {
        const int32_t v = Process(p[0]);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        i = 1;
    }
    // The filter runs over blocks of converted samples, its state in registers for a whole
    // block; the conversions and the extremes around it are loops of their own, without a
    // branch per sample, and the inversion test stays out of them.
    constexpr int32_t kBlock = 256;
    float block[kBlock];
    int32_t l = lo, h = hi;
    while (i < n) {
        const int32_t m = std::min(kBlock, n - i);
        if (m_invert) {
            for (int32_t j = 0; j < m; ++j)
                block[j] = float(NegateSample(p[i + j]));
        } else {
            for (int32_t j = 0; j < m; ++j)
                block[j] = float(p[i + j]);
        }
        m_filter.SampleBlock(block, m);
        for (int32_t j = 0; j < m; ++j) {
            const int32_t v = TruncateSample(block[j]);
            l = std::min(l, v);
            h = std::max(h, v);
        }
        i += m;
    }
    lo = l;
    hi = h;
}
