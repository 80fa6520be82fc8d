/*
 * Feeds bytes into one end of a socket pair, checks what vexReadGenericTS returns at the other,
 * and then tests the resume point that vexUpdateRequestEntry keeps. A read gives a packet, or null
 * with a status that says whether to call again or that the server is done; after a refused packet
 * the connection stays usable. Once a request is acknowledged, packets are held against it:
 * streams it doesn't name are refused, packets wholly before an entry's beg are dropped, and a
 * delivered packet moves beg forward, so that a reconnection asks for what is still due.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "support.h"
#include "support/golden.h"

using namespace vextest;

namespace {

// Expects a decoded packet: four-byte samples in host order, nsamp of them behind data. A byte
// pointer promises no alignment for int32_t, hence the memcpy.
std::vector<int32_t> samplesOf(const VEX_GENERIC_TS *pkt) {
    std::vector<int32_t> out(pkt->nsamp);
    std::memcpy(out.data(), pkt->data, size_t(pkt->nsamp) * 4);
    return out;
}

// Joins the connection under test to a socket pair on which the test writes as the server. Members
// are destroyed in reverse order, so log and pair must be declared before vc, which is built from
// both. Small writes wait in the socket buffer, so a test can serve packets first and read them
// afterwards in one thread.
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
    // Three encodings of the same five samples. The reader hides the difference, so each file
    // gives 20 bytes of uncompressed int32 in host order.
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
    // One call has to pass both frames and still return the packet behind them.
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
    // The packet is used up although it can't be decoded, so the next call finds the one after it.
    EXPECT_EQ(read(), nullptr);
    EXPECT_EQ(status, VEX_READ_AGAIN);
    EXPECT_TRUE(log.matching("packet refused").empty()) << "unsupported is not malformed";
    VEX_GENERIC_TS *pkt = read();
    ASSERT_NE(pkt, nullptr);
    EXPECT_EQ(samplesOf(pkt), (std::vector<int32_t>{1, 2, 3}));
}

TEST(Reader, MalformedPacketsAreRefusedWithALineAndReadingGoesOn) {
    struct Bad {
        const char *why;
        PacketSpec spec;
        size_t cut; // bytes removed from the payload's end
    };
    std::vector<Bad> bads;
    PacketSpec s;
    s.nsamp = 2;
    s.data = {0, 0, 0, 1, 0, 0, 0, 2};
    // One more than the 8 data bytes present. In the next case 0xffffffff added to the 64-byte
    // header would wrap to 63 in 32 bits and seem to fit, so the length check must not depend on
    // such a sum.
    s.nbytes = 9;
    bads.push_back({"nbytes reaches beyond the frame payload", s, 0});
    s.nbytes = 0xffffffff;
    bads.push_back({"nbytes reaches beyond the frame payload", s, 0});
    s.nbytes.reset();
    s.nsamp = 3;
    bads.push_back({"nsamp exceeds the data bytes", s, 0});
    s.nsamp = 0x40000002; // nsamp * 4 wraps to 8 in 32 bits
    bads.push_back({"nsamp exceeds the data bytes", s, 0});
    // The cut takes the 8 data bytes and 10 more, which leaves 54 of the 64 header bytes.
    bads.push_back({"header truncated", s, 8 + 10});
    // The differences are 1, 1 and 298, and 298 needs two bytes, which makes four in all. With one
    // removed there is still a byte per sample, so the size check passes and the decoder has to
    // find the damage.
    PacketSpec k = keocmpPacket(streamName("K", "BHZ", "00"), 1, 1, 0, 1, {1, 2, 300});
    k.data.pop_back(); // the last value loses its continuation byte
    bads.push_back({"keocmp data ends before the last sample", k, 0});
    k.nsamp = 100000;
    bads.push_back({"nsamp exceeds the keocmp data bytes", k, 0});
    PacketSpec wide = keocmpPacket(streamName("K", "BHZ", "00"), 1, 1, 0, 1, {1, 2});
    wide.data = {0x02, 0xfe, 0xff, 0xff, 0xff, 0x20}; // the second value has 33 bits
    bads.push_back({"keocmp value exceeds 32 bits", wide, 0});
    PacketSpec native;
    native.comp = 2;
    native.type = 13;
    native.nsamp = 1;
    native.data.assign(59, 0);
    bads.push_back({"native header longer than the data bytes", native, 0});
    PacketSpec when = keocmpPacket(streamName("T", "BHZ", "00"), 1, 1, 1267253400, 1, {1, 2});
    when.tofs = std::nan("");
    bads.push_back({"time of first sample not finite or outside 1900..2500", when, 0});
    when.tofs = 1267253400;
    when.tols = 1e300;
    bads.push_back({"time of last sample not finite or outside 1900..2500", when, 0});

    for (const Bad &bad : bads) {
        LogCapture log(7);
        SocketPair pair;
        VexConnectionPtr vc = adoptConnection(pair, log.log());
        std::vector<uint8_t> payload = packetPayload(bad.spec);
        payload.resize(payload.size() - bad.cut);
        pair.writeAll(frameBytes(VEX_TYPE_GENERIC_TS, payload));
        pair.writeAll(frameBytes(VEX_TYPE_GENERIC_TS,
                                 packetPayload(keocmpPacket(streamName("GOOD", "BHZ", "00"), 1, 1,
                                                            50.0, 1.0, {42, 43, 44}))));
        VexReadStatus status = VEX_READ_PACKET;
        EXPECT_EQ(vexReadGenericTS(vc.get(), &status), nullptr) << bad.why;
        EXPECT_EQ(status, VEX_READ_AGAIN);
        auto lines = log.matching("packet refused");
        ASSERT_EQ(lines.size(), 1u) << bad.why;
        // rfind at position 0 tests for a prefix. Reading weft->ident here also relies on the
        // connection having survived the refusal.
        EXPECT_EQ(lines[0].rfind("vexReadGenericTS: " + std::string(vc->weft->ident) +
                                     ": packet refused: " + bad.why,
                                 0),
                  0u)
            << lines[0];
        VEX_GENERIC_TS *pkt = vexReadGenericTS(vc.get(), &status);
        ASSERT_NE(pkt, nullptr) << "the packet after " << bad.why;
        EXPECT_EQ(samplesOf(pkt), (std::vector<int32_t>{42, 43, 44}));
    }
}

// The connection's acknowledged request, every entry due.
void acknowledge(VEX_CONNECTION *vc, double beg, double end, const char *spec) {
    VexRequestPtr req(vexAllocSimpleDataRequest(beg, end, spec));
    // Copied into the connection, because req frees the original on return. The statuses are then
    // set on the copy and take the place of a server's acknowledgement.
    vc->request = *req;
    for (VEX_TWIND_REQ &e : vc->request.twind)
        e.status = VEX_ENTRY_ACKED;
}

TEST_F(ReaderOnPair, StreamsTheRequestDoesNotNameAreRefusedWithAWarning) {
    LogCapture warnings(4);
    vc->lp = warnings.log();
    acknowledge(vc.get(), 1000, 2000, "COLA.LHZ.00+QVR.*.*");
    auto packet = [](const char *sta, const char *chn, const char *loc, int32_t first) {
        return keocmpPacket(streamName(sta, chn, loc), 1, 1, 1000, 1, {first, first + 1});
    };
    serve(packet("EVIL", "XXX", "99", 1));
    serve(packet("COLA", "LHZ", "00", 10));
    serve(packet("COLA", "LHZ", "10", 2)); // another location of a named station
    serve(packet("QVR", "BHZ", "", 20));   // named by the wildcard entry
    EXPECT_EQ(read(), nullptr);
    EXPECT_EQ(status, VEX_READ_AGAIN);
    VEX_GENERIC_TS *pkt = read();
    ASSERT_NE(pkt, nullptr);
    EXPECT_EQ(samplesOf(pkt), (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(read(), nullptr);
    EXPECT_EQ(status, VEX_READ_AGAIN);
    pkt = read();
    ASSERT_NE(pkt, nullptr);
    EXPECT_EQ(samplesOf(pkt), (std::vector<int32_t>{20, 21}));
    auto lines = warnings.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("packet refused: stream EVIL.XXX.99 was not requested"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("packet refused: stream COLA.LHZ.10 was not requested"),
              std::string::npos)
        << lines[1];
}

TEST_F(ReaderOnPair, AFloodOfRefusedPacketsIsLoggedOnceWithItsCount) {
    acknowledge(vc.get(), 1000, 2000, "COLA.LHZ.00");
    std::vector<uint8_t> evil = frameBytes(
        VEX_TYPE_GENERIC_TS,
        packetPayload(keocmpPacket(streamName("EVIL", "XXX", "99"), 1, 1, 1000, 1, {1, 2})));
    // An nsamp of 5 is more than the data holds. The stream STA.BHZ.00 isn't in the request
    // either, yet the log names the size fault, so sizes are checked before streams.
    PacketSpec damaged;
    damaged.nsamp = 5;
    std::vector<uint8_t> bad = frameBytes(VEX_TYPE_GENERIC_TS, packetPayload(damaged));
    // Taken now, because the final alert ends the connection and vc->weft is gone by the time the
    // lines are compared.
    const std::string prefix = "vexReadGenericTS: " + std::string(vc->weft->ident) + ": ";
    // Two kinds, interleaved: neither may cost a line per packet.
    std::thread server([&] {
        // One frame in four is damaged, so 750 are of one kind and 250 of the other. They come
        // from a thread of their own, since a thousand frames may overfill the socket buffer and
        // block a writer that nobody reads from.
        for (int i = 0; i < 1000; ++i)
            pair.writeAll(i % 4 == 3 ? bad : evil);
        pair.writeAll(alertFrame(WEFT_ALERT_DONE));
    });
    int again = 0;
    // The comma runs read() first and then looks at status. The limit of 2000 ends the loop if the
    // closing alert isn't reported.
    for (int i = 0; i < 2000 && (read(), status) == VEX_READ_AGAIN; ++i)
        ++again;
    server.join();
    EXPECT_EQ(status, VEX_READ_DONE);
    EXPECT_EQ(again, 1000);
    auto lines = log.matching("packet refused");
    // Two full lines and two counts: 750 - 1 = 749 and 250 - 1 = 249.
    ASSERT_EQ(lines.size(), 4u) << "each kind in full once, then its count";
    EXPECT_NE(lines[0].find("stream EVIL.XXX.99 was not requested"), std::string::npos);
    EXPECT_NE(lines[1].find("nsamp exceeds the data bytes (STA.BHZ.00, "), std::string::npos)
        << lines[1];
    // The counts come as the server ends the connection.
    EXPECT_EQ(lines[2], prefix + "packet refused: stream EVIL.XXX.99 was not requested (749 more)");
    EXPECT_EQ(lines[3], prefix + "packet refused: nsamp exceeds the data bytes (249 more)");
    auto all = log.lines();
    ASSERT_GE(all.size(), 5u);
    EXPECT_EQ(all[4], prefix + "request complete");
}

TEST_F(ReaderOnPair, PacketsBeforeTheResumePointAreReadPastNotHandedOut) {
    acknowledge(vc.get(), 1000, 2000, "STA.BHZ.00");
    auto packet = [](double tofs, std::vector<int32_t> samples) {
        return keocmpPacket(streamName("STA", "BHZ", "00"), 40, 1, tofs, 0.025, samples);
    };
    serve(packet(999.9, {1, 2, 3}));  // last sample at 999.95: before the window
    serve(packet(999.95, {4, 5, 6})); // reaches into it
    serve(packet(999.95, {4, 5, 6})); // the same again
    serve(packet(999.975, {5, 6}));   // nothing new either
    serve(packet(1000.0, {6}));       // nor here
    serve(packet(1000.025, {7, 8}));  // the next sample on
    // This call drops the first packet and returns the second, which ends at 1000.0 and is handed
    // out whole, including its samples from before the window.
    VEX_GENERIC_TS *pkt = read();
    ASSERT_NE(pkt, nullptr);
    EXPECT_EQ(samplesOf(pkt), (std::vector<int32_t>{4, 5, 6}));
    // Lies after the sample at 1000.0 and no later than the one due at 1000.025. The next three
    // packets end at 1000.0 and are dropped; the last one ends at 1000.05 and gets through.
    const double resume = vc->request.twind[0].beg;
    pkt = read();
    ASSERT_NE(pkt, nullptr);
    EXPECT_EQ(status, VEX_READ_PACKET);
    EXPECT_EQ(samplesOf(pkt), (std::vector<int32_t>{7, 8})) << "one call reads past the rest";
    EXPECT_GT(vc->request.twind[0].beg, resume);
    EXPECT_EQ(log.matching("packet before the resume point dropped: STA.BHZ.00").size(), 1u)
        << "the first in full, the repeats counted";
}

TEST_F(ReaderOnPair, OnlyPacketsBeforeTheResumePointGiveAgainAfterTheTimeOut) {
    acknowledge(vc.get(), 1000, 2000, "STA.BHZ.00");
    serve(keocmpPacket(streamName("STA", "BHZ", "00"), 1, 1, 1000, 1, {1, 2, 3}));
    ASSERT_NE(read(), nullptr);
    // The packet ended at 1002, so the copies sent below lie wholly before this point.
    const double resume = vc->request.twind[0].beg;
    // The time-out has to bound the whole call. Stale packets arrive about every 2 ms, so a
    // time-out restarted by each frame wouldn't run out and read() would go on as long as the
    // server does.
    vc->weft->attr.timeout = 300;
    std::atomic<bool> done{false};
    std::thread server([&] {
        auto stale = frameBytes(
            VEX_TYPE_GENERIC_TS,
            packetPayload(keocmpPacket(streamName("STA", "BHZ", "00"), 1, 1, 1000, 1, {1, 2, 3})));
        while (!done) {
            pair.writeAll(stale);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    auto started = std::chrono::steady_clock::now();
    VEX_GENERIC_TS *pkt = read();
    auto took = std::chrono::steady_clock::now() - started;
    done = true;
    server.join();
    EXPECT_EQ(pkt, nullptr);
    EXPECT_EQ(status, VEX_READ_AGAIN);
    // Bounded by the 300 ms time-out; a generous margin for a loaded machine.
    EXPECT_GE(took, std::chrono::milliseconds(300));
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_EQ(vc->request.twind[0].beg, resume) << "the resume point never moves back";
}

// A packet that can't be decoded delivers nothing: after a reconnection its samples are asked
// for again, so its times must not move the resume point.
TEST_F(ReaderOnPair, ARefusedPacketLeavesTheResumePointWhereItWas) {
    acknowledge(vc.get(), 1000, 2000, "STA.BHZ.00");
    const double resume = vc->request.twind[0].beg;
    const std::vector<int32_t> wide = {100000, -100000, 100000}; // three bytes per difference
    PacketSpec cut = keocmpPacket(streamName("STA", "BHZ", "00"), 1, 1, 1000, 1, wide);
    // The differences 100000, -200000 and 200000 take three bytes each, nine in all. Four bytes
    // satisfy the check of one byte per sample, so the refusal comes from the decoder, and beg may
    // be moved only after decoding has succeeded.
    cut.data.resize(4); // a byte per sample at least, but the data ends inside the second value
    serve(cut);
    EXPECT_EQ(read(), nullptr);
    EXPECT_EQ(status, VEX_READ_AGAIN);
    EXPECT_EQ(vc->request.twind[0].beg, resume);
    EXPECT_EQ(vc->request.twind[0].status, VEX_ENTRY_ACKED);
    serve(keocmpPacket(streamName("STA", "BHZ", "00"), 1, 1, 1000, 1, wide));
    VEX_GENERIC_TS *pkt = read();
    ASSERT_NE(pkt, nullptr) << "the good copy of the same samples is not taken for a repeat";
    EXPECT_EQ(samplesOf(pkt), wide);
    EXPECT_GT(vc->request.twind[0].beg, resume);
}

TEST_F(ReaderOnPair, WithoutDecompressionTheRawPacketIsHandedOut) {
    vc->decompress = 0;
    PacketSpec spec = goodPacket(7);
    serve(spec);
    VEX_GENERIC_TS *pkt = read();
    // The connection's own raw record comes back with its data still compressed, so samplesOf
    // can't be used on it.
    ASSERT_EQ(pkt, &vc->raw);
    EXPECT_EQ(pkt->desc.comp, VEX_COMPRESS_KEOCMP);
    ASSERT_EQ(pkt->nbytes, spec.data.size());
    EXPECT_EQ(std::memcmp(pkt->data, spec.data.data(), spec.data.size()), 0);
}

TEST_F(ReaderOnPair, LostConnectionWithoutServerGivesAgain) {
    pair.closeServer();
    EXPECT_EQ(read(), nullptr);
    // A lost connection isn't the end of the data: the caller is told to call again, and the old
    // WEFT connection has been let go.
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

// One update of an entry whose window starts at 100: the packet's first and last times go in, and
// the entry's new beg and status are compared.
struct ResumeCase {
    const char *what;
    uint32_t policy;
    double end;
    double tofs, tols;
    double wantBeg;
    uint32_t wantStatus;
};

TEST(ResumePoint, Table) {
    // beg moves to half an interval past the last sample, and the entry is done when that lies
    // beyond the end. With samples 1 s apart and the last at 109, beg becomes 109.5: an end of
    // 109.3 is passed, ends of 109.7 and 110 are not. Under policy 3 beg becomes VEX_TIME_NEWEST,
    // while completion is still judged by the last sample.
    const ResumeCase cases[] = {
        {"first packet of a window is not the end of it", 2, 110, 100, 104, 104.5, VEX_ENTRY_ACKED},
        {"last sample exactly at the end", 2, 110, 105, 110, 110.5, VEX_ENTRY_DONE},
        {"next sample exactly at the end is still due", 2, 110, 105, 109, 109.5, VEX_ENTRY_ACKED},
        {"end nearer the last sample than the next", 2, 109.3, 105, 109, 109.5, VEX_ENTRY_DONE},
        {"end nearer the next sample: asked for again", 2, 109.7, 105, 109, 109.5, VEX_ENTRY_ACKED},
        {"forever is never done", 2, VEX_TIME_FOREVER, 100, 1e9, 1e9 + 0.5, VEX_ENTRY_ACKED},
        {"newest is never done", 2, VEX_TIME_NEWEST, 100, 1e9, 1e9 + 0.5, VEX_ENTRY_ACKED},
        {"minimal delay resumes at the newest data", 3, 110, 100, 104, VEX_TIME_NEWEST,
         VEX_ENTRY_ACKED},
        {"minimal delay, window complete", 3, 110, 105, 110, VEX_TIME_NEWEST, VEX_ENTRY_DONE},
    };
    for (const ResumeCase &c : cases) {
        // The first entry names another stream and the other two are equal, so the middle one must
        // change and its repeat must stay.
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

// Sample k of a stream lies at t0 + k * interval, with whatever rounding that gives. A packet
// ending on sample k - 1 must leave a window ending on sample k open, and resume where a server
// that selects samples at or after the resume point sends sample k next; a packet ending on
// sample k closes the window.
TEST(ResumePoint, TheLastSampleOfAWindowStaysDueWhateverTheRounding) {
    // Intervals such as 1/3 s or 0.01 s have no exact binary form, so sample times are rounded.
    // Near 1267253400 doubles lie about 2.4e-7 s apart, far less than 0.0025 s, half the shortest
    // interval here, so a beg halfway between two samples tells them apart.
    const VEX_SRATE rates[] = {{40, 1}, {100, 1}, {20, 1},  {200, 1}, {50, 2},
                               {3, 1},  {1, -10}, {-10, 1}, {1, 1},   {4, 1}};
    for (VEX_SRATE rate : rates) {
        const double interval = vexSampleInterval(rate);
        for (double t0 : {1267253400.0, 1267253400.0 + 1.0 / 3, 1e9 + 0.1}) {
            for (int k = 1; k <= 2000; ++k) {
                const double last = t0 + (k - 1) * interval, next = t0 + k * interval;
                // The window ends on sample k itself, where rounding matters most: closing too
                // early would lose that sample, and closing too late would ask for data already
                // received.
                VexRequestPtr req(vexAllocSimpleDataRequest(t0, next, "STA.BHZ.00"));
                req->twind[0].status = VEX_ENTRY_ACKED;
                VEX_GENERIC_TS pkt;
                pkt.name = streamName("STA", "BHZ", "00");
                pkt.srate = rate;
                pkt.tofs.seconds = t0;
                pkt.tols.seconds = last;
                vexUpdateRequestEntry(req.get(), &pkt);
                const VEX_TWIND_REQ &e = req->twind[0];
                ASSERT_EQ(e.status, VEX_ENTRY_ACKED)
                    << "rate " << rate.factor << "/" << rate.multiplier << ", t0 " << t0
                    << ", sample " << k << " not yet received";
                ASSERT_GT(e.beg, last) << "sample " << k - 1 << " would come again";
                ASSERT_LE(e.beg, next) << "rate " << rate.factor << "/" << rate.multiplier
                                       << ", t0 " << t0 << ": sample " << k << " skipped";
                // The packet now reaches sample k, so its last time equals the window's end. e is
                // a reference and shows the new status.
                pkt.tols.seconds = next;
                vexUpdateRequestEntry(req.get(), &pkt);
                ASSERT_EQ(e.status, VEX_ENTRY_DONE) << "sample " << k << " received";
            }
        }
    }
}

TEST(ResumePoint, ZeroRateResumesAtTheLastSample) {
    VexRequestPtr req(vexAllocSimpleDataRequest(100, 200, "STA.BHZ.00"));
    VEX_GENERIC_TS pkt;
    pkt.name = streamName("STA", "BHZ", "00");
    pkt.srate = {0, 0};
    pkt.tols.seconds = 150;
    // The interval of {0, 0} is NaN, and adding a part of it would make beg NaN as well, which
    // compares equal to nothing. The last sample's own time is used instead.
    vexUpdateRequestEntry(req.get(), &pkt);
    EXPECT_EQ(req->twind[0].beg, 150);
}

} // namespace
