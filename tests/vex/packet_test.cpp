/*
 * Checks the C functions that turn received packets into samples, using byte streams written out
 * by hand or produced by the encoder. The keocmp codec is tested alone first, then the sample
 * interval and width helpers, then whole packets: decompression, size and time faults, and
 * unpacking from a frame payload. Decompression either returns the packet it was given, changed in
 * place or untouched, or fills a second record, so tests compare the returned pointer before the
 * contents. Failures are told apart by errno, which is set to zero before a call whose errno is
 * checked. The reordering expectations hold on a little-endian host.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <random>

#include "support.h"

using namespace vextest;

namespace {

// The vector comes back with nsamp elements even when decoding fails, so its size says nothing
// about how many samples were decoded; look at *ok first.
std::vector<int32_t> decode(const std::vector<uint8_t> &bytes, size_t nsamp, bool *ok) {
    std::vector<int32_t> out(nsamp);
    *ok = vexKeoDecode(bytes.data(), bytes.size(), out.data(), nsamp);
    return out;
}

TEST(Keocmp, DecodesTheDocumentedExamples) {
    bool ok = false;
    // 0x14 has sign bit 0 and magnitude 10. 0x03 has sign bit 1 and magnitude 1, so 10 becomes 9.
    // 0x80 has its high bit set, so 0x01 continues the value above the six magnitude bits of the
    // first byte: 1 << 6 is 64, and 9 + 64 is 73.
    EXPECT_EQ(decode({0x14, 0x03, 0x80, 0x01}, 3, &ok), (std::vector<int32_t>{10, 9, 73}));
    EXPECT_TRUE(ok);
    // Minus zero: the sign bit is set on a magnitude of 0, which is valid and leaves the sum
    // alone.
    EXPECT_EQ(decode({0x01}, 1, &ok), (std::vector<int32_t>{0}));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(vexKeoDecode(nullptr, 0, nullptr, 0)) << "nsamp 0 reads nothing";
}

TEST(Keocmp, RefusesTruncatedStreamsAndValuesBeyond32Bits) {
    struct Case {
        const char *what;
        std::vector<uint8_t> value; // the value under test, as the stream's last
        size_t nsamp;               // values in the stream besides the quiet lead-in
        int error;                  // 0: decodes, to `last`
        int32_t last;
    };
    // The first byte gives six one bits, the next three give 21 and 0x1f gives the last five: 2^32
    // - 1. Added to a sum that wraps at 32 bits, it acts as -1.
    const std::vector<uint8_t> widest = {0xfe, 0xff, 0xff, 0xff, 0x1f};
    // Running out of bytes is EBADMSG, a value too wide is EOVERFLOW. The fifth byte starts at
    // magnitude bit 27, so 0x1f reaches bit 31 and still fits, while 0x20 sets bit 32 and 0x40 bit
    // 33.
    const Case cases[] = {
        {"fewer values than nsamp", {0x14, 0x03}, 3, EBADMSG, 0},
        {"stream ends inside a value", {0x14, 0x81}, 2, EBADMSG, 0},
        {"stream ends before the fifth byte", {0x81, 0x80, 0x80, 0x80}, 1, EBADMSG, 0},
        {"a sixth byte", {0x81, 0x80, 0x80, 0x80, 0x80, 0x01}, 1, EOVERFLOW, 0},
        {"magnitude bit 32", {0xfe, 0xff, 0xff, 0xff, 0x20}, 1, EOVERFLOW, 0},
        {"magnitude bit 33", {0x80, 0x80, 0x80, 0x80, 0x40}, 1, EOVERFLOW, 0},
        {"magnitude of 34 bits", {0xfe, 0xff, 0xff, 0xff, 0x7f}, 1, EOVERFLOW, 0},
        {"the widest magnitude fits", widest, 1, 0, -1},
    };
    // Each value alone, and amid one-byte values so that it is met inside a block of sixteen
    // (a cut stream can only end with the value).
    for (size_t lead : {0u, 20u}) {
        for (const Case &c : cases) {
            // Zero bytes after a cut value would supply what it lacks and hide the EBADMSG, so
            // only the other cases get a tail.
            size_t trail = c.error == EBADMSG ? 0 : 16;
            std::vector<uint8_t> bytes(lead, 0x02); // +1 each
            bytes.insert(bytes.end(), c.value.begin(), c.value.end());
            bytes.resize(bytes.size() + trail, 0x00); // +0 each
            errno = 0;
            bool ok = false;
            // For the widest magnitude with a lead of 20 this asks for 20 + 1 + 16 = 37 samples
            // from 41 bytes. The tail adds nothing to the sum, so the last sample is 20 - 1 = 19.
            std::vector<int32_t> out = decode(bytes, lead + c.nsamp + trail, &ok);
            EXPECT_EQ(ok, c.error == 0) << c.what << ", lead " << lead;
            if (c.error != 0)
                EXPECT_EQ(errno, c.error) << c.what << ", lead " << lead;
            else
                EXPECT_EQ(out.back(), int32_t(lead) + c.last) << c.what;
        }
    }
}

TEST(Keocmp, RoundTripsExtremesAndNoise) {
    // Steps between INT32_MAX and INT32_MIN don't fit in an int32_t, so they come back right only
    // if the sum wraps modulo 2^32.
    std::vector<int32_t> samples = {0,  INT32_MAX, INT32_MIN, -1,   1,    INT32_MIN, INT32_MAX, 63,
                                    64, -63,       -64,       8191, 8192, -8192,     0};
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 3000);
    for (int i = 0; i < 5000; ++i)
        samples.push_back(int32_t(noise(rng)));
    // Five bytes is the longest a value can be, so this holds the worst case; the encoder's return
    // value then cuts the buffer to the bytes written.
    std::vector<uint8_t> bytes(samples.size() * 5);
    bytes.resize(vexKeoEncode(samples.data(), samples.size(), bytes.data()));
    bool ok = false;
    EXPECT_EQ(decode(bytes, samples.size(), &ok), samples);
    EXPECT_TRUE(ok);
}

// Quiet runs (one-byte values, taken sixteen at a time) broken by long values at every offset,
// with lengths around the block size: every sample must come back, and every cut stream fail.
TEST(Keocmp, QuietRunsWithLongValuesAtEveryOffset) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32_t> small(-63, 63);
    for (size_t n : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 100u, 257u}) {
        // When n is a multiple of 3, as 15 and 33 are, the last round has spike == n and no sample
        // gets the jump.
        for (size_t spike = 0; spike <= n; spike += 3) {
            std::vector<int32_t> samples;
            int32_t v = 1000;
            for (size_t i = 0; i < n; ++i) {
                // Steps up to 63 fit the six magnitude bits of a single byte; 100000 needs 17 bits
                // and so three bytes.
                v += i == spike ? 100000 : small(rng);
                samples.push_back(v);
            }
            samples[0] = 5; // a small first value keeps the first block quiet
            std::vector<uint8_t> bytes(n * 5);
            bytes.resize(vexKeoEncode(samples.data(), n, bytes.data()));
            bool ok = false;
            ASSERT_EQ(decode(bytes, n, &ok), samples) << n << " " << spike;
            ASSERT_TRUE(ok);
            // The last byte is the one that ends the last value, so without it only n - 1 values
            // are complete, whatever their widths.
            std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 1);
            decode(cut, n, &ok);
            ASSERT_FALSE(ok) << "cut stream " << n << " " << spike;
            // Fewer samples than the stream holds: the first ones, nothing read past them.
            std::vector<int32_t> first = decode(bytes, n / 2, &ok);
            ASSERT_TRUE(ok);
            ASSERT_TRUE(std::equal(first.begin(), first.end(), samples.begin()));
        }
    }
}

struct IntervalCase {
    int16_t factor, multiplier;
    double interval;
};

TEST(SampleInterval, Table) {
    // The signs of both fields count: {1, -10} and {-10, 1} each give 10, while {-10, -2} gives 5.
    // No row yields a negative interval.
    const IntervalCase cases[] = {{20, 1, 0.05}, {1, -10, 10}, {-10, 1, 10}, {100, 2, 0.02},
                                  {-10, -2, 5},  {0, 5, 0},    {1, 1, 1}};
    for (const IntervalCase &c : cases)
        EXPECT_DOUBLE_EQ(vexSampleInterval({c.factor, c.multiplier}), c.interval)
            << c.factor << "," << c.multiplier;
    // A zero multiplier is not reported as an error but gives a result that isn't finite, and a
    // zero factor in the table gives 0. Callers that divide by the interval have to allow for
    // both.
    EXPECT_TRUE(std::isinf(vexSampleInterval({5, 0})));
    EXPECT_TRUE(std::isnan(vexSampleInterval({0, 0})));
}

// The one table of sample widths the decoder, the trace store and quaver-cli read.
TEST(SampleWidth, FixedWidthTypesOnly) {
    EXPECT_EQ(vexSampleWidth(VEX_DATA_INT8), 1u);
    EXPECT_EQ(vexSampleWidth(VEX_DATA_INT16), 2u);
    EXPECT_EQ(vexSampleWidth(VEX_DATA_INT32), 4u);
    EXPECT_EQ(vexSampleWidth(VEX_DATA_INT64), 8u);
    // Zero means that the type has no fixed width, so test for it before dividing by the result.
    for (int type : {0, 5, 6, 7, 10, 11, 12, 18, 255})
        EXPECT_EQ(vexSampleWidth(uint8_t(type)), 0u) << type;
}

// A raw packet as the reader makes it: header fields plus data pointing at caller bytes.
VEX_GENERIC_TS rawPacket(uint8_t comp, uint8_t type, uint8_t order, uint32_t nsamp,
                         std::vector<uint8_t> &data) {
    // The packet borrows data's bytes and takes nbytes from its present size, so the vector must
    // outlive the packet and not be resized after the call.
    VEX_GENERIC_TS pkt;
    pkt.name = streamName("STA", "BHZ", "00");
    pkt.srate = {20, 1};
    pkt.tofs.seconds = 100.0;
    // Three samples at 20 per second end at 100.1. Without the test for zero, nsamp - 1 would wrap
    // to 4294967295.
    pkt.tols.seconds = 100.0 + 0.05 * (nsamp ? nsamp - 1 : 0);
    pkt.nsamp = nsamp;
    pkt.desc = {comp, type, order, 0};
    pkt.nbytes = uint32_t(data.size());
    pkt.data = data.data();
    return pkt;
}

TEST(Decompress, ReordersUncompressedSamplesInPlace) {
    std::vector<uint8_t> data = {0x00, 0x00, 0x01, 0x02};
    VEX_GENERIC_TS raw = rawPacket(1, 3, 1, 1, data), decoded;
    VEX_GENERIC_TS *out = vexDecompressGenericTS(&raw, &decoded);
    // Getting &raw back means that the caller's own bytes were swapped and decoded was not used.
    // The big-endian bytes 00 00 01 02 are 0x0102, or 258.
    ASSERT_EQ(out, &raw);
    EXPECT_EQ(out->desc.order, 0);
    int32_t sample;
    std::memcpy(&sample, out->data, 4);
    EXPECT_EQ(sample, 258);

    std::vector<uint8_t> shorts = {0x01, 0x02, 0xff, 0xfe};
    raw = rawPacket(1, 2, 1, 2, shorts);
    ASSERT_EQ(vexDecompressGenericTS(&raw, &decoded), &raw);
    // Swapping goes by sample width: two bytes at a time here, eight for the type 4 packet below.
    EXPECT_EQ(shorts, (std::vector<uint8_t>{0x02, 0x01, 0xfe, 0xff}));

    std::vector<uint8_t> longs = {1, 2, 3, 4, 5, 6, 7, 8};
    raw = rawPacket(1, 4, 1, 1, longs);
    ASSERT_EQ(vexDecompressGenericTS(&raw, &decoded), &raw);
    EXPECT_EQ(longs, (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
}

TEST(Decompress, UncompressedTypesWithoutReordering) {
    std::vector<uint8_t> data = {1, 2, 3, 4};
    VEX_GENERIC_TS decoded;
    for (uint8_t type : {1, 5, 6}) {
        VEX_GENERIC_TS raw = rawPacket(1, type, 1, 4, data);
        ASSERT_EQ(vexDecompressGenericTS(&raw, &decoded), &raw);
        EXPECT_EQ(raw.desc.order, 0) << int(type);
    }
    VEX_GENERIC_TS native = rawPacket(1, 11, 1, 1, data);
    ASSERT_EQ(vexDecompressGenericTS(&native, &decoded), &native);
    EXPECT_EQ(native.desc.order, 1) << "native packets pass as they are";
    // All the calls above share this vector, so one check at the end shows that none of them moved
    // a byte, even where order was changed to 0.
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3, 4}));

    VEX_GENERIC_TS refused = rawPacket(1, 7, 1, 1, data);
    errno = 0;
    EXPECT_EQ(vexDecompressGenericTS(&refused, &decoded), nullptr);
    // EINVAL comes from the need to reorder, not from the type alone: the same packet passes once
    // its order is 0.
    EXPECT_EQ(errno, EINVAL);
    refused.desc.order = 0;
    EXPECT_EQ(vexDecompressGenericTS(&refused, &decoded), &refused) << "host order: unchanged";
    EXPECT_EQ(vexDecompressGenericTS(nullptr, &decoded), nullptr);
}

TEST(Decompress, KeocmpInt32IntoTheDecodedRecord) {
    std::vector<uint8_t> data = {0x14, 0x03, 0x80, 0x01};
    // The order of 5 has no bearing on a keocmp byte stream; the decoded record still reports 0,
    // as its samples are in host order.
    VEX_GENERIC_TS raw = rawPacket(2, 3, 5, 3, data), decoded;
    raw.aux.word = 77;
    VEX_GENERIC_TS *out = vexDecompressGenericTS(&raw, &decoded);
    ASSERT_EQ(out, &decoded);
    EXPECT_EQ(out->nbytes, 12u);
    EXPECT_EQ(out->desc.comp, 1);
    EXPECT_EQ(out->desc.type, 3);
    EXPECT_EQ(out->desc.order, 0);
    EXPECT_EQ(out->aux.word, 77u);
    EXPECT_EQ(out->tols.seconds, raw.tols.seconds);
    EXPECT_TRUE(vexStreamMatch(&out->name, &raw.name));
    ASSERT_GE(out->capacity, 12u);
    int32_t samples[3];
    std::memcpy(samples, out->data, 12);
    EXPECT_EQ(samples[0], 10);
    EXPECT_EQ(samples[1], 9);
    EXPECT_EQ(samples[2], 73);

    // The buffer only grows: a smaller packet reuses it.
    const uint8_t *buffer = out->data;
    std::vector<uint8_t> one = {0x02};
    raw = rawPacket(2, 3, 0, 1, one);
    ASSERT_EQ(vexDecompressGenericTS(&raw, &decoded), &decoded);
    EXPECT_EQ(decoded.data, buffer);
    EXPECT_EQ(decoded.nbytes, 4u);
}

TEST(Decompress, UnsupportedCombinations) {
    std::vector<uint8_t> data = {0x02, 0x02};
    VEX_GENERIC_TS decoded;
    struct {
        uint8_t comp, type;
    } cases[] = {{2, 2}, {5, 3}, {0, 3}, {2, 1}, {2, 7}, {3, 11}};
    for (auto c : cases) {
        VEX_GENERIC_TS raw = rawPacket(c.comp, c.type, 0, 2, data);
        errno = 0;
        EXPECT_EQ(vexDecompressGenericTS(&raw, &decoded), nullptr) << int(c.comp) << int(c.type);
        // EOPNOTSUPP marks a pairing of comp and type that can't be decoded, as distinct from
        // EINVAL for samples that can't be reordered and EBADMSG for sizes, times or streams that
        // don't hold together.
        EXPECT_EQ(errno, EOPNOTSUPP) << int(c.comp) << "/" << int(c.type);
    }
}

TEST(Decompress, NativePacketsKeepTheirHeaderAndGetBigEndianSamples) {
    for (uint8_t type : {11, 12, 15}) {
        size_t header = type == 11 ? 60 : 64;
        // The filler is nonzero so that the comparison below shows the header was really copied in
        // front of the samples.
        std::vector<uint8_t> data(header, 0xa5);
        data[56] = 0x4c; // bits 2, 3 and 6 only: decodable type 12
        for (uint8_t b : {0x14, 0x03, 0x80, 0x01})
            data.push_back(b);
        VEX_GENERIC_TS raw = rawPacket(2, type, 1, 3, data), decoded;
        VEX_GENERIC_TS *out = vexDecompressGenericTS(&raw, &decoded);
        ASSERT_EQ(out, &decoded) << int(type);
        EXPECT_EQ(out->nbytes, header + 12);
        EXPECT_EQ(out->desc.comp, 1);
        EXPECT_EQ(out->desc.order, 1) << "order is kept";
        EXPECT_EQ(std::memcmp(out->data, data.data(), header), 0);
        // These are 10, 9 and 73 with the high byte first, unlike plain int32 packets, which
        // decode to host order.
        const uint8_t want[12] = {0, 0, 0, 10, 0, 0, 0, 9, 0, 0, 0, 73};
        EXPECT_EQ(std::memcmp(out->data + header, want, 12), 0);
    }
    std::vector<uint8_t> flagged(64, 0);
    // Bit 4 is clear in the 0x4c accepted above. Set here, it makes a type 12 packet undecodable
    // although its one data byte is a valid value.
    flagged[56] = 0x10;
    flagged.push_back(0x02);
    VEX_GENERIC_TS raw = rawPacket(2, 12, 0, 1, flagged), decoded;
    errno = 0;
    EXPECT_EQ(vexDecompressGenericTS(&raw, &decoded), nullptr);
    EXPECT_EQ(errno, EOPNOTSUPP);
}

TEST(Decompress, SizesThatDisagreeAreRefusedBeforeAnyAccess) {
    VEX_GENERIC_TS decoded;
    // The row with 0x40000001 samples needs 0x100000004 bytes, which cut to 32 bits is 4 and would
    // match nbytes, so the product must be formed in a wider type.
    struct Case {
        uint8_t comp, type;
        uint32_t nsamp;
        size_t nbytes;
    } cases[] = {
        {1, 3, 2, 7},          // 8 bytes of samples needed
        {1, 2, 3, 5},          // 6 needed
        {1, 4, 1, 7},          // 8 needed
        {1, 1, 5, 4},          // 5 needed
        {1, 3, 0x40000001, 4}, // nsamp * 4 overflows 32 bits
        {2, 3, 5, 4},          // more keocmp samples than bytes
        {2, 11, 1, 59},        // native header longer than the data
        {2, 12, 2, 65},        // one byte after the header can't hold two values
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> data(c.nbytes, 0x02);
        VEX_GENERIC_TS raw = rawPacket(c.comp, c.type, 1, c.nsamp, data);
        EXPECT_NE(vexGenericTSFault(&raw), nullptr) << int(c.type) << " " << c.nsamp;
        errno = 0;
        EXPECT_EQ(vexDecompressGenericTS(&raw, &decoded), nullptr);
        EXPECT_EQ(errno, EBADMSG);
    }
    // Two bytes for two samples pass the size check, but 0x83 announces another byte that isn't
    // there. A packet without a fault can therefore still fail to decode.
    std::vector<uint8_t> truncated = {0x14, 0x83};
    VEX_GENERIC_TS raw = rawPacket(2, 3, 0, 2, truncated);
    EXPECT_EQ(vexGenericTSFault(&raw), nullptr);
    errno = 0;
    EXPECT_EQ(vexDecompressGenericTS(&raw, &decoded), nullptr);
    EXPECT_EQ(errno, EBADMSG);
}

TEST(PacketTimes, NonFiniteAndAbsurdTimesAreFaults) {
    // Every ordered comparison with NaN is false, so a check that only looks for times below or
    // above the limits would let it through.
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    struct Case {
        double t;
        bool usable;
    } cases[] = {
        {1267253400.0, true},
        {0.0, true},
        {-1.0, true},
        {-2208988800.0, true},
        {16725225599.999, true},
        {nan, false},
        {inf, false},
        {-inf, false},
        {1e300, false},
        {-1e300, false},
        {-2208988800.001, false}, // before 1900
        {16725225600.0, false},   // 2500-01-01
    };
    std::vector<uint8_t> data = {0, 0, 0, 7};
    VEX_GENERIC_TS decoded;
    for (const Case &c : cases) {
        for (bool first : {true, false}) {
            VEX_GENERIC_TS raw = rawPacket(1, 3, 0, 1, data);
            // Only one of the two times is replaced, so the other can't cause the fault. Rows such
            // as 0.0 put the last sample before the first and are still usable: the check looks at
            // each time alone, not at their order.
            raw.tofs.seconds = 1267253400.0;
            raw.tols.seconds = 1267253400.0;
            (first ? raw.tofs : raw.tols).seconds = c.t;
            const char *why = vexGenericTSFault(&raw);
            EXPECT_EQ(why == nullptr, c.usable) << c.t << (first ? " tofs" : " tols");
            if (c.usable)
                continue;
            EXPECT_NE(std::string(why).find(first ? "first sample" : "last sample"),
                      std::string::npos)
                << why;
            errno = 0;
            EXPECT_EQ(vexDecompressGenericTS(&raw, &decoded), nullptr);
            EXPECT_EQ(errno, EBADMSG);
        }
    }
}

TEST(Unpack, RefusesHeadersAndDataBeyondThePayload) {
    PacketSpec spec;
    spec.nsamp = 1;
    spec.data = {0, 0, 0, 5};
    std::vector<uint8_t> payload = packetPayload(spec);
    VEX_GENERIC_TS pkt;
    EXPECT_EQ(vexUnpackGenericTS(payload.data(), payload.size(), &pkt), nullptr);
    // The samples are not copied: pkt points just past the 64-byte header, so the payload must
    // live as long as the packet is used.
    EXPECT_EQ(pkt.data, payload.data() + 64);
    EXPECT_EQ(vexUnpackGenericTS(payload.data(), payload.size() - 1, &pkt),
              std::string("nbytes reaches beyond the frame payload"));
    // The earlier success left a pointer in pkt, so this shows that a refusal clears it.
    EXPECT_EQ(pkt.data, nullptr);
    EXPECT_EQ(vexUnpackGenericTS(payload.data(), 63, &pkt), std::string("header truncated"));
}

TEST(Unpack, ReadsEveryHeaderField) {
    PacketSpec spec;
    spec.name = streamName("ABCDEFG", "LHZ", "10");
    spec.factor = -10;
    spec.multiplier = 3;
    // Quarters are exact in binary, so the times can be compared with plain equality.
    spec.tofs = 1267253400.25;
    spec.tols = 1267253404.75;
    spec.nsamp = 2;
    spec.comp = 2;
    spec.type = 3;
    spec.order = 1;
    // Three bytes for two samples keep nbytes and nsamp different, so a mix-up of the two fields
    // would show.
    spec.data = {0x02, 0x02, 0x09};
    std::vector<uint8_t> payload = packetPayload(spec);
    payload[36] = 0xaa; // aux bytes
    payload[51] = 0x2a; // aux word
    VEX_GENERIC_TS pkt;
    ASSERT_EQ(vexUnpackGenericTS(payload.data(), payload.size(), &pkt), nullptr);
    EXPECT_STREQ(pkt.name.sta, "ABCDEFG");
    EXPECT_STREQ(pkt.name.loc, "10");
    EXPECT_EQ(pkt.srate.factor, -10);
    EXPECT_EQ(pkt.srate.multiplier, 3);
    EXPECT_EQ(pkt.tofs.seconds, 1267253400.25);
    EXPECT_EQ(pkt.tols.seconds, 1267253404.75);
    EXPECT_EQ(pkt.aux.bytes[0], 0xaa);
    EXPECT_EQ(pkt.aux.word, 0x2au);
    EXPECT_EQ(pkt.nsamp, 2u);
    EXPECT_EQ(pkt.nbytes, 3u);
    EXPECT_EQ(pkt.desc.comp, 2);
    EXPECT_EQ(pkt.desc.order, 1);
    // Data that lies in the payload goes with a capacity of 0, whereas a decoded record has at
    // least its nbytes.
    EXPECT_EQ(pkt.capacity, 0u);
}

} // namespace
