/*
 * Tests that a CTrace turns decoded packets and raw sample arrays into segments of 32-bit samples
 * held in the trace's arena. Small helpers build packets with known values, AddSegment or
 * AddSamples loads them, and the tests read them back through m_segments. Bad packets, an arena
 * held to a limit and a clear followed by a reload check that a failure leaves earlier segments as
 * they were and that sample memory is used again.
 */
#include "display/trace.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "vex/packet.h"

namespace {

// A decoded packet whose data lives in the fixture's own byte vector.
struct TestPacket {
    // ts.data points into the buffer of bytes, so the struct must outlive each use of ts, and a
    // copy of it would still point at the buffer of the original.
    VEX_GENERIC_TS ts;
    std::vector<uint8_t> bytes;

    // width is the byte size of one sample and must agree with type. The end time is one second
    // per sample after begin, whatever the rate of the trace: three samples from 100.0 end at
    // 103.0.
    TestPacket(uint8_t type, const void *samples, size_t count, size_t width,
               double begin = 100.0) {
        std::strcpy(ts.name.sta, "ABC");
        std::strcpy(ts.name.chn, "BHZ");
        std::strcpy(ts.name.loc, "00");
        ts.tofs.seconds = begin;
        ts.tols.seconds = begin + double(count);
        ts.nsamp = uint32_t(count);
        ts.desc.comp = 1;
        ts.desc.type = type;
        ts.desc.order = 0;
        bytes.resize(count * width);
        // An empty vector may give a null data(), which memcpy must not be given even for zero
        // bytes.
        if (!bytes.empty())
            std::memcpy(bytes.data(), samples, bytes.size());
        ts.nbytes = uint32_t(bytes.size());
        ts.data = bytes.empty() ? nullptr : bytes.data();
    }
};

TestPacket Packet16(const std::vector<int16_t> &samples, double begin = 100.0) {
    return TestPacket(2, samples.data(), samples.size(), 2, begin);
}

TestPacket Packet32(const std::vector<int32_t> &samples, double begin = 100.0) {
    return TestPacket(3, samples.data(), samples.size(), 4, begin);
}

std::vector<int32_t> Samples(const CTraceSegment &segment) {
    return std::vector<int32_t>(segment.m_samples, segment.m_samples + segment.m_count);
}

TEST(Trace, ConstructorCopiesIdentityAndSetsDefaultWindow) {
    CTrace trace("ABC", "BHZ", "00", 40.0);
    EXPECT_EQ(trace.m_station, "ABC");
    EXPECT_EQ(trace.m_channel, "BHZ");
    EXPECT_EQ(trace.m_location, "00");
    EXPECT_EQ(trace.m_sampleRate, 40.0);
    EXPECT_EQ(trace.m_ampMin, -3000);
    EXPECT_EQ(trace.m_ampMax, 3000);
    EXPECT_EQ(trace.m_baseMin, -3000);
    EXPECT_EQ(trace.m_baseMax, 3000);
    EXPECT_TRUE(trace.m_segments.empty());
}

TEST(Trace, SixteenBitSamplesAreSignExtended) {
    // The last value is a placeholder: sample 4 occupies bytes 8 and 9, which are overwritten
    // below in the buffer ts.data already points at.
    TestPacket packet = Packet16({0, 1, 32767, -32768, 0});
    // All bits set in the last sample: -1, not 65535.
    packet.bytes[8] = 0xFF;
    packet.bytes[9] = 0xFF;
    CTrace trace("ABC", "BHZ", "00", 40.0);
    ASSERT_TRUE(trace.AddSegment(&packet.ts));
    ASSERT_EQ(trace.m_segments.size(), 1u);
    EXPECT_EQ(Samples(*trace.m_segments[0]), (std::vector<int32_t>{0, 1, 32767, -32768, -1}));
}

TEST(Trace, ThirtyTwoBitSamplesAreCopied) {
    std::vector<int32_t> values{INT32_MIN, -5, 0, 258, INT32_MAX};
    TestPacket packet = Packet32(values, 1234.5);
    // The constructor set 1234.5 + 5 = 1239.5; a different end shows that m_end is taken from the
    // packet and not worked out from count and rate.
    packet.ts.tols.seconds = 1236.75;
    CTrace trace("ABC", "BHZ", "00", 40.0);
    ASSERT_TRUE(trace.AddSegment(&packet.ts));
    const CTraceSegment &segment = *trace.m_segments[0];
    EXPECT_EQ(Samples(segment), values);
    EXPECT_EQ(segment.m_begin, 1234.5);
    EXPECT_EQ(segment.m_end, 1236.75);
    EXPECT_STREQ(segment.m_station, "ABC");
    EXPECT_STREQ(segment.m_channel, "BHZ");
    EXPECT_STREQ(segment.m_location, "00");
}

TEST(Trace, SegmentsKeepArrivalOrderWhateverTheirTimes) {
    CTrace trace("ABC", "BHZ", "00", 1.0);
    // Begin times run 200, 200, 50, 300, so sorting by time or joining segments with equal times
    // would show in the checks by index.
    TestPacket later = Packet32({1, 2}, 200.0);
    TestPacket same = Packet32({3}, 200.0);
    TestPacket earlier = Packet16({4, 5, 6}, 50.0);
    TestPacket empty = Packet32({}, 300.0);
    for (TestPacket *p : {&later, &same, &earlier, &empty})
        ASSERT_TRUE(trace.AddSegment(&p->ts));
    ASSERT_EQ(trace.m_segments.size(), 4u);
    EXPECT_EQ(trace.m_segments[0]->m_begin, 200.0);
    EXPECT_EQ(Samples(*trace.m_segments[1]), std::vector<int32_t>{3});
    EXPECT_EQ(Samples(*trace.m_segments[2]), (std::vector<int32_t>{4, 5, 6}));
    // An empty packet still becomes a segment: its times count for the data extent.
    EXPECT_EQ(trace.m_segments[3]->m_count, 0);
    EXPECT_EQ(trace.m_segments[3]->m_samples, nullptr);
    EXPECT_EQ(trace.m_segments[3]->m_end, 300.0);
    // Earlier segments are untouched by later ones sharing the store.
    EXPECT_EQ(Samples(*trace.m_segments[0]), (std::vector<int32_t>{1, 2}));

    trace.ClearSegments();
    EXPECT_TRUE(trace.m_segments.empty());
}

struct BadPacketCase {
    const char *name;
    // Changes one field of a packet that was valid, so a refusal can only come from that field.
    void (*spoil)(VEX_GENERIC_TS &);
};

// Each entry is applied to three 32-bit samples in 12 bytes. One byte fewer leaves 11, too few for
// the third sample. A count of 0x80000000 times 4 bytes is 2 to the 33rd, which wraps to 0 in 32
// bits, so a size check in that width would let it through.
const BadPacketCase kBadPackets[] = {
    {"EightBitType", [](VEX_GENERIC_TS &p) { p.desc.type = 1; }},
    {"SixtyFourBitType", [](VEX_GENERIC_TS &p) { p.desc.type = 4; }},
    {"StillCompressed", [](VEX_GENERIC_TS &p) { p.desc.comp = 2; }},
    {"ForeignByteOrder", [](VEX_GENERIC_TS &p) { p.desc.order = 1; }},
    {"FewerBytesThanSamples", [](VEX_GENERIC_TS &p) { p.nbytes -= 1; }},
    {"SampleCountBeyondData", [](VEX_GENERIC_TS &p) { p.nsamp = 0x80000000u; }},
    {"NoData", [](VEX_GENERIC_TS &p) { p.data = nullptr; }},
};

class TraceBadPacket : public ::testing::TestWithParam<BadPacketCase> {};

TEST_P(TraceBadPacket, IsRefusedWithoutKeepingASegment) {
    TestPacket good = Packet32({7, 8, 9});
    TestPacket bad = Packet32({1, 2, 3});
    GetParam().spoil(bad.ts);
    CTrace trace("ABC", "BHZ", "00", 1.0);
    ASSERT_TRUE(trace.AddSegment(&good.ts));
    EXPECT_FALSE(trace.AddSegment(&bad.ts));
    ASSERT_EQ(trace.m_segments.size(), 1u);
    EXPECT_EQ(Samples(*trace.m_segments[0]), (std::vector<int32_t>{7, 8, 9}));

    // Fill is called directly because AddSegment keeps no refused segment; here its count and
    // pointer can be seen to stay empty.
    CTraceSegment segment;
    EXPECT_FALSE(segment.Fill(&bad.ts, trace.Arena()));
    EXPECT_EQ(segment.m_count, 0);
    EXPECT_EQ(segment.m_samples, nullptr);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TraceBadPacket, ::testing::ValuesIn(kBadPackets),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Trace, FailedSampleAllocationKeepsNoSegment) {
    CTrace trace("ABC", "BHZ", "00", 1.0);
    trace.Arena().SetLimit(0);
    TestPacket packet = Packet16({1, 2, 3});
    EXPECT_FALSE(trace.AddSegment(&packet.ts));
    EXPECT_TRUE(trace.m_segments.empty());

    CTraceSegment segment;
    EXPECT_FALSE(segment.Fill(&packet.ts, trace.Arena()));
    EXPECT_EQ(segment.m_count, 0) << "a segment must not claim samples it does not hold";
    EXPECT_EQ(segment.m_samples, nullptr);

    // An empty packet needs no memory and still succeeds.
    TestPacket empty = Packet16({});
    EXPECT_TRUE(trace.AddSegment(&empty.ts));
}

TEST(Trace, AddSamplesCopiesIntoTheArenaWithTheTracesCodes) {
    CTrace trace("ABC", "BHZ", "00", 2.0);
    std::vector<int32_t> values = {5, -7, 1 << 30};
    ASSERT_TRUE(trace.AddSamples(10.0, 11.0, values.data(), values.size()));
    values[0] = 0; // the segment holds a copy
    ASSERT_EQ(trace.m_segments.size(), 1u);
    const CTraceSegment &segment = *trace.m_segments[0];
    EXPECT_EQ(std::vector<int32_t>(segment.m_samples, segment.m_samples + segment.m_count),
              (std::vector<int32_t>{5, -7, 1 << 30}));
    EXPECT_EQ(segment.m_begin, 10.0);
    EXPECT_EQ(segment.m_end, 11.0);
    EXPECT_STREQ(segment.m_station, "ABC");
    EXPECT_STREQ(segment.m_channel, "BHZ");
    EXPECT_STREQ(segment.m_location, "00");

    // Zero samples are refused here, while AddSegment accepts an empty packet.
    EXPECT_FALSE(trace.AddSamples(12.0, 12.0, values.data(), 0));
    trace.Arena().SetLimit(0);
    // The block mapped for the first three samples may still have room under a limit of 0, so the
    // request is made large: 8388608 samples are 32 MiB.
    std::vector<int32_t> many(size_t(8) << 20);
    EXPECT_FALSE(trace.AddSamples(12.0, 13.0, many.data(), many.size()));
    EXPECT_EQ(trace.m_segments.size(), 1u);
}

TEST(Trace, RunningOutOfRoomMidLoadKeepsEarlierSegmentsIntact) {
    CTrace trace("ABC", "BHZ", "00", 100.0);
    // One default block and no more: packets of 100000 samples fit a few times, then fail.
    trace.Arena().SetLimit(SampleArena::kDefaultBlockBytes);
    std::vector<int32_t> values(100000);
    int added = 0, refused = 0;
    for (int i = 0; i < 60; ++i) {
        // Each packet gets its own run of values, so samples overwritten by a later packet would
        // be noticed. The largest, 59 * 1000003 + 99999 = 59100176, fits in int32_t.
        for (size_t k = 0; k < values.size(); ++k)
            values[k] = int32_t(i * 1000003 + int(k));
        TestPacket packet = Packet32(values, 100.0 * i);
        if (trace.AddSegment(&packet.ts))
            ++added;
        else
            ++refused;
    }
    // Dividing by 4 bytes and then by 100000 samples gives the whole packets that fit in one
    // block; the remainder is too small for another.
    EXPECT_EQ(added, int(SampleArena::kDefaultBlockBytes / 4 / values.size()));
    EXPECT_EQ(refused, 60 - added);
    ASSERT_EQ(int(trace.m_segments.size()), added);
    for (int i = 0; i < added; ++i) {
        const CTraceSegment &segment = *trace.m_segments[size_t(i)];
        ASSERT_EQ(segment.m_count, 100000);
        EXPECT_EQ(segment.m_samples[0], i * 1000003);
        EXPECT_EQ(segment.m_samples[99999], i * 1000003 + 99999);
    }
}

TEST(Trace, ReloadReusesSampleMemory) {
    CTrace trace("ABC", "BHZ", "00", 100.0);
    std::vector<int32_t> values(30000);
    auto load = [&](int cycle) {
        trace.ClearSegments();
        for (int i = 0; i < 300; ++i) { // 9 M samples: more than one block
            values.assign(values.size(), cycle * 1000 + i);
            TestPacket packet = Packet32(values);
            ASSERT_TRUE(trace.AddSegment(&packet.ts));
        }
    };
    load(1);
    // Only the addresses are kept for comparison; load clears the segments before it fills them
    // again.
    const int32_t *first = trace.m_segments[0]->m_samples;
    const int32_t *last = trace.m_segments.back()->m_samples;
    size_t mapped = trace.Arena().MappedBytes();
    EXPECT_GT(trace.Arena().BlockCount(), 1u);

    load(2);
    EXPECT_EQ(trace.m_segments[0]->m_samples, first);
    EXPECT_EQ(trace.m_segments.back()->m_samples, last);
    EXPECT_EQ(trace.Arena().MappedBytes(), mapped);
    // Cycle 2 writes 2000 in the first packet and 2000 + 299 in the last, so the reused memory is
    // seen to hold new samples.
    EXPECT_EQ(trace.m_segments[0]->m_samples[0], 2000);
    EXPECT_EQ(trace.m_segments.back()->m_samples[29999], 2299);
}

} // namespace
