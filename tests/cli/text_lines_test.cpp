// The text sink's own formatter against the text quaver-cli wrote before it: the same time
// stamps as utilFormatIsoTime for every sample's time, the same values as std::to_chars, the same
// lines through the sink whatever the packets' sizes.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <iomanip>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/cli_text.h"
#include "files/decimal_text.h"
#include "files/sample_lines.h"
#include "files/sample_sink.h"
#include "reference_lines.h"
#include "util/iso_time.h"

using clitest::referenceLines;

namespace {

std::string isoText(double t) {
    char text[UTIL_ISO_TIME_LEN];
    return std::string(text, utilFormatIsoTime(t, text));
}

// Starts at the edges where the digits carry: seconds, minutes, days, months, leap days, years,
// 1970 and before it, the span where the stamps' arithmetic changes (2^13 and 2^46 s), beyond
// four-digit years and at the end of the dates (1e15 s).
const double kStarts[] = {
    1267253400.069539,  // 2010-02-27T06:50:00.069539Z
    1267253459.9999,    // a minute ends
    1267315199.98,      // a day ends
    946684799.5,        // 1999 ends
    951782399.9,        // 2000-02-28 ends: a leap day follows
    4107542399.95,      // 2100-02-28 ends: no leap day
    0,                  // 1970 starts
    -0.3,               // before 1970
    -86400.5,           // 1969-12-30
    -62135596800.25,    // year 1 starts before this
    8191.9999995,       // just below 2^13
    8192,               //
    70368744177663.99,  // just below 2^46
    70368744177664,     //
    253402300799.95,    // 9999-12-31T23:59:59: year 10000 follows
    999999999999990.0,  // just within 1e15
    -999999999999990.0, //
    1267253400.0000005, // the microseconds round up...
    1267253400.9999995, // ... and carry into the second
    0.0000005,          // in the span of double arithmetic
    8191.4999995,       //
};

const double kRates[] = {100, 40, 200, 20.000001, 1, 0.1, 1.0 / 3, 250, 1000, 0.01, 7};

} // namespace

TEST(CliTimeStamps, EverySampleOfEveryPacketIsStampedAsUtilFormatIsoTimeStampsIt) {
    CliTimeStamps stamps; // one for all, as the sink keeps one: its day changes as the times jump
    char text[CliTimeStamps::kRoom];
    for (const double start : kStarts)
        for (const double rate : kRates) {
            const double interval = 1.0 / rate;
            for (size_t i = 0; i < 2500; ++i) {
                const double t = start + double(i) * interval;
                const std::string want = isoText(t);
                ASSERT_EQ(std::string(text, stamps.write(t, text)), want)
                    << std::setprecision(17) << "t = " << t << " (" << start << " at " << rate
                    << " sps, sample " << i << ")";
            }
        }
}

TEST(CliTimeStamps, RandomTimesOfEveryMagnitudeAndTheTimesThatAreNoDates) {
    std::mt19937_64 random(20100227);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    CliTimeStamps stamps;
    char text[CliTimeStamps::kRoom];
    for (int i = 0; i < 400000; ++i) {
        // Magnitudes from 1e-7 s to 1e15 s, both signs; sometimes a neighbour of the last time.
        const double magnitude = std::pow(10.0, -7 + 22 * unit(random));
        const double t = (random() & 1 ? -1 : 1) * magnitude;
        for (const double u : {t, std::nextafter(t, 0.0), std::nextafter(t, 2 * t)}) {
            ASSERT_EQ(std::string(text, stamps.write(u, text)), isoText(u))
                << std::setprecision(17) << "t = " << u;
        }
    }
    for (const double t : {1e15, -1e15, 1.0000000000000002e15, -1.0000000000000002e15, 1e300,
                           double(NAN), double(INFINITY), -double(INFINITY)})
        EXPECT_EQ(std::string(text, stamps.write(t, text)), isoText(t)) << t;
}

TEST(CliDecimal, WritesWhatToCharsWrites) {
    std::vector<int32_t> values = {0,         1,          -1,        9,          10,
                                   -10,       99,         100,       9999999,    10000000,
                                   99999999,  -99999999,  100000000, -100000000, 999999999,
                                   INT32_MAX, -INT32_MAX, INT32_MIN};
    for (int32_t p = 1; p <= 100000000; p *= 10)
        for (const int32_t v : {p - 1, p, p + 1, -p + 1, -p, -p - 1})
            values.push_back(v);
    std::mt19937 random(7);
    for (int i = 0; i < 100000; ++i)
        values.push_back(int32_t(random()) >> (random() % 32));
    for (const int32_t v : values) {
        char got[16];
        char want[16];
        const char *end = cliDecimal(v, got);
        const auto r = std::to_chars(want, want + sizeof want, v);
        ASSERT_EQ(std::string(got, size_t(end - got)), std::string(want, size_t(r.ptr - want)));
    }
}

