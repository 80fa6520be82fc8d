// The encoders halod writes with, checked against decoders written here from the wire rules.

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

#include "raw_client.h"
#include "server/keocmp_encode.h"
#include "server/packet_encode.h"
#include "server/stream_name.h"
#include "server/vex_records.h"

namespace {

// Encodes samples, rates, names and records with the server's functions and checks the bytes,
// either against literals or by decoding them again. roundTrip is the shared path for compressed
// data: halodKeoEncode writes into a buffer, and rawKeoDecode, the independent decoder, must
// return the same samples. The packet tests go one level up, where a HalodSampleFormat and the
// buffer size decide type, compression and how many samples fit. The record tests pin fields to
// byte offsets.
std::vector<int32_t> roundTrip(const std::vector<int32_t> &samples, size_t *bytes = nullptr) {
    // A value takes at most five bytes, so the encoder cannot run out of room and must consume
    // every sample.
    std::vector<uint8_t> buf(samples.size() * 5 + 1);
    size_t count = 0;
    size_t n = halodKeoEncode(samples.data(), samples.size(), buf.data(), buf.size(), &count);
    EXPECT_EQ(count, samples.size());
    if (bytes)
        *bytes = n;
    std::vector<int32_t> out;
    // An EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(rawKeoDecode(buf.data(), n, count, &out));
    return out;
}

} // namespace

// Each sample is stored as its difference from the one before, the first from zero: 10, -1, 64.
// The magnitude is shifted left by one with the sign in the lowest bit, then split into 7-bit
// groups, lowest first. So 10 becomes 0x14 and -1 becomes 0x03, while 64 becomes 128, which needs
// two bytes, 0x80 0x01.
TEST(Keocmp, DecoderExampleBytes) {
    std::vector<int32_t> s = {10, 9, 73};
    uint8_t buf[16];
    size_t count = 0;
    size_t n = halodKeoEncode(s.data(), s.size(), buf, sizeof buf, &count);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), (std::vector<uint8_t>{0x14, 0x03, 0x80, 0x01}));
}

TEST(Keocmp, ValueLengthsAtTheirBoundaries) {
    struct Case {
        int32_t value;
        size_t len;
    };
    // The sign bit leaves 6 magnitude bits in the first byte and 7 in each further one, so the
    // length grows at 2^6, 2^13, 2^20 and 2^27. Sign and magnitude are stored separately, which is
    // why 63 and -63 have the same length. INT32_MIN has the magnitude 2^31, which still fits in
    // five bytes.
    const Case cases[] = {
        {0, 1},       {63, 1},        {-63, 1},           {64, 2},        {-64, 2},
        {8191, 2},    {8192, 3},      {(1 << 20) - 1, 3}, {1 << 20, 4},   {(1 << 27) - 1, 4},
        {1 << 27, 5}, {INT32_MAX, 5}, {INT32_MIN, 5},     {-INT32_MAX, 5}};
    for (const Case &c : cases) {
        uint8_t buf[8] = {};
        size_t n = halodKeoPutValue(buf, c.value);
        EXPECT_EQ(n, c.len) << c.value;
        // The length computed without writing must agree with the bytes really written.
        EXPECT_EQ(halodKeoValueLen(c.value), c.len) << c.value;
        for (size_t i = 0; i + 1 < n; ++i)
            EXPECT_TRUE(buf[i] & 0x80) << "continuation flag, value " << c.value;
        EXPECT_FALSE(buf[n - 1] & 0x80) << c.value;
        std::vector<int32_t> out;
        ASSERT_TRUE(rawKeoDecode(buf, n, 1, &out));
        EXPECT_EQ(out[0], c.value);
    }
}

