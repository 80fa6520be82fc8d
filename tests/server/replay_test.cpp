// --replay: a recording served as if it were arriving now, its times moved to the present by
// whole seconds and its samples released as they come due, at the speed asked for.

#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>

#include "live_fixture.h"
#include "mseed_writer.h"

namespace {

// The quarter second lets the test see that a move by whole seconds keeps the fraction.
constexpr double kRecorded = 1267250400.25; // 2010-02-27T06:00:00.25Z

std::string tempFile(const char *name) {
    return testing::TempDir() + "halod_" + std::to_string(getpid()) + "_" + name;
}

} // namespace

TEST(Replay, TimesMoveToThePresentAndRunAtTheSpeedAskedFor) {
    const std::string file = tempFile("replay.mseed");
    std::vector<int32_t> recorded(50);
    // The values rise in uneven steps, -700, -699, -696, -691, so a lost, repeated or shifted
    // sample cannot go unnoticed.
    for (size_t i = 0; i < recorded.size(); ++i)
        recorded[i] = int32_t(i * i) - 700;
    ASSERT_TRUE(writeMseed(file, {{"XX", "REC", "", "BHZ", 10, kRecorded, recorded}}));
    HalodConfig config;
    config.replayFiles = {file};
    config.replaySpeed = 10; // 5 s of recording in half a second
    config.packetSamples = 5;
    config.heartbeatSec = 0.05;
    // The clock is read on both sides of the start, as the replay's origin is set somewhere in
    // between.
    const double before = halodWallClock();
    RunningServer s(config);
    const double after = halodWallClock();
    ASSERT_EQ(s.server->streams().size(), 1u);
    const HalodStream &stream = s.server->streams()[0];
    ASSERT_TRUE(stream.live);
    const double origin = stream.live->origin, first = stream.segments.at(0).begin;
    EXPECT_GE(origin, before);
    EXPECT_LE(origin, after);
    // The shift may differ from a whole number by rounding only: doubles of this size are about
    // 0.24 microseconds apart.
    EXPECT_NEAR(first - kRecorded, std::round(first - kRecorded), 1e-6) << "whole seconds";
    // Together the two bounds fix the shift: it is the smallest one that does not put the first
    // sample before the start. An origin ending in .6 gives a first sample 0.65 s later, one
    // ending in .1 a sample 0.15 s later.
    EXPECT_GE(first, origin) << "the first sample lies within the second after the start";
    EXPECT_LT(first, origin + 1);

    RawClient client;
    ASSERT_TRUE(client.connect(s.port));
    ASSERT_TRUE(client.sendRequest({{"REC", "BHZ", "", -2.0, -4.0}}));
    Reply ack = readReply(client, 0);
    ASSERT_EQ(ack.entries.size(), 1u);
    EXPECT_EQ(ack.entries[0].begin, first);
    std::vector<TimedFrame> frames;
    size_t samples = 0;
    RawFrame f;
    // A request without end gives no sign that the data is complete, so the samples are counted.
    // The time limit ends the loop if some are missing; it is looked at between frames, and the
    // heartbeats keep those coming.
    while (samples < recorded.size() && halodWallClock() < origin + 3 && client.recv(&f)) {
        ASSERT_NE(f.type, WEFT_TYPE_ALERT) << "a request without end never completes";
        frames.push_back({f, halodWallClock()});
        RawPacket p;
        if (f.type == 1012 && rawDecodePacket(f, &p))
            samples += p.nsamp;
    }
    const auto packets = timedPackets(frames);
    std::vector<int32_t> got;
    for (const auto &[p, arrived] : packets) {
        EXPECT_EQ(p.factor, 10) << "the recorded rate";
        EXPECT_EQ(p.mult, 1);
        // Turns a time in the moved recording into the moment it is released: the distance from
        // the origin passes ten times as fast. A last sample 5.55 s after the origin is due after
        // 0.555 s.
        const double due = origin + (p.tols - origin) / 10;
        EXPECT_GE(arrived, due) << "sent before the replay's clock reached its last sample";
        EXPECT_LT(arrived, due + 0.5);
        got.insert(got.end(), p.samples.begin(), p.samples.end());
    }
    EXPECT_EQ(got, recorded);
    ASSERT_FALSE(packets.empty());
    EXPECT_DOUBLE_EQ(packets.back().first.tols, first + 4.9);
    // The last sample lies less than 5.9 s after the origin and is due within 0.59 s; at real
    // speed it would take at least 4.9 s.
    EXPECT_LT(packets.back().second, origin + 1.5) << "ten times real speed";
    unlink(file.c_str());
}

// Only loads the data and starts no server, since the moved times are settled by load. No speed is
// configured, so this also fixes the default of 1.
TEST(Replay, TheDemoRecordKeepsItsFractionsOfASecond) {
    HalodConfig config;
    config.replayFiles = {HALOD_DEMO_MSEED};
    HalodServer server(config);
    ASSERT_TRUE(server.load()) << server.error();
    ASSERT_EQ(server.streams().size(), 1u);
    const HalodStream &cola = server.streams()[0];
    EXPECT_EQ(halodNameText(cola.name), "COLA.LHZ.00");
    ASSERT_TRUE(cola.live);
    EXPECT_EQ(cola.live->speed, 1.0);
    const double first = cola.segments.at(0).begin;
    EXPECT_NEAR(first - std::floor(first), 0.069539, 1e-5);
    EXPECT_GE(first, cola.live->origin);
    EXPECT_LT(first, cola.live->origin + 1);
    EXPECT_EQ(cola.segments[0].count, 4200);
}

// The same file as a plain recording and as a replay gives two streams of one name. load refuses
// them as a whole and names the stream.
TEST(Replay, AStreamServedTwiceIsRefused) {
    HalodConfig config;
    config.mseedFiles = {HALOD_DEMO_MSEED};
    config.replayFiles = {HALOD_DEMO_MSEED};
    HalodServer server(config);
    EXPECT_FALSE(server.load());
    EXPECT_NE(server.error().find("COLA.LHZ.00 is given twice"), std::string::npos)
        << server.error();
}
