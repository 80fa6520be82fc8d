#include "server/synthetic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr size_t kWaveLen = 8192;      // power of two: the index wraps with a mask
constexpr int64_t kBlockLen = 1 << 16; // at most one transient per block
constexpr size_t kTransientLen = 4096;
constexpr int kTransientScaleBits = 12;

uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

} // namespace

uint64_t halodHashText(const char *text) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (; *text; ++text)
        h = (h ^ uint8_t(*text)) * 0x100000001b3ull;
    return h;
}

HalodSynthetic::HalodSynthetic(uint64_t seed)
    : seed_(mix(seed)), wave_(kWaveLen), transient_(kTransientLen) {
    // Whole numbers of cycles per table so that the table repeats seamlessly: a long swell, a
    // microseism-like wave and a short wiggle.
    const double twoPi = 2.0 * std::numbers::pi;
    int k1 = 2 + int(seed_ % 4), k2 = 12 + int((seed_ >> 8) % 8),
        k3 = 150 + int((seed_ >> 16) % 40);
    double p1 = double((seed_ >> 24) % 628) / 100.0, p2 = double((seed_ >> 34) % 628) / 100.0;
    for (size_t i = 0; i < kWaveLen; ++i) {
        double x = double(i) / double(kWaveLen);
        wave_[i] = int32_t(std::lround(400.0 * std::sin(twoPi * k1 * x + p1) +
                                       1500.0 * std::sin(twoPi * k2 * x + p2) +
                                       100.0 * std::sin(twoPi * k3 * x)));
    }
    for (size_t i = 0; i < kTransientLen; ++i) {
        double env = std::exp(-double(i) / 600.0) * (1.0 - std::exp(-double(i) / 20.0));
        transient_[i] = int32_t(
            std::lround((1 << kTransientScaleBits) * env * std::sin(twoPi * double(i) / 25.0)));
    }
}

void HalodSynthetic::fill(int64_t first, size_t n, int32_t *out) const {
    for (size_t k = 0; k < n; ++k) {
        uint64_t i = uint64_t(first) + k;
        // One multiply scatters the index well enough for noise; the top bits are the best mixed.
        uint64_t h = (seed_ ^ i) * 0xd6e8feb86659fd93ull;
        int32_t noise = int32_t((h >> 59) & 31) + int32_t((h >> 51) & 31) - 31;
        out[k] = wave_[i & (kWaveLen - 1)] + noise;
    }
    addTransients(first, n, out);
}

void HalodSynthetic::addTransients(int64_t first, size_t n, int32_t *out) const {
    int64_t last = first + int64_t(n) - 1;
    for (int64_t block = first / kBlockLen; block <= last / kBlockLen; ++block) {
        uint64_t h = mix((seed_ + 0x51ed270b) ^ uint64_t(block));
        if (h % 3 != 0)
            continue;
        int64_t start = block * kBlockLen + int64_t((h >> 8) % uint64_t(kBlockLen - kTransientLen));
        int32_t amp = 3 + int32_t((h >> 32) % 60); // peak amplitude amp << 12: up to ~250000
        int64_t from = std::max(start, first);
        int64_t to = std::min(start + int64_t(kTransientLen) - 1, last);
        for (int64_t i = from; i <= to; ++i)
            out[i - first] += amp * transient_[size_t(i - start)];
    }
}
