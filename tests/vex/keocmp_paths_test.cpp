// The keocmp decoder's bulk paths held against a plain byte loop written from the format: random
// streams at every mix of value widths, cut at every byte, and values wider than 32 bits at every
// place of the decoder's windows. Inputs and outputs are exactly as long as stated, so that the
// sanitizers see any access past them.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "vex/keocmp.h"
#include "vex/keocmp_p.h"

namespace {

struct Decoded {
    bool ok;
    int error; // errno when !ok
    std::vector<int32_t> samples;
};

// The format, one byte at a time: the reference the fast paths must match.
Decoded reference(const std::vector<uint8_t> &in, size_t nsamp) {
    Decoded r{true, 0, {}};
    size_t pos = 0;
    uint32_t sample = 0;
    while (r.samples.size() < nsamp) {
        uint64_t mag = 0;
        bool neg = false, more = true;
        for (unsigned k = 0; more; ++k) {
            if (pos == in.size())
                return {false, EBADMSG, r.samples};
            const uint8_t b = in[pos++];
            more = (b & 0x80) != 0;
            if (k == 0) {
                neg = (b & 1) != 0;
                mag = (b >> 1) & 0x3f;
            } else {
                mag |= uint64_t(b & 0x7f) << (6 + 7 * (k - 1));
            }
            if (k == 4 && (more || mag > UINT32_MAX))
                return {false, EOVERFLOW, r.samples};
        }
        sample += neg ? 0u - uint32_t(mag) : uint32_t(mag);
        r.samples.push_back(int32_t(sample));
    }
    return r;
}

const KeoPath kPaths[] = {KeoPath::Best, KeoPath::Words, KeoPath::Shuffle};

const char *pathName(KeoPath path) {
    switch (path) {
    case KeoPath::Best:
        return "best";
    case KeoPath::Words:
        return "words";
    case KeoPath::Shuffle:
        return "shuffle";
    }
    return "?";
}

// Decodes nsamp samples of in[0, len) through every path and compares each with the reference:
// the result, errno, and the samples decoded before a failure.
void expectSameAsReference(const std::vector<uint8_t> &stream, size_t len, size_t nsamp,
                           const std::string &what) {
    const std::vector<uint8_t> in(stream.begin(), stream.begin() + long(len));
    const Decoded want = reference(in, nsamp);
    for (KeoPath path : kPaths) {
        std::vector<int32_t> out(nsamp);
        errno = 0;
        const bool ok = keoDecodeVia(path, in.data(), in.size(), out.data(), nsamp);
        const int error = errno;
        ASSERT_EQ(ok, want.ok) << what << ", " << pathName(path) << ", len " << len << ", nsamp "
                               << nsamp;
        if (!ok) {
            ASSERT_EQ(error, want.error) << what << ", " << pathName(path) << ", len " << len;
        }
        out.resize(want.samples.size());
        ASSERT_EQ(out, want.samples)
            << what << ", " << pathName(path) << ", len " << len << ", nsamp " << nsamp;
    }
}

// One valid value of len bytes with random bits: any magnitude the length can hold, non-minimal
// forms (high bytes of zero) and minus zero included.
void appendValue(std::vector<uint8_t> *out, unsigned len, std::mt19937 &rng) {
    std::uniform_int_distribution<unsigned> byte(0, 255);
    for (unsigned k = 0; k < len; ++k) {
        unsigned b = byte(rng) & 0x7f;
        if (k == 4)
            b &= 0x1f;
        if (k + 1 < len)
            b |= 0x80;
        out->push_back(uint8_t(b));
    }
}

// A stream of n values whose widths are drawn from the widths whose bit is set in mix (bit 0:
// one byte ... bit 4: five bytes). A quiet stream has a one-byte value in seven places of eight,
// as a quiet seismogram has, and a width of the mix in the others.
std::vector<uint8_t> randomStream(unsigned mix, size_t n, std::mt19937 &rng, bool quiet = false) {
    std::vector<unsigned> widths;
    for (unsigned w = 1; w <= 5; ++w)
        if (mix >> (w - 1) & 1)
            widths.push_back(w);
    std::uniform_int_distribution<size_t> pick(0, widths.size() - 1);
    std::uniform_int_distribution<int> eighth(0, 7);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < n; ++i)
        appendValue(&bytes, quiet && eighth(rng) != 0 ? 1 : widths[pick(rng)], rng);
    return bytes;
}

TEST(KeocmpPaths, LongRandomStreamsAtEveryMixOfWidths) {
    std::mt19937 rng(14);
    for (bool quiet : {false, true}) {
        for (unsigned mix = 1; mix < 32; ++mix) {
            const size_t n = 5000;
            const std::vector<uint8_t> bytes = randomStream(mix, n, rng, quiet);
            const std::string what = "mix " + std::to_string(mix) + (quiet ? ", quiet" : "");
            for (size_t nsamp : {n, n - 1, n - 17, n / 2})
                expectSameAsReference(bytes, bytes.size(), nsamp, what);
            if (HasFatalFailure())
                return;
        }
    }
}

