// The streams halod serves: the demo file read as libmseed reads it, gaps, sample windows and
// the resume rule, synthetic samples, and how request entries resolve against the streams.

#include <cmath>
#include <gtest/gtest.h>
#include <libmseed.h>
#include <unistd.h>

#include "mseed_writer.h"
#include "raw_client.h"
#include "server/session.h"
#include "server/stream_store.h"

namespace {

// Checks the layer beneath the network, where streams are loaded, windowed, generated and matched
// with requests. Streams are made in three ways: from miniSEED files through loadOk(), by hand
// with stream() where only the time arithmetic matters, and by halodAddSynthetic(). Tests that
// rely on the order of streams have them sorted by halodSortStreams() first, as resolving a
// request follows that order. Temporary files carry the process id in their names, so that test
// processes running side by side do not overwrite each other's.
std::string tempPath(const std::string &name) {
    return testing::TempDir() + "halod_" + std::to_string(getpid()) + "_" + name;
}

std::vector<HalodStream> loadOk(const std::vector<std::string> &files) {
    std::vector<HalodStream> streams;
    std::string error;
    std::vector<std::string> warnings;
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and so
    // cannot stand in a function that returns one.
    EXPECT_TRUE(halodLoadMseed(files, &streams, &error, &warnings)) << error;
    halodSortStreams(&streams);
    return streams;
}

HalodStream stream(double begin, double rate, int64_t count) {
    HalodStream s;
    s.name = halodMakeName("AB", "HHZ", "");
    s.rate = rate;
    s.srate = halodSrateFromRate(rate);
    // The segment claims count samples but holds none. window() and sampleTime() work from begin,
    // rate and count, so a stream of five million samples costs no memory; fill() must not be
    // called on it.
    s.segments.push_back(HalodSegment{begin, count, {}});
    return s;
}

} // namespace

TEST(Store, DemoFileAsLibmseedReadsIt) {
    MSTraceList *list = nullptr;
    ASSERT_EQ(ms_readtracelist(&list, HALOD_DEMO_MSEED, 0, -1.0, -1.0, 0, 1, 1, 0), MS_NOERROR);
    ASSERT_EQ(list->numtraces, 1);
    MSTraceID *id = list->traces;
    MSTraceSeg *seg = id->first;

    std::vector<HalodStream> streams = loadOk({HALOD_DEMO_MSEED});
    ASSERT_EQ(streams.size(), 1u);
    const HalodStream &s = streams[0];
    EXPECT_STREQ(s.name.sta, id->station);
    EXPECT_STREQ(s.name.sta, "COLA");
    EXPECT_STREQ(s.name.cha, "LHZ");
    EXPECT_STREQ(s.name.loc, "00");
    EXPECT_EQ(s.network, "IU");
    EXPECT_EQ(s.rate, seg->samprate);
    EXPECT_EQ(s.srate.factor, 1);
    EXPECT_EQ(s.srate.mult, 1);
    ASSERT_EQ(s.segments.size(), 1u);
    EXPECT_EQ(s.oldest(), double(seg->starttime) / HPTMODULUS);
    // Sample times are the segment's start plus whole intervals; libmseed's end time comes from
    // the last record's own start, which may differ by a microsecond of clock drift.
    EXPECT_NEAR(s.newest(), double(seg->endtime) / HPTMODULUS, 2e-6);
    // Fatal, because the buffer below is sized by libmseed's count and filled from the loaded
    // segment; with different counts the comparison would mean nothing.
    ASSERT_EQ(s.segments[0].count, seg->numsamples);
    const int32_t *expect = static_cast<const int32_t *>(seg->datasamples);
    std::vector<int32_t> got(size_t(seg->numsamples));
    s.fill(s.segments[0], 0, got.size(), got.data());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expect));
    // expect points into the list, so it can be freed only after the comparison.
    mstl_free(&list, 0);
}