TEST(Keocmp, RoundTripOfExtremeDifferences) {
    // Steps between INT32_MIN and INT32_MAX wrap around in 32 bits.
    std::vector<int32_t> s = {INT32_MIN, INT32_MAX,     INT32_MIN,     0,
                              -1,        INT32_MAX,     INT32_MAX,     INT32_MIN,
                              1,         INT32_MIN + 1, INT32_MAX - 1, 0};
    // For example, INT32_MAX minus INT32_MIN wraps to -1, and adding -1 to INT32_MIN wraps back to
    // INT32_MAX, so the decoder has to wrap in the same way.
    EXPECT_EQ(roundTrip(s), s);
}

TEST(Keocmp, RoundTripOfRandomValues) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(12345);
    // A larger shift keeps more bits: 0 leaves just 0 and -1, 8 gives -256 to 255, and 31 gives
    // the full 32-bit range. Together they exercise short and long encodings.
    for (int shift : {0, 8, 20, 31}) {
        std::vector<int32_t> s(5000);
        for (int32_t &v : s)
            v = int32_t(rng()) >> (31 - shift);
        EXPECT_EQ(roundTrip(s), s) << "shift " << shift;
    }
}

TEST(Keocmp, StopsBeforeTheBufferEnds) {
    std::vector<int32_t> s(100);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (i % 2) ? 100000 : -100000; // three bytes per value
    // Capacities on and around multiples of three: 29 holds nine values, 30 and 31 hold ten. A
    // value that does not fit completely is left out, not cut.
    for (size_t cap : {0, 1, 2, 3, 4, 5, 6, 7, 29, 30, 31}) {
        // The eight extra bytes are a guard zone behind the capacity given to the encoder.
        std::vector<uint8_t> buf(cap + 8, 0xee);
        size_t count = 0;
        size_t n = halodKeoEncode(s.data(), s.size(), buf.data(), cap, &count);
        EXPECT_LE(n, cap);
        EXPECT_EQ(count, cap / 3) << "cap " << cap;
        EXPECT_EQ(buf[cap], 0xee) << "written past cap " << cap;
        std::vector<int32_t> out;
        ASSERT_TRUE(rawKeoDecode(buf.data(), n, count, &out));
        // What was decoded must be the leading part of the input, so a caller can continue from
        // sample number count.
        EXPECT_TRUE(std::equal(out.begin(), out.end(), s.begin()));
    }
}

// A rate is stored as two 16-bit integers, where a negative one divides: 1 and -10 stand for 1/10,
// -10 and 3 for 3/10.
TEST(Srate, FactorAndMultiplierGiveTheRate) {
    struct Case {
        double rate;
        int16_t factor, mult;
    };
    const Case cases[] = {{1, 1, 1},         {20, 20, 1},   {100, 100, 1},
                          {32767, 32767, 1}, {0.1, 1, -10}, {0.5, 1, -2},
                          {2.5, 5, 2},       {0.3, -10, 3}, {1.0 / 32767, 1, -32767}};
    for (const Case &c : cases) {
        HalodSrate s = halodSrateFromRate(c.rate);
        EXPECT_EQ(s.factor, c.factor) << c.rate;
        EXPECT_EQ(s.mult, c.mult) << c.rate;
    }
    for (double rate : {0.7, 1.5, 3.3333333333, 12.75, 99.9, 250.0, 0.0123}) {
        HalodSrate s = halodSrateFromRate(rate);
        // Dividing the tolerance by the rate makes it relative: one millionth of the interval,
        // whatever its length.
        EXPECT_NEAR(rawInterval(s.factor, s.mult), 1.0 / rate, 1e-6 / rate) << rate;
    }
    // These have no representation: zero, negative and non-finite rates, 32768, which exceeds a
    // 16-bit integer, and 1e-6, which is below 1/32767. The result is 0 and 0.
    for (double bad : {0.0, -1.0, 32768.0, 1e-6, double(NAN), double(INFINITY)}) {
        HalodSrate s = halodSrateFromRate(bad);
        EXPECT_EQ(s.factor, 0) << bad;
        EXPECT_EQ(s.mult, 0) << bad;
    }
}

