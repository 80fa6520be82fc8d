// halod over loopback: queries, data requests with wildcards and special times, byte orders,
// and what it does with clients that misbehave or are too many.

#include <cmath>
#include <gtest/gtest.h>
#include <libmseed.h>
#include <unistd.h>

#include "halod_fixture.h"
#include "mseed_writer.h"
#include "server/synthetic.h"
#include "transport/pack.h"

namespace {

// Runs halod inside the test process and talks to it over a socket. A config is filled in first
// and handed to a RunningServer, whose port a client then connects to; request() does a whole
// exchange, while a RawClient is driven step by step where a test sends or inspects single frames.
// Expected samples come by a second route, from libmseed for the demo file and straight from the
// generator for synthetic streams, so that a fault in packing or sending shows as a difference.
constexpr double kT0 = 1267250400.0; // 2010-02-27T06:00:00Z

HalodConfig demoConfig() {
    HalodConfig c;
    c.mseedFiles = {HALOD_DEMO_MSEED};
    return c;
}

HalodConfig syntheticConfig() {
    // The end of a synthetic span is not itself a sample: 600 s at 100 Hz give 60000 samples, the
    // last at kT0 + 599.99, and 3600 s at 0.1 Hz give 360, the last at kT0 + 3590. The streams are
    // not listed in name order, so a sorted catalogue shows that the server sorted it.
    HalodConfig c;
    c.synthetic = {{"SYN", "HHZ", "00", 100, kT0, kT0 + 600},
                   {"SYN", "HHN", "00", 100, kT0, kT0 + 600},
                   {"OTHER", "HHZ", "00", 100, kT0, kT0 + 600},
                   {"SLOW", "VHZ", "", 0.1, kT0, kT0 + 3600}};
    return c;
}

// The generator is seeded with the hash of the stream's "sta.cha.loc" text and can start at any
// sample index, so the expected values of a window are had without producing what comes before it.
std::vector<int32_t> synthetic(const char *name, int64_t first, size_t n) {
    std::vector<int32_t> out(n);
    HalodSynthetic(halodHashText(name)).fill(first, n, out.data());
    return out;
}

// The demo file's one segment, as libmseed reads it.
struct Demo {
    Demo() {
        // Record length 0 lets libmseed detect it, the two -1.0 select its default time and rate
        // tolerances, and the second 1 asks for the samples to be unpacked, without which
        // datasamples would stay empty.
        EXPECT_EQ(ms_readtracelist(&list, HALOD_DEMO_MSEED, 0, -1.0, -1.0, 0, 1, 1, 0), MS_NOERROR);
        seg = list->traces->first;
        // libmseed counts time in ticks of 1/HPTMODULUS second; the division gives the epoch
        // seconds used on the wire.
        begin = double(seg->starttime) / HPTMODULUS;
        end = double(seg->endtime) / HPTMODULUS;
        const int32_t *s = static_cast<const int32_t *>(seg->datasamples);
        samples.assign(s, s + seg->numsamples);
    }
    // Frees the segment that seg points to as well; samples is a copy and does not depend on the
    // list.
    ~Demo() { mstl_free(&list, 0); }
    MSTraceList *list = nullptr;
    MSTraceSeg *seg = nullptr;
    double begin = 0, end = 0;
    std::vector<int32_t> samples;
};

// Packets of one stream follow each other without gap or overlap.
void expectContinuous(const std::vector<RawPacket> &packets, double interval) {
    for (size_t i = 1; i < packets.size(); ++i) {
        // A change of station or channel starts a new stream, whose first packet has no
        // predecessor to join on to.
        if (packets[i].sta != packets[i - 1].sta || packets[i].cha != packets[i - 1].cha)
            continue;
        EXPECT_NEAR(packets[i].tofs, packets[i - 1].tols + interval, 1e-6) << "packet " << i;
    }
    for (const RawPacket &p : packets)
        EXPECT_NEAR(p.tols - p.tofs, (p.nsamp - 1) * interval, 1e-6);
}

} // namespace