TEST(Store, GapsAndSeveralStreamsAndFiles) {
    std::string a = tempPath("gaps_a.mseed"), b = tempPath("gaps_b.mseed");
    std::vector<int32_t> ramp(300);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = int32_t(i) * 3 - 400;
    // 300 samples at 20 Hz last 15 s, so the segment that starts at 1000 ends at 1014.95, far
    // short of the next at 1100, and the two must not be joined.
    ASSERT_TRUE(writeMseed(a, {{"XX", "GAP", "", "BHZ", 20, 1000.0, ramp},
                               {"XX", "GAP", "", "BHZ", 20, 1100.0, ramp}}));
    ASSERT_TRUE(writeMseed(b, {{"XX", "GAP", "", "BHZ", 20, 1200.0, ramp},
                               {"XX", "ABC", "10", "HHE", 100, 1000.0, ramp}}));
    // The later file is given first: the segments of GAP, spread over both files, must still end
    // up in one stream and in time order.
    std::vector<HalodStream> streams = loadOk({b, a});
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(halodNameText(streams[0].name), "ABC.HHE.10");
    // The name text keeps its last dot when the location is empty.
    EXPECT_EQ(halodNameText(streams[1].name), "GAP.BHZ.");
    const HalodStream &g = streams[1];
    ASSERT_EQ(g.segments.size(), 3u);
    EXPECT_EQ(g.segments[0].begin, 1000.0);
    EXPECT_EQ(g.segments[1].begin, 1100.0);
    EXPECT_EQ(g.segments[2].begin, 1200.0);
    EXPECT_EQ(g.oldest(), 1000.0);
    EXPECT_DOUBLE_EQ(g.newest(), 1200.0 + 299 / 20.0);
    int32_t v[2];
    // The index counts from the start of the segment, not of the stream: 298 and 299 are the last
    // two samples of the second ramp, 494 and 497.
    g.fill(g.segments[1], 298, 2, v);
    EXPECT_EQ(v[0], 298 * 3 - 400);
    EXPECT_EQ(v[1], 299 * 3 - 400);
    unlink(a.c_str());
    unlink(b.c_str());
}

TEST(Store, UnreadableFilesAreReported) {
    std::vector<HalodStream> streams;
    std::string error;
    std::vector<std::string> warnings;
    EXPECT_FALSE(halodLoadMseed({"/nonexistent/x.mseed"}, &streams, &error, &warnings));
    EXPECT_NE(error.find("/nonexistent/x.mseed"), std::string::npos) << error;

    std::string text = tempPath("not.mseed");
    FILE *fp = std::fopen(text.c_str(), "w");
    std::fputs("this is not miniSEED at all, just some text long enough to be a record?\n", fp);
    std::fclose(fp);
    // Cleared so that the text checked below can only come from this second call.
    error.clear();
    bool ok = halodLoadMseed({text}, &streams, &error, &warnings);
    // Either refused with the file named, or read as holding nothing: never a stream.
    if (!ok) {
        EXPECT_NE(error.find(text), std::string::npos) << error;
    }
    EXPECT_TRUE(streams.empty());
    unlink(text.c_str());
}

TEST(Store, WindowHoldsBothEnds) {
    HalodStream s = stream(100.0, 10, 100); // samples at 100.0 .. 109.9
    const HalodSegment &seg = s.segments[0];
    struct Case {
        double begin, end;
        bool any;
        int64_t first, last;
    };
    // A begin between samples moves up and an end moves down: 100.05 to 101.05 gives samples 1 to
    // 10, at 100.1 and 101.0. Bounds far outside are cut to the segment, and 1e300 must not
    // overflow on its way to a sample index. Nothing is found when the window lies wholly before
    // or after the data or is reversed.
    const Case cases[] = {
        {100.0, 101.0, true, 0, 10},  {100.05, 101.05, true, 1, 10},
        {0.0, 1e300, true, 0, 99},    {-1e300, 100.0, true, 0, 0},
        {109.9, 200.0, true, 99, 99}, {109.95, 200.0, false, 0, 0},
        {50.0, 99.99, false, 0, 0},   {100.0, HALOD_TIME_FOREVER, true, 0, 99},
        {104.0, 103.0, false, 0, 0},
    };
    for (const Case &c : cases) {
        // -7 is no valid index, so a window() that reports success without setting its results
        // fails the checks below.
        int64_t first = -7, last = -7;
        EXPECT_EQ(s.window(seg, c.begin, c.end, &first, &last), c.any) << c.begin;
        if (c.any) {
            EXPECT_EQ(first, c.first) << c.begin;
            EXPECT_EQ(last, c.last) << c.begin;
        }
    }
}

