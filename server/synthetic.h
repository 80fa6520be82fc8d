#pragma once
// Deterministic samples for load tests: a few sinusoids, a small noise drawn from a hash of the
// sample index, and now and then a large decaying transient (a "quake"). The same seed and index
// always give the same sample, so any part of a stream can be generated on demand without storing
// it. Amplitudes stay near +-2000 apart from the transients, which keeps keocmp close to one byte
// per sample as with real broadband data.

#include <cstddef>
#include <cstdint>
#include <vector>

class HalodSynthetic {
public:
    /// Prepares the waveform tables of one stream; different seeds give different streams.
    explicit HalodSynthetic(uint64_t seed);

    /// Writes samples first .. first + n - 1 into out.
    void fill(int64_t first, size_t n, int32_t *out) const;

private:
    void addTransients(int64_t first, size_t n, int32_t *out) const;

    uint64_t seed_;
    std::vector<int32_t> wave_;      // one period of the sinusoids, kWaveLen samples
    std::vector<int32_t> transient_; // a decaying oscillation scaled to 1 << 12
};

/// A 64-bit hash of a text (FNV-1a), used to seed a stream from its name.
uint64_t halodHashText(const char *text);