TEST(Server, CatalogueAndSpansOfTheDemoDataAndSyntheticStreams) {
    HalodConfig config = syntheticConfig();
    config.mseedFiles = {HALOD_DEMO_MSEED};
    RunningServer s(config);
    Demo demo;
    RawClient client;
    ASSERT_TRUE(client.connect(s.port));

    ASSERT_TRUE(weftSendEmptyMessage(client.wh, 1002));
    std::vector<RawFrame> cnf;
    RawFrame f;
    // The loop ends on the first frame of another type and leaves it in f, where it must be the
    // empty type 0 frame that closes a reply.
    while (client.recv(&f) && f.type == 1011)
        cnf.push_back(f);
    EXPECT_EQ(f.type, 0u);
    EXPECT_TRUE(f.payload.empty());
    struct Expect {
        const char *sta, *cha, *loc;
        int16_t factor, mult;
        const char *net;
    };
    // Listed in the sorted order the reply must have. A negative multiplier divides, so 1 and -10
    // stand for 0.1 Hz, while 100 and 1 stand for 100 Hz. An empty location travels as two blanks,
    // and synthetic streams have no network.
    const Expect expect[] = {{"COLA", "LHZ", "00", 1, 1, "IU"},
                             {"OTHER", "HHZ", "00", 100, 1, ""},
                             {"SLOW", "VHZ", "  ", 1, -10, ""},
                             {"SYN", "HHN", "00", 100, 1, ""},
                             {"SYN", "HHZ", "00", 100, 1, ""}};
    ASSERT_EQ(cnf.size(), std::size(expect));
    for (size_t i = 0; i < cnf.size(); ++i) {
        // The fields read below add up to this: 7 + 3 + 2 bytes of name, two 16-bit rate numbers,
        // 32 bytes passed over and 7 of network make 55.
        ASSERT_EQ(cnf[i].payload.size(), 55u);
        ByteReader r(cnf[i].payload.data(), cnf[i].payload.size());
        // One byte longer than the field each buffer receives, to leave room for the terminating
        // zero that EXPECT_STREQ relies on.
        char sta[8], cha[4], loc[3], text[8];
        r.text(sta, 7);
        r.text(cha, 3);
        r.text(loc, 2);
        EXPECT_STREQ(sta, expect[i].sta);
        EXPECT_STREQ(cha, expect[i].cha);
        EXPECT_STREQ(loc, expect[i].loc);
        EXPECT_EQ(int16_t(r.u16()), expect[i].factor) << sta;
        EXPECT_EQ(int16_t(r.u16()), expect[i].mult) << sta;
        r.skip(32);
        r.text(text, 7);
        EXPECT_STREQ(text, expect[i].net);
    }

    // The same connection answers a state-of-health query too.
    ASSERT_TRUE(weftSendEmptyMessage(client.wh, 1001));
    std::vector<RawFrame> soh;
    while (client.recv(&f) && f.type == 1009)
        soh.push_back(f);
    EXPECT_EQ(f.type, 0u);
    ASSERT_EQ(soh.size(), std::size(expect));
    // Steps over the 12 bytes of station, channel and location, then reads the two times, which
    // have a 16-bit value between them.
    auto span = [](const RawFrame &frame, double *tofs, double *tols) {
        ByteReader r(frame.payload.data(), frame.payload.size());
        r.skip(12);
        *tofs = r.f64();
        r.u16();
        *tols = r.f64();
        EXPECT_EQ(frame.payload.size(), 48u);
    };
    double tofs = 0, tols = 0;
    // The state-of-health frames come in the catalogue's order, so index 0 is COLA, 2 is SLOW and
    // 4 is SYN.HHZ.
    span(soh[0], &tofs, &tols);
    EXPECT_EQ(tofs, demo.begin);
    EXPECT_NEAR(tols, demo.end, 2e-6); // see Store.DemoFileAsLibmseedReadsIt
    span(soh[2], &tofs, &tols);
    EXPECT_EQ(tofs, kT0);
    EXPECT_EQ(tols, kT0 + 3590);
    span(soh[4], &tofs, &tols);
    EXPECT_EQ(tofs, kT0);
    EXPECT_DOUBLE_EQ(tols, kT0 + 599.99);
}

// The parameter is the compression the client asks for: 1 for plain samples, 2 for keocmp. Both
// must deliver the same samples.
class Compression : public testing::TestWithParam<uint32_t> {};