// Streams short enough to cut at every byte, long enough that the cut falls in the bulk paths'
// blocks, in their last windows and in the exact loop.
TEST(KeocmpPaths, EveryTruncationAndBufferEnd) {
    std::mt19937 rng(140);
    for (bool quiet : {false, true}) {
        for (unsigned mix = 1; mix < 32; ++mix) {
            const size_t n = quiet ? 200 : 90;
            const std::vector<uint8_t> bytes = randomStream(mix, n, rng, quiet);
            const std::string what = "mix " + std::to_string(mix) + (quiet ? ", quiet" : "");
            for (size_t len = 0; len <= bytes.size(); ++len)
                for (size_t nsamp : {n + 1, n, n - 1, n - 16, n / 2})
                    expectSameAsReference(bytes, len, nsamp, what);
            for (size_t nsamp = 0; nsamp <= n; ++nsamp)
                expectSameAsReference(bytes, bytes.size(), nsamp, what);
            if (HasFatalFailure())
                return;
        }
    }
}

// Runs of one-byte values, which the bulk paths take many at a time, of every length and
// starting at every place of a window, broken by a longer value.
TEST(KeocmpPaths, QuietRunsBrokenAtEveryPlace) {
    std::mt19937 rng(1401);
    for (size_t shift = 0; shift < 40; ++shift) {
        for (size_t run = 0; run <= 48; ++run) {
            for (unsigned width = 2; width <= 5; ++width) {
                std::vector<uint8_t> bytes;
                for (size_t k = 0; k < shift; ++k)
                    appendValue(&bytes, 1 + k % 2, rng);
                for (size_t k = 0; k < run; ++k)
                    appendValue(&bytes, 1, rng);
                appendValue(&bytes, width, rng);
                const std::vector<uint8_t> tail = randomStream(3, 40, rng);
                bytes.insert(bytes.end(), tail.begin(), tail.end());
                const size_t n = reference(bytes, SIZE_MAX).samples.size();
                expectSameAsReference(bytes, bytes.size(), n,
                                      "shift " + std::to_string(shift) + ", run " +
                                          std::to_string(run) + ", width " + std::to_string(width));
            }
            if (HasFatalFailure())
                return;
        }
    }
}

// A value too wide (or the widest that fits) after a lead-in of every length up to beyond two of
// the shuffle path's 64-byte blocks, so that it sits at every place of a window and a block, with
// valid values after it so that the bulk paths are still running when they meet it.
TEST(KeocmpPaths, WideValuesAtEveryPlaceOfAWindow) {
    const std::vector<std::vector<uint8_t>> values = {
        {0x81, 0x80, 0x80, 0x80, 0x80, 0x01}, // asks for a sixth byte
        {0xfe, 0xff, 0xff, 0xff, 0x20},       // magnitude bit 32
        {0x80, 0x80, 0x80, 0x80, 0x40},       // magnitude bit 33
        {0xfe, 0xff, 0xff, 0xff, 0x7f},       // 34 bits
        std::vector<uint8_t>(20, 0xff),       // no end within a window
        {0xfe, 0xff, 0xff, 0xff, 0x1f},       // the widest magnitude that fits
        {0x81, 0x80, 0x80, 0x80, 0x00},       // five bytes, non-minimal
    };
    std::mt19937 rng(1400);
    for (unsigned leadMix : {1u, 3u, 15u}) {
        for (size_t lead = 0; lead <= 140; ++lead) {
            // lead bytes of values from leadMix, the last value cut to fit exactly
            std::vector<uint8_t> head = randomStream(leadMix, lead, rng);
            head.resize(lead);
            if (!head.empty())
                head.back() &= 0x7f;
            const size_t leadValues = reference(head, SIZE_MAX).samples.size();
            for (size_t v = 0; v < values.size(); ++v) {
                std::vector<uint8_t> bytes = head;
                bytes.insert(bytes.end(), values[v].begin(), values[v].end());
                const std::vector<uint8_t> tail = randomStream(leadMix, 60, rng);
                bytes.insert(bytes.end(), tail.begin(), tail.end());
                const std::string what = "value " + std::to_string(v) + " after " +
                                         std::to_string(lead) + " bytes, mix " +
                                         std::to_string(leadMix);
                expectSameAsReference(bytes, bytes.size(), leadValues + 1 + 60, what);
                expectSameAsReference(bytes, bytes.size(), leadValues + 1, what);
            }
            if (HasFatalFailure())
                return;
        }
    }
}

} // namespace