// Patterns ignore case and trailing blanks but must cover the whole field, so "COL" does not match
// COLA. An empty location in a pattern is not a wildcard: it does not match "00".
TEST(StreamName, WildcardsBlanksAndCase) {
    struct Case {
        const char *sta, *cha, *loc;
        bool match;
    };
    // Concrete stream: COLA.LHZ.00; and below COLA.BHZ with a blank location.
    const Case cases[] = {
        {"COLA", "LHZ", "00", true}, {"*", "*", "*", true},          {"CO*", "L?Z", "0?", true},
        {"cola", "lhz", "00", true}, {"COLA   ", "LHZ", "00", true}, {"COL", "LHZ", "00", false},
        {"COLA", "LH", "00", false}, {"COLA", "LHZ", "  ", false},   {"COLA", "LHZ", "", false},
        {"?OLA", "*Z", "*", true},   {"C*A*", "LHZ", "00", true},    {"COLA", "BHZ", "00", false},
        {"*B", "LHZ", "00", false},
    };
    HalodName name = halodMakeName("COLA", "LHZ", "00");
    for (const Case &c : cases)
        EXPECT_EQ(halodNameMatches(halodMakeName(c.sta, c.cha, c.loc), name), c.match)
            << c.sta << "." << c.cha << "." << c.loc;

    HalodName blank = halodMakeName("COLA", "BHZ", "");
    // A missing location is stored as two blanks, so "" and "  " are the same name. The printed
    // form drops the blanks but keeps the dot before them.
    EXPECT_STREQ(blank.loc, "  ");
    EXPECT_TRUE(halodNameMatches(halodMakeName("COLA", "BHZ", "  "), blank));
    EXPECT_TRUE(halodNameMatches(halodMakeName("COLA", "BHZ", "*"), blank));
    EXPECT_FALSE(halodNameMatches(halodMakeName("COLA", "BHZ", "00"), blank));
    EXPECT_EQ(halodNameText(blank), "COLA.BHZ.");
}

TEST(PacketData, Int32InBothOrders) {
    const int32_t s[] = {10, 9, 73, -5, 100000};
    uint8_t native[64], swapped[64];
    HalodSampleFormat f;
    HalodPacketData d = halodEncodePacketData(s, 5, f, native, sizeof native);
    EXPECT_EQ(d.nsamp, 5u);
    EXPECT_EQ(d.nbytes, 20u);
    EXPECT_EQ(d.comp, HALOD_COMP_NONE);
    EXPECT_EQ(d.type, HALOD_DATA_INT32);
    EXPECT_EQ(d.order, 0);
    EXPECT_EQ(std::memcmp(native, s, 20), 0);

    f.swapped = true;
    d = halodEncodePacketData(s, 5, f, swapped, sizeof swapped);
    EXPECT_EQ(d.order, 1);
    // Mirrors the index within each 4-byte sample: byte 0 is compared with 3, byte 5 with 6.
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(swapped[i], native[(i / 4) * 4 + 3 - i % 4]) << i;
}

TEST(PacketData, CutByEncodedSize) {
    std::vector<int32_t> s(20000, 7);
    std::vector<uint8_t> buf(HALOD_MAX_PACKET_DATA);
    HalodSampleFormat f;
    HalodPacketData d = halodEncodePacketData(s.data(), s.size(), f, buf.data(), buf.size());
    // Uncompressed samples take four bytes each, so here the buffer size sets the limit, not the
    // 20000 samples offered.
    EXPECT_EQ(d.nsamp, HALOD_MAX_PACKET_DATA / 4);
    f.comp = HALOD_COMP_KEOCMP;
    d = halodEncodePacketData(s.data(), s.size(), f, buf.data(), buf.size());
    EXPECT_EQ(d.nsamp, 20000u); // one byte each
    EXPECT_EQ(d.nbytes, 20000u);
    // The sample limit applies even though the buffer has room for many more.
    f.maxSamples = 100;
    d = halodEncodePacketData(s.data(), s.size(), f, buf.data(), buf.size());
    EXPECT_EQ(d.nsamp, 100u);
}