TEST_P(Compression, TimeWindowWithWildcardsServesExactlyTheWindow) {
    RunningServer s(syntheticConfig());
    // At 100 Hz the begin lies halfway between samples 1000 and 1001, so 1001 is the first one
    // served; the end is exactly sample 13050, which belongs to the window.
    const double begin = kT0 + 10.005, end = kT0 + 130.5; // the end falls on a sample
    Reply r = request(s.port, {{"SYN", "HH?", "*", begin, end}}, GetParam());
    ASSERT_EQ(r.alert, 2);
    // Four frames come even when no stream matches, and one more for each stream that does, here
    // two. Checking the size first keeps the ackValue() calls below within the list.
    ASSERT_GE(r.ack.size(), 6u);
    EXPECT_EQ(r.ack[0].type, 1004u);
    EXPECT_EQ(r.ackValue(0), 1u);
    EXPECT_EQ(r.ackValue(1), GetParam());
    EXPECT_EQ(r.ackValue(2), 2u);
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].cha, "HHN");
    EXPECT_EQ(r.entries[1].cha, "HHZ");
    // The acknowledgement repeats the times as requested and does not round them to samples: begin
    // stays at 10.005 s although the first sample is at 10.01 s.
    EXPECT_EQ(r.entries[0].begin, begin);
    EXPECT_EQ(r.entries[0].end, end);

    // One stream after the other, each in time order, from the first sample at or after the
    // begin through the sample at the end.
    const int64_t first = 1001, last = 13050;
    const size_t n = size_t(last - first + 1);
    std::vector<int32_t> got[2];
    double lastTols[2] = {0, 0};
    bool secondStarted = false;
    for (const RawPacket &p : r.packets) {
        int k = p.cha == "HHZ" ? 1 : 0;
        EXPECT_EQ(p.sta, "SYN");
        EXPECT_EQ(p.comp, GetParam());
        // Once a packet of HHZ has been seen, a later one of HHN means that the streams were
        // mixed.
        secondStarted = secondStarted || k == 1;
        EXPECT_FALSE(k == 0 && secondStarted) << "streams interleaved";
        if (got[k].empty()) {
            EXPECT_DOUBLE_EQ(p.tofs, kT0 + first / 100.0);
        }
        got[k].insert(got[k].end(), p.samples.begin(), p.samples.end());
        lastTols[k] = p.tols;
    }
    // Comparing the whole vectors, 12050 samples for each stream, catches a missing, repeated or
    // misplaced sample at a packet boundary as well as a wrong value.
    EXPECT_EQ(got[0], synthetic("SYN.HHN.00", first, n));
    EXPECT_EQ(got[1], synthetic("SYN.HHZ.00", first, n));
    EXPECT_DOUBLE_EQ(lastTols[1], end);
    expectContinuous(r.packets, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Server, Compression, testing::Values(1u, 2u));

TEST(Server, SpecialTimesOnTheDemoData) {
    RunningServer s(demoConfig());
    Demo demo;

    // As a begin, -2 stands for the stream's oldest sample; as an end, -3 stands for its newest.
    // The acknowledgement carries the real times in their place.
    Reply all = request(s.port, {{"COLA", "LHZ", "00", -2.0, -3.0}});
    ASSERT_EQ(all.alert, 2);
    ASSERT_EQ(all.entries.size(), 1u);
    EXPECT_EQ(all.entries[0].begin, demo.begin);
    EXPECT_NEAR(all.entries[0].end, demo.end, 2e-6);
    // Exact, unlike the comparison with libmseed above, because the acknowledged end and the last
    // packet's end must come from the same sample time.
    EXPECT_EQ(all.entries[0].end, all.packets.back().tols);
    EXPECT_EQ(allSamples(all), demo.samples);
    ASSERT_FALSE(all.packets.empty());
    EXPECT_EQ(all.packets.front().tofs, demo.begin);
    // The demo data has 4200 samples at 1 Hz, so the last lies 4199 s after the first.
    EXPECT_DOUBLE_EQ(all.packets.back().tols, demo.begin + 4199);
    EXPECT_EQ(all.packets.front().factor, 1);
    EXPECT_EQ(all.packets.front().mult, 1);

    // With newest as both begin and end the window shrinks to one sample, which shows that it
    // includes both ends.
    Reply newest = request(s.port, {{"*", "*", "*", -3.0, -3.0}});
    ASSERT_EQ(newest.alert, 2);
    EXPECT_EQ(allSamples(newest), std::vector<int32_t>{demo.samples.back()});
}

