// The client's decoder and the trace store must agree on what a decoded packet looks like:
// the golden frames go through the real unpack and decode steps before they reach a trace.
#include "display/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/golden.h"
#include "transport/weft.h"
#include "vex/packet.h"

namespace {

class TraceGolden : public ::testing::TestWithParam<const char *> {};

TEST_P(TraceGolden, DecodedPacketFillsASegment) {
    std::vector<uint8_t> frame = golden::readHex(std::string(QUAVER_GOLDEN_DIR "/") + GetParam());
    ASSERT_GT(frame.size(), WEFT_PREAMBLE_LEN + WEFT_SIGPREAMBLE_LEN);
    size_t payloadLen = frame.size() - WEFT_PREAMBLE_LEN - WEFT_SIGPREAMBLE_LEN;
    VEX_GENERIC_TS raw, decoded;
    ASSERT_EQ(vexUnpackGenericTS(frame.data() + WEFT_PREAMBLE_LEN, payloadLen, &raw), nullptr);
    VEX_GENERIC_TS *packet = vexDecompressGenericTS(&raw, &decoded);
    ASSERT_NE(packet, nullptr);

    CTrace trace("COLA", "LHZ", "00", 1.0);
    ASSERT_TRUE(trace.AddSegment(packet));
    ASSERT_EQ(trace.m_segments.size(), 1u);
    const CTraceSegment &segment = *trace.m_segments[0];
    EXPECT_STREQ(segment.m_station, "COLA");
    EXPECT_STREQ(segment.m_channel, "LHZ");
    EXPECT_STREQ(segment.m_location, "00");
    EXPECT_EQ(segment.m_begin, 1267253400.0);
    EXPECT_EQ(segment.m_end, 1267253404.0);
    std::vector<int32_t> samples(segment.m_samples, segment.m_samples + segment.m_count);
    EXPECT_EQ(samples, (std::vector<int32_t>{10, 9, 73, -5, 100000}));
}

INSTANTIATE_TEST_SUITE_P(Frames, TraceGolden,
                         ::testing::Values("packet_le.hex", "packet_be.hex", "packet_keocmp.hex"));

} // namespace