TEST(PacketData, SixteenBitWhereEverySampleFits) {
    std::vector<int32_t> s = {1, -2, 32767, -32768, 5};
    uint8_t buf[64];
    HalodSampleFormat f;
    f.int16 = true;
    f.comp = HALOD_COMP_KEOCMP; // 16-bit packets stay uncompressed without compress16
    HalodPacketData d = halodEncodePacketData(s.data(), s.size(), f, buf, sizeof buf);
    EXPECT_EQ(d.type, HALOD_DATA_INT16);
    EXPECT_EQ(d.comp, HALOD_COMP_NONE);
    EXPECT_EQ(d.nsamp, 5u);
    EXPECT_EQ(d.nbytes, 10u);
    int16_t v;
    // Byte 6 is the start of the fourth 2-byte sample, the lowest value that 16 bits can hold.
    // memcpy avoids an unaligned read.
    std::memcpy(&v, buf + 6, 2);
    EXPECT_EQ(v, -32768);

    f.compress16 = true;
    d = halodEncodePacketData(s.data(), s.size(), f, buf, sizeof buf);
    EXPECT_EQ(d.type, HALOD_DATA_INT16);
    EXPECT_EQ(d.comp, HALOD_COMP_KEOCMP);

    s[2] = 32768; // one sample too large: the packet is 32-bit
    d = halodEncodePacketData(s.data(), s.size(), f, buf, sizeof buf);
    EXPECT_EQ(d.type, HALOD_DATA_INT32);
}

// Numbers in records are big-endian whatever the host: the factor 1 appears as 00 01 and the
// multiplier -10 as ff f6. Names take 7 + 3 + 2 bytes, so the first number starts at byte 12.
TEST(Records, FieldsAtTheirOffsets) {
    HalodCnf cnf;
    cnf.name = halodMakeName("COLA", "LHZ", "00");
    cnf.srate = {1, -10};
    // Three bytes, so that the terminating zero is copied too.
    std::memcpy(cnf.text, "IU", 3);
    uint8_t c[HALOD_CNF_LEN];
    ASSERT_EQ(halodPackCnf(c, cnf), HALOD_CNF_LEN);
    EXPECT_EQ(std::memcmp(c, "COLA\0\0\0LHZ00", 12), 0);
    EXPECT_EQ(c[12], 0x00);
    EXPECT_EQ(c[13], 0x01);
    EXPECT_EQ(c[14], 0xff);
    EXPECT_EQ(c[15], 0xf6);
    EXPECT_EQ(std::memcmp(c + 48, "IU\0\0\0\0\0", 7), 0);

    HalodSoh soh;
    soh.name = cnf.name;
    soh.tofs = 1.5;
    soh.tols = -2.0;
    soh.value1 = 3;
    uint8_t h[HALOD_SOH_LEN];
    ASSERT_EQ(halodPackSoh(h, soh), HALOD_SOH_LEN);
    EXPECT_EQ(h[12], 0x3f); // 1.5 = 3ff8 0000 0000 0000
    EXPECT_EQ(h[13], 0xf8);
    EXPECT_EQ(h[22], 0xc0); // -2.0 = c000 ...
    EXPECT_EQ(h[43], 3);

    HalodTwind in{halodMakeName("AB", "C", ""), 100.0, -4.0}, out;
    uint8_t t[HALOD_TWIND_LEN];
    ASSERT_EQ(halodPackTwind(t, in), HALOD_TWIND_LEN);
    ASSERT_TRUE(halodUnpackTwind(t, sizeof t, &out));
    EXPECT_TRUE(halodNameEqual(in.name, out.name));
    EXPECT_EQ(out.begin, 100.0);
    EXPECT_EQ(out.end, -4.0);
    // A buffer one byte short must be refused, not read past its end.
    EXPECT_FALSE(halodUnpackTwind(t, sizeof t - 1, &out));
}