TEST(Server, ForeverRequestGetsAllDataThenHeartbeats) {
    HalodConfig config = demoConfig();
    config.heartbeatSec = 0.05;
    RunningServer s(config);
    Demo demo;
    RawClient client;
    ASSERT_TRUE(client.connect(s.port));
    // An end of -4 means that the request stays open. It is acknowledged as -4 itself, since there
    // is no real time to put in its place.
    ASSERT_TRUE(client.sendRequest({{"COLA", "LHZ", "00", -2.0, -4.0}}));
    Reply r = readReply(client, 0);
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_EQ(r.entries[0].begin, demo.begin);
    EXPECT_EQ(r.entries[0].end, -4.0);
    std::vector<int32_t> samples;
    int heartbeats = 0;
    RawFrame f;
    while (heartbeats < 3 && client.recv(&f)) {
        // Type 100 is an alert, the frame that closes a finished request; here the server must go
        // on with heartbeats, type 101, instead.
        ASSERT_NE(f.type, 100u) << "a request without end never completes";
        RawPacket p;
        if (f.type == 1012 && rawDecodePacket(f, &p)) {
            EXPECT_EQ(heartbeats, 0) << "heartbeats only once the data is out";
            samples.insert(samples.end(), p.samples.begin(), p.samples.end());
        }
        heartbeats += f.type == 101;
    }
    EXPECT_EQ(heartbeats, 3);
    EXPECT_EQ(samples, demo.samples);
    client.close();
    // The session notices the client's departure and the server serves on.
    EXPECT_EQ(request(s.port, {{"COLA", "LHZ", "00", -3.0, -3.0}}).alert, 2);
}

TEST(Server, StopSendsShutdownToARunningRequest) {
    HalodConfig config = demoConfig();
    config.heartbeatSec = 0.05;
    RunningServer s(config);
    RawClient client;
    ASSERT_TRUE(client.connect(s.port));
    // Starting at the newest sample leaves one sample to send, so the request is soon idle and
    // waiting.
    ASSERT_TRUE(client.sendRequest({{"COLA", "LHZ", "00", -3.0, -4.0}}));
    RawFrame f;
    // The first heartbeat proves that the request is being served and its data is out, so stop()
    // meets a running session and not one still being set up.
    do
        ASSERT_TRUE(client.recv(&f));
    while (f.type != 101);
    s.server->stop();
    // Heartbeats sent before the stop may still be on their way and are passed over.
    while (client.recv(&f) && f.type != 100) {
    }
    EXPECT_EQ(rawAlertCode(f), 9);
}

TEST(Server, SwappedByteOrder) {
    Demo demo;
    HalodConfig config = demoConfig();
    config.swapped = true;
    RunningServer s(config);
    for (uint32_t compress : {1u, 2u}) {
        Reply r = request(s.port, {{"COLA", "LHZ", "00", -2.0, -3.0}}, compress);
        ASSERT_EQ(r.alert, 2);
        for (const RawPacket &p : r.packets) {
            // The flag is 1 for swapped plain samples. A keocmp packet carries 0 even from a
            // server set to swap, as its bytes are laid out independently of the machine's order.
            EXPECT_EQ(p.order, compress == 1 ? 1 : 0) << "keocmp data has no byte order";
            EXPECT_EQ(p.type, 3);
        }
        EXPECT_EQ(allSamples(r), demo.samples);
    }
}

TEST(Server, SixteenBitPacketsWhereTheSamplesFit) {
    std::string file = testing::TempDir() + "halod_" + std::to_string(getpid()) + "_16.mseed";
    std::vector<int32_t> samples(2000);
    // The ramp runs from -15000 to 14900 and so fits 16 bits; the one sample changed below exceeds
    // 32767.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int32_t(i % 300) * 100 - 15000;
    samples[1234] = 40000;
    // The writer takes network, station, location, channel, whereas requests name station,
    // channel, location.
    ASSERT_TRUE(writeMseed(file, {{"XX", "SIXT", "", "BHZ", 20, kT0, samples}}));
    HalodConfig config;
    config.mseedFiles = {file};
    config.int16 = true;
    // 2000 samples make four packets. Sample 1234 falls in the third, which holds 1000 to 1499,
    // and only that one has to fall back to 32 bits.
    config.packetSamples = 500;
    for (bool swapped : {false, true}) {
        config.swapped = swapped;
        RunningServer s(config);
        Reply r = request(s.port, {{"SIXT", "BHZ", "", -2.0, -3.0}}, 2);
        ASSERT_EQ(r.alert, 2);
        std::vector<uint8_t> types;
        for (const RawPacket &p : r.packets) {
            types.push_back(p.type);
            // The choice is made packet by packet: keocmp was requested, yet a 16-bit packet is
            // marked 1, plain, and takes two bytes a sample, while the 32-bit one is compressed.
            EXPECT_EQ(p.comp, p.type == 2 ? 1 : 2) << "16-bit packets stay uncompressed";
            if (p.type == 2) {
                EXPECT_EQ(p.nbytes, 2 * p.nsamp);
                EXPECT_EQ(p.order, swapped ? 1 : 0);
            }
        }
        EXPECT_EQ(types, (std::vector<uint8_t>{2, 2, 3, 2})) << "the third holds 40000";
        EXPECT_EQ(allSamples(r), samples);
    }
    unlink(file.c_str());
}