TEST(Store, ResumingAfterTheLastSampleNeitherRepeatsNorSkips) {
    // A client resumes at the last sample's time plus the interval its srate gives.
    for (double rate : {1.0, 20.0, 40.0, 100.0, 200.0, 1000.0, 20000.0, 0.1, 2.5, 0.3}) {
        // Near 1.27e9 seconds a double resolves about 2.4e-7 s, roughly 0.005 of a sample at 20000
        // Hz. The computed begin can thus land slightly past the sample it means, and a strict "at
        // or after" would skip that sample, so window() has to allow for the rounding.
        HalodStream s = stream(1267253400.069539, rate, 5000000);
        const HalodSegment &seg = s.segments[0];
        double interval = rawInterval(s.srate.factor, s.srate.mult);
        int64_t expectFirst = 0;
        double begin = s.oldest();
        // The steps stand for packets of very different sizes and add up to 291892 samples, well
        // inside the stream. After the first step of 1, begin is one interval past sample 0 and
        // window() must answer 1; after the step of 7 it must answer 8.
        for (int64_t step : {1, 7, 1000, 8176, 32704, 250000, 1, 3}) {
            int64_t first = 0, last = 0;
            ASSERT_TRUE(s.window(seg, begin, HALOD_TIME_FOREVER, &first, &last));
            // Fatal, because the following begin is worked out from first, and one slip would make
            // the later steps fail too.
            ASSERT_EQ(first, expectFirst) << "rate " << rate;
            int64_t lastSent = first + step - 1;
            begin = s.sampleTime(seg, lastSent) + interval;
            expectFirst = lastSent + 1;
        }
    }
}

TEST(Store, SyntheticStreamsAreDeterministicAndRealistic) {
    std::vector<HalodStream> streams;
    std::string error;
    ASSERT_TRUE(halodAddSynthetic({"SYN", "HHZ", "00", 100, 1000.0, 1010.0}, &streams, &error));
    ASSERT_TRUE(halodAddSynthetic({"SYN", "HHN", "00", 100, 1000.0, 87400.0}, &streams, &error));
    // The same name is refused even with another rate and span, and the failed call must leave the
    // list at two streams.
    EXPECT_FALSE(halodAddSynthetic({"SYN", "HHZ", "00", 50, 0.0, 10.0}, &streams, &error));
    EXPECT_NE(error.find("twice"), std::string::npos);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].segments[0].count, 1000); // the end is not included
    EXPECT_DOUBLE_EQ(streams[0].newest(), 1009.99);

    const HalodStream &day = streams[1];
    const HalodSegment &seg = day.segments[0];
    // A day of 86400 s at 100 Hz.
    const size_t n = 8640000;
    ASSERT_EQ(seg.count, int64_t(n));
    std::vector<int32_t> whole(n), piece(12345);
    day.fill(seg, 0, n, whole.data());
    // Samples depend on their index alone and not on what was generated before, so a piece taken
    // from the middle equals the same stretch of the whole. Packets can therefore start at any
    // sample.
    day.fill(seg, 4000000, piece.size(), piece.data());
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), whole.begin() + 4000000));

    // Mostly within a few thousand counts, with rare large transients, and about one keocmp
    // byte per sample.
    size_t small = 0, large = 0, oneByte = 0;
    for (size_t i = 0; i < n; ++i) {
        int32_t a = std::abs(whole[i]);
        small += a <= 2100;
        large += a > 20000;
        // The first sample has no predecessor. The difference is taken in 64 bits because that of
        // two 32-bit samples can overflow.
        oneByte += i > 0 && std::abs(int64_t(whole[i]) - whole[i - 1]) < 64;
    }
    // Of the 8640000 samples more than nine tenths must stay within 2100 counts, fewer than a
    // fiftieth, 172800, may exceed 20000, and over three quarters must differ from their
    // predecessor by less than 64.
    EXPECT_GT(small, n * 9 / 10);
    EXPECT_GT(large, 0u);
    EXPECT_LT(large, n / 50);
    EXPECT_GT(oneByte, n * 3 / 4);

    // Other names give other samples.
    std::vector<int32_t> other(1000);
    streams[0].fill(streams[0].segments[0], 0, other.size(), other.data());
    EXPECT_FALSE(std::equal(other.begin(), other.end(), whole.begin()));
}

