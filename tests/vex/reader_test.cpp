#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support.h"
#include "support/golden.h"

using namespace vextest;

namespace {

std::vector<int32_t> samplesOf(const VEX_GENERIC_TS *pkt) {
    std::vector<int32_t> out(pkt->nsamp);
    std::memcpy(out.data(), pkt->data, size_t(pkt->nsamp) * 4);
    return out;
}

class ReaderOnPair : public testing::Test {
protected:
    LogCapture log{7};
    SocketPair pair;
    VexConnectionPtr vc = adoptConnection(pair, log.log());
    VexReadStatus status = VEX_READ_STOPPED;

    VEX_GENERIC_TS *read() { return vexReadGenericTS(vc.get(), &status); }
    void serve(const PacketSpec &spec) {
        pair.writeAll(frameBytes(VEX_TYPE_GENERIC_TS, packetPayload(spec)));
    }
    PacketSpec goodPacket(int32_t first) {
        return keocmpPacket(streamName("GOOD", "BHZ", "00"), 1, 1, 50.0, 1.0,
                            {first, first + 1, first + 2});
    }
};

TEST_F(ReaderOnPair, GoldenPacketsDecodeToTheirSamples) {
    for (const char *file : {"packet_be.hex", "packet_le.hex", "packet_keocmp.hex"}) {
        pair.writeAll(golden::readHex(std::string(QUAVER_GOLDEN_DIR "/") + file));
        VEX_GENERIC_TS *pkt = read();
        ASSERT_NE(pkt, nullptr) << file;
        EXPECT_EQ(status, VEX_READ_PACKET);
        EXPECT_STREQ(pkt->name.sta, "COLA");
        EXPECT_STREQ(pkt->name.chn, "LHZ");
        EXPECT_STREQ(pkt->name.loc, "00");
        EXPECT_EQ(pkt->srate.factor, 1);
        EXPECT_EQ(pkt->srate.multiplier, 1);
        EXPECT_EQ(pkt->tofs.seconds, 1267253400.0);
        EXPECT_EQ(pkt->tols.seconds, 1267253404.0);
        EXPECT_EQ(pkt->nsamp, 5u);
        EXPECT_EQ(pkt->nbytes, 20u);
        EXPECT_EQ(pkt->desc.comp, 1);
        EXPECT_EQ(pkt->desc.type, 3);
        EXPECT_EQ(pkt->desc.order, 0);
        EXPECT_EQ(samplesOf(pkt), (std::vector<int32_t>{10, 9, 73, -5, 100000})) << file;
    }
}

TEST_F(ReaderOnPair, AlertRequestCompleteEndsTheRead) {
    pair.writeAll(alertFrame(WEFT_ALERT_DONE));
    EXPECT_EQ(read(), nullptr);
    EXPECT_EQ(status, VEX_READ_DONE);
    EXPECT_FALSE(vc->weft) << "the WEFT connection is gone";
    auto lines = log.matching("vexReadGenericTS: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(": request complete"), std::string::npos);
}

TEST_F(ReaderOnPair, HeartbeatsAndUnknownFramesAreSkipped) {
    pair.writeAll(frameBytes(WEFT_TYPE_HEARTBEAT, {}));
    pair.writeAll(frameBytes(4711, {1, 2, 3}));
    serve(goodPacket(5));
    VEX_GENERIC_TS *pkt = read();
    ASSERT_NE(pkt, nullptr);
    EXPECT_EQ(samplesOf(pkt), (std::vector<int32_t>{5, 6, 7}));
    EXPECT_EQ(log.matching(": heartbeat").size(), 1u);
    EXPECT_EQ(log.matching(": frame type 4711 ignored").size(), 1u);
}

TEST_F(ReaderOnPair, CompressedShortSamplesAreSkippedAndReadingGoesOn) {
    PacketSpec shorts;
    shorts.comp = VEX_COMPRESS_KEOCMP;
    shorts.type = VEX_DATA_INT16;
    shorts.nsamp = 2;
    shorts.data = {0x02, 0x02};
    serve(shorts);
    serve(goodPacket(1));
    EXPECT_EQ(read(), nullptr);
    EXPECT_EQ(status, VEX_READ_AGAIN);
    EXPECT_TRUE(log.matching("packet refused").empty()) << "unsupported is not malformed";
    VEX_GENERIC_TS *pkt = read();
    ASSERT_NE(pkt, nullptr);
    EXPECT_EQ(samplesOf(pkt), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(ReaderOnPair, MalformedPacketsAreRefusedWithOneLineEach) {
    struct Bad {
        const char *why;
        PacketSpec spec;
        size_t cut; // bytes removed from the payload's end
    };
    std::vector<Bad> bads;
    PacketSpec s;
    s.nsamp = 2;
    s.data = {0, 0, 0, 1, 0, 0, 0, 2};
    s.nbytes = 9;
    bads.push_back({"nbytes reaches beyond the frame payload", s, 0});
    s.nbytes = 0xffffffff;
    bads.push_back({"nbytes reaches beyond the frame payload", s, 0});
    s.nbytes.reset();
    s.nsamp = 3;
    bads.push_back({"nsamp exceeds the data bytes", s, 0});
    s.nsamp = 0x40000002; // nsamp * 4 wraps to 8 in 32 bits
    bads.push_back({"nsamp exceeds the data bytes", s, 0});
    bads.push_back({"header truncated", s, 8 + 10});
    PacketSpec k = keocmpPacket(streamName("K", "BHZ", "00"), 1, 1, 0, 1, {1, 2, 300});
    k.data.pop_back(); // the last value loses its continuation byte
    bads.push_back({"keocmp data ends before nsamp=3 samples", k, 0});
    k.nsamp = 100000;
    bads.push_back({"nsamp exceeds the keocmp data bytes", k, 0});
    PacketSpec native;
    native.comp = 2;
    native.type = 13;
    native.nsamp = 1;
    native.data.assign(59, 0);
    bads.push_back({"native header longer than the data bytes", native, 0});

    for (const Bad &bad : bads) {
        log.clear();
        std::vector<uint8_t> payload = packetPayload(bad.spec);
        payload.resize(payload.size() - bad.cut);
        pair.writeAll(frameBytes(VEX_TYPE_GENERIC_TS, payload));
        serve(goodPacket(42));
        EXPECT_EQ(read(), nullptr) << bad.why;
        EXPECT_EQ(status, VEX_READ_AGAIN);
        auto lines = log.matching("packet refused");
        ASSERT_EQ(lines.size(), 1u) << bad.why;
        EXPECT_EQ(lines[0].rfind("vexReadGenericTS: " + std::string(vc->weft->ident) +
                                     ": packet refused: " + bad.why,
                                 0),
                  0u)
            << lines[0];
        VEX_GENERIC_TS *pkt = read();
        ASSERT_NE(pkt, nullptr) << "the packet after " << bad.why;
        EXPECT_EQ(samplesOf(pkt), (std::vector<int32_t>{42, 43, 44}));
    }
}

TEST_F(ReaderOnPair, WithoutDecompressionTheRawPacketIsHandedOut) {
    vc->decompress = 0;
    PacketSpec spec = goodPacket(7);
    serve(spec);
    VEX_GENERIC_TS *pkt = read();
    ASSERT_EQ(pkt, &vc->raw);
    EXPECT_EQ(pkt->desc.comp, VEX_COMPRESS_KEOCMP);
    ASSERT_EQ(pkt->nbytes, spec.data.size());
    EXPECT_EQ(std::memcmp(pkt->data, spec.data.data(), spec.data.size()), 0);
}

TEST_F(ReaderOnPair, LostConnectionWithoutServerGivesAgain) {
    pair.closeServer();
    EXPECT_EQ(read(), nullptr);
    EXPECT_EQ(status, VEX_READ_AGAIN);
    EXPECT_EQ(log.matching("vexReadGenericTS:ReadNextFrame").size(), 1u);
    EXPECT_FALSE(vc->weft);
}

TEST(Reader, NullArguments) {
    errno = 0;
    EXPECT_EQ(vexReadGenericTS(nullptr, nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
    VexReadStatus status = VEX_READ_PACKET;
    EXPECT_EQ(vexReadGenericTS(nullptr, &status), nullptr);
    EXPECT_EQ(status, VEX_READ_AGAIN);
}

struct ResumeCase {
    const char *what;
    uint32_t policy;
    double end;
    double tofs, tols;
    double wantBeg;
    uint32_t wantStatus;
};

TEST(ResumePoint, Table) {
    const ResumeCase cases[] = {
        {"first packet of a window is not the end of it", 2, 110, 100, 104, 105, VEX_ENTRY_ACKED},
        {"last sample exactly at the end", 2, 110, 105, 110, 111, VEX_ENTRY_DONE},
        {"next sample exactly at the end is still due", 2, 110, 105, 109, 110, VEX_ENTRY_ACKED},
        {"end between samples", 2, 109.5, 105, 109, 110, VEX_ENTRY_DONE},
        {"forever is never done", 2, VEX_TIME_FOREVER, 100, 1e9, 1e9 + 1, VEX_ENTRY_ACKED},
        {"newest is never done", 2, VEX_TIME_NEWEST, 100, 1e9, 1e9 + 1, VEX_ENTRY_ACKED},
        {"minimal delay resumes at the newest data", 3, 110, 100, 104, VEX_TIME_NEWEST,
         VEX_ENTRY_ACKED},
        {"minimal delay, window complete", 3, 110, 105, 110, VEX_TIME_NEWEST, VEX_ENTRY_DONE},
    };
    for (const ResumeCase &c : cases) {
        VexRequestPtr req(vexAllocSimpleDataRequest(100, c.end, "X.Y+STA.BHZ.00+STA.BHZ.00"));
        req->policy = c.policy;
        for (VEX_TWIND_REQ &e : req->twind)
            e.status = VEX_ENTRY_ACKED;
        VEX_GENERIC_TS pkt;
        pkt.name = streamName("STA", "BHZ", "00");
        pkt.srate = {1, 1};
        pkt.tofs.seconds = c.tofs;
        pkt.tols.seconds = c.tols;
        vexUpdateRequestEntry(req.get(), &pkt);
        EXPECT_EQ(req->twind[1].beg, c.wantBeg) << c.what;
        EXPECT_EQ(req->twind[1].status, c.wantStatus) << c.what;
        EXPECT_EQ(req->twind[0].beg, 100) << "other streams stay: " << c.what;
        EXPECT_EQ(req->twind[2].beg, 100) << "only the first match moves: " << c.what;
    }
}

TEST(ResumePoint, ZeroRateResumesAtTheLastSample) {
    VexRequestPtr req(vexAllocSimpleDataRequest(100, 200, "STA.BHZ.00"));
    VEX_GENERIC_TS pkt;
    pkt.name = streamName("STA", "BHZ", "00");
    pkt.srate = {0, 0};
    pkt.tols.seconds = 150;
    vexUpdateRequestEntry(req.get(), &pkt);
    EXPECT_EQ(req->twind[0].beg, 150);
}

} // namespace