TEST(Server, RequestsWithNothingToServe) {
    RunningServer s(syntheticConfig());
    struct Case {
        const char *what;
        std::vector<RawEntry> entries;
    };
    const Case cases[] = {
        {"no entries", {}},
        {"no such stream", {{"NONE", "*", "*", -2.0, -3.0}}},
        {"end before begin", {{"SYN", "HHZ", "00", kT0 + 100, kT0 + 50}}},
    };
    for (const Case &c : cases) {
        // Compression 5 is no known code and must come back as 1; policy 3 must come back
        // unchanged.
        Reply r = request(s.port, c.entries, 5, 3);
        EXPECT_EQ(r.ack.size(), 4u) << c.what;
        EXPECT_EQ(r.ackValue(1), 1u) << "compression other than keocmp is served uncompressed";
        EXPECT_EQ(r.ackValue(2), 3u) << "policy echoed";
        EXPECT_TRUE(r.entries.empty()) << c.what;
        EXPECT_TRUE(r.packets.empty()) << c.what;
        // Finding nothing is not an error: the request completes with the same alert 2 as one that
        // delivered data.
        EXPECT_EQ(r.alert, 2) << c.what;
    }
    // A window after the data is acknowledged but holds no samples.
    Reply after = request(s.port, {{"SYN", "HHZ", "00", kT0 + 700, kT0 + 800}});
    EXPECT_EQ(after.entries.size(), 1u);
    EXPECT_TRUE(after.packets.empty());
    EXPECT_EQ(after.alert, 2);
}

TEST(Server, SequenceNumberRequestsAreRefused) {
    RunningServer s(syntheticConfig());
    RawClient client;
    ASSERT_TRUE(client.connect(s.port));
    uint8_t p[31] = {'S', 'Y', 'N'};
    WEFT_FRAME frame;
    frame.type = 1014;
    frame.len = sizeof p;
    frame.payload = p;
    // The frames follow the order of a normal request, format, entry, end, so the type of the
    // entry is what gets it refused.
    ASSERT_TRUE(weftSendUint32(client.wh, 1004, 1));
    ASSERT_TRUE(weftSendFrame(client.wh, &frame));
    ASSERT_TRUE(weftSendUint32(client.wh, 0, 0));
    std::vector<RawFrame> frames = client.recvAll();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(rawAlertCode(frames.back()), 8);
}

TEST(Server, HandshakeCarriesTheConfiguredParameters) {
    HalodConfig config;
    config.clientTimeoutMs = 5000;
    config.clientSndbuf = 65536;
    config.clientRcvbuf = 32768;
    RunningServer s(config);
    RawClient client;
    ASSERT_TRUE(client.connect(s.port));
    const RawFrame &hs = client.handshakeReply;
    ASSERT_EQ(hs.type, 1u);
    ByteReader r(hs.payload.data(), hs.payload.size());
    // The payload is a count followed by type, length and value for each parameter, 32 bits
    // apiece. Four parameters take 4 + 4 * 12 = 52 bytes, and nothing may be left over.
    ASSERT_EQ(r.u32(), 4u);
    const uint32_t expect[] = {uint32_t(getpid()), 5000, 65536, 32768};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.u32(), 2 + i);
        EXPECT_EQ(r.u32(), 4u);
        EXPECT_EQ(r.u32(), expect[i]);
    }
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);

    RunningServer plain{HalodConfig{}};
    RawClient other;
    ASSERT_TRUE(other.connect(plain.port));
    // A count and a single parameter, 4 + 12 bytes: settings left at their defaults are not
    // announced.
    EXPECT_EQ(other.handshakeReply.payload.size(), 16u) << "only the process id by default";
}