namespace {

// Samples of a packet: the extremes, zero and signs among noise.
std::vector<int32_t> packetSamples(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<int32_t> s(n);
    const int32_t extremes[] = {INT32_MIN, INT32_MAX, 0, -1, 1, -100000000, 99999999};
    for (size_t i = 0; i < n; ++i)
        s[i] = i < std::size(extremes) ? extremes[i] : int32_t(random()) >> (random() % 32);
    return s;
}

std::string sinkText(const std::function<void(SampleSink &)> &feed) {
    FILE *f = std::tmpfile();
    std::unique_ptr<SampleSink> sink = cliTextSink(f);
    feed(*sink);
    EXPECT_TRUE(sink->finish(true)) << sink->error();
    std::string text(size_t(std::ftell(f)), '\0');
    std::rewind(f);
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
    return text;
}

} // namespace

TEST(CliSampleLines, LinesAreTheOldLinesWhateverTheLabel) {
    // The head (label, blank, date) fits 32 bytes, fits 64, or fits neither; at year 10000 the
    // date grows by a digit and the head of the 31-byte label crosses 32.
    const std::string labels[] = {"COLA.LHZ.00", std::string(20, 'A') + ".B.--",
                                  std::string(40, 'L'), std::string(90, 'X') + ".Y.Z",
                                  std::string(20, 'Q')};
    CliSampleLines lines;
    for (const std::string &label : labels)
        for (const double start : kStarts)
            for (const double rate : {100.0, 0.1, 1.0 / 3}) {
                const std::vector<int32_t> s = packetSamples(300, uint32_t(start));
                lines.setLabel(label);
                std::vector<char> out(s.size() * lines.room());
                // In two pieces, as the sink splits a packet that fills its buffer.
                size_t length = lines.write(start, 1 / rate, s.data(), 0, 120, out.data());
                length += lines.write(start, 1 / rate, s.data(), 120, s.size() - 120,
                                      out.data() + length);
                ASSERT_EQ(std::string(out.data(), length),
                          referenceLines(label, start, 1 / rate, s.data(), s.size()))
                    << std::setprecision(17) << label << " from " << start << " at " << rate;
            }
}

TEST(CliTextSink, WritesTheOldLinesOfPacketsLargeAndSmall) {
    struct Packet {
        VEX_STREAM_NAME name;
        double tofs;
        double interval;
        std::vector<int32_t> samples;
    };
    std::vector<Packet> packets;
    const char *stations[] = {"COLA", "ST0", "LONGS"};
    // 60000 samples make more text than the sink's buffer holds: it writes in the middle.
    const size_t sizes[] = {1, 7, 333, 4000, 60000, 2, 25000};
    double tofs = 1267315100.005;
    for (size_t i = 0; i < std::size(sizes); ++i) {
        Packet p;
        std::snprintf(p.name.sta, sizeof p.name.sta, "%s", stations[i % 3]);
        std::snprintf(p.name.chn, sizeof p.name.chn, "%s", i % 2 ? "HHZ" : "LHZ");
        std::snprintf(p.name.loc, sizeof p.name.loc, "%s", i % 3 ? "00" : "  ");
        p.interval = 1 / kRates[i % std::size(kRates)];
        p.tofs = tofs;
        p.samples = packetSamples(sizes[i], uint32_t(i));
        tofs += 37.25;
        packets.push_back(p);
    }
    std::string want;
    for (const Packet &p : packets)
        want += referenceLines(cliStreamText(p.name), p.tofs, p.interval, p.samples.data(),
                               p.samples.size());
    const std::string got = sinkText([&](SampleSink &sink) {
        for (const Packet &p : packets)
            ASSERT_TRUE(sink.write(p.name, p.tofs, p.interval, p.samples.data(), p.samples.size()))
                << sink.error();
    });
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "the first difference at byte "
                             << std::mismatch(got.begin(), got.end(), want.begin()).first -
                                    got.begin();
}

TEST(CliTextSink, AStreamThatCannotBeWrittenFailsWithTheReason) {
    FILE *full = std::fopen("/dev/full", "wb");
    if (full == nullptr)
        GTEST_SKIP() << "no /dev/full";
    std::unique_ptr<SampleSink> sink = cliTextSink(full);
    const std::vector<int32_t> s = packetSamples(100000, 1);
    VEX_STREAM_NAME name{};
    std::snprintf(name.sta, sizeof name.sta, "A");
    const bool written = sink->write(name, 1267253400, 0.01, s.data(), s.size());
    EXPECT_FALSE(written && sink->finish(true));
    EXPECT_EQ(sink->error(), "cannot write the samples: No space left on device");
    std::fclose(full);
}

TEST(CliTextSink, APipeWithoutReaderFailsWithTheReason) {
    // Into a pipe the writer thread writes: its failure still stops the packet that cannot go
    // out, as a failed write of the sink's own does.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    struct sigaction ignore = {};
    struct sigaction before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    FILE *pipe = ::fdopen(fds[1], "wb");
    ASSERT_NE(pipe, nullptr);
    std::unique_ptr<SampleSink> sink = cliTextSink(pipe);
    const std::vector<int32_t> s = packetSamples(100000, 2);
    VEX_STREAM_NAME name{};
    std::snprintf(name.sta, sizeof name.sta, "A");
    EXPECT_FALSE(sink->write(name, 1267253400, 0.01, s.data(), s.size()));
    EXPECT_EQ(sink->error(), "cannot write the samples: Broken pipe");
    EXPECT_FALSE(sink->finish(true));
    EXPECT_EQ(sink->error(), "cannot write the samples: Broken pipe");
    sink.reset();
    std::fclose(pipe);
    sigaction(SIGPIPE, &before, nullptr);
}