TEST(Resolve, SpecialTimesWildcardsAndDuplicates) {
    std::vector<HalodStream> streams;
    std::string error;
    ASSERT_TRUE(halodAddSynthetic({"AAA", "BHZ", "", 10, 1000.0, 2000.0}, &streams, &error));
    ASSERT_TRUE(halodAddSynthetic({"AAA", "BHN", "", 10, 1500.0, 2500.0}, &streams, &error));
    ASSERT_TRUE(halodAddSynthetic({"BBB", "BHZ", "00", 10, 1000.0, 1100.0}, &streams, &error));
    // BHZ was added before BHN; sorting puts BHN first, and the results below come in that order.
    halodSortStreams(&streams);
    auto entry = [](const char *sta, const char *cha, const char *loc, double b, double e) {
        return HalodTwind{halodMakeName(sta, cha, loc), b, e};
    };
    // The first entry matches both channels of AAA and takes its times from each stream in turn,
    // so BHN begins at 1500 and BHZ at 1000. The second also matches AAA.BHZ, but a stream is
    // served once, for the first entry that names it, which leaves BBB.BHZ. The location "*"
    // matches an empty one as well as "00".
    std::vector<HalodWork> w = halodResolveRequest(
        {entry("AAA", "BH?", "*", -2.0, -3.0), entry("*", "BHZ", "*", 1050.0, -4.0)}, streams);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(halodNameText(w[0].ack.name), "AAA.BHN.");
    EXPECT_EQ(w[0].ack.begin, 1500.0);
    // 1000 s at 10 Hz are 10000 samples, the last one 999.9 s after the begin at 1500.
    EXPECT_DOUBLE_EQ(w[0].ack.end, 2499.9);
    EXPECT_EQ(halodNameText(w[1].ack.name), "AAA.BHZ.");
    EXPECT_EQ(w[1].ack.begin, 1000.0);
    EXPECT_EQ(halodNameText(w[2].ack.name), "BBB.BHZ.00"); // AAA.BHZ already taken
    EXPECT_EQ(w[2].ack.begin, 1050.0);
    EXPECT_EQ(w[2].ack.end, HALOD_TIME_FOREVER);

    w = halodResolveRequest({entry("AAA", "BHZ", "", -3.0, -4.0)}, streams);
    ASSERT_EQ(w.size(), 1u);
    // As a begin, -3 turns into the time of the newest sample, while the open end stays at -4.
    EXPECT_DOUBLE_EQ(w[0].ack.begin, 1999.9);
    EXPECT_EQ(w[0].ack.end, -4.0);

    // A reversed window, an unknown station and an empty request each resolve to no work at all,
    // without an error.
    EXPECT_TRUE(halodResolveRequest({entry("AAA", "BHZ", "", 1500.0, 1400.0)}, streams).empty());
    EXPECT_TRUE(halodResolveRequest({entry("ZZZ", "*", "*", -2.0, -3.0)}, streams).empty());
    EXPECT_TRUE(halodResolveRequest({}, streams).empty());
}