TEST(Server, MalformedClientFramesEndOnlyThatConnection) {
    RunningServer s(syntheticConfig());
    // Lays out a 16-byte header, the payload and 8 zero bytes. The declared length is given
    // separately so that a case can announce more than it sends.
    auto frameBytes = [](const char *tag, uint32_t type, std::vector<uint8_t> payload,
                         uint32_t declared) {
        std::vector<uint8_t> b(16 + payload.size() + 8, 0);
        std::memcpy(b.data(), tag, 4);
        weftPackU32(b.data() + 4, 1);
        weftPackU32(b.data() + 8, type);
        weftPackU32(b.data() + 12, declared);
        std::copy(payload.begin(), payload.end(), b.begin() + 16);
        return b;
    };
    // An entry is 12 bytes of name and two 64-bit times; the NaN goes into the begin. NaN makes
    // ordered comparisons false, so a check for end before begin would not catch it.
    std::vector<uint8_t> nanEntry(28, 0);
    weftPackF64(nanEntry.data() + 12, NAN);
    std::vector<uint8_t> shortHandshake(4 + 12, 0);
    weftPackU32(shortHandshake.data(), 5); // five parameters announced, one present
    weftPackU32(shortHandshake.data() + 4, 2);
    weftPackU32(shortHandshake.data() + 8, 4);
    std::vector<uint8_t> longParam(4 + 8, 0);
    weftPackU32(longParam.data(), 1);
    weftPackU32(longParam.data() + 8, 1000); // a value longer than the payload
    struct Case {
        const char *what;
        bool handshakeFirst;
        std::vector<uint8_t> bytes;
        int64_t alert;
    };
    // Alert 10 answers a frame that is wrong in itself or comes at the wrong moment, and 11 one
    // that is expected but whose payload does not parse. The megabyte announced in the second case
    // is not sent, so the server has to refuse it from the header alone.
    const Case cases[] = {
        {"bad tag", true, frameBytes("WEFX", 1004, {0, 0, 0, 1}, 4), 10},
        {"payload too long", true, frameBytes("WEFT", 1007, {}, 1u << 20), 10},
        {"unknown type", true, frameBytes("WEFT", 4242, {}, 0), 10},
        {"server frame type", true, frameBytes("WEFT", 1012, {}, 0), 10},
        {"second handshake", true, frameBytes("WEFT", 1, {0, 0, 0, 0}, 4), 10},
        {"short format", true, frameBytes("WEFT", 1004, {0, 1}, 2), 11},
        {"short entry", true, frameBytes("WEFT", 1007, std::vector<uint8_t>(27), 27), 11},
        {"entry with NaN", true, frameBytes("WEFT", 1007, nanEntry, 28), 11},
        {"query with payload", true, frameBytes("WEFT", 1002, {1}, 1), 11},
        {"end with 3 bytes", true, frameBytes("WEFT", 0, {0, 0, 0}, 3), 11},
        {"query before handshake", false, frameBytes("WEFT", 1002, {}, 0), 10},
        {"handshake cut short", false, frameBytes("WEFT", 1, shortHandshake, 16), 11},
        {"handshake value too long", false, frameBytes("WEFT", 1, longParam, 12), 11},
    };
    for (const Case &c : cases) {
        // A new connection for each case, since the server closes it after the alert. One server
        // takes them all, and the request after the loop shows that it still serves.
        RawClient client;
        ASSERT_TRUE(client.connect(s.port, c.handshakeFirst)) << c.what;
        ASSERT_TRUE(client.sendRaw(c.bytes)) << c.what;
        std::vector<RawFrame> frames = client.recvAll();
        ASSERT_FALSE(frames.empty()) << c.what;
        EXPECT_EQ(rawAlertCode(frames.back()), c.alert) << c.what;
        RawFrame more;
        EXPECT_FALSE(client.recv(&more)) << c.what << ": the connection ends after the alert";
    }
    EXPECT_EQ(request(s.port, {{"SYN", "HHZ", "00", kT0, kT0 + 1}}).alert, 2);
}
