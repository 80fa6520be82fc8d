// halod's command line: every option lands in the config, bad ones are refused with a reason.

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

#include "server/halod_config.h"
#include "server/time_text.h"

namespace {

// Feeds literal command lines and time texts to halodParseArgs, halodParseSynthetic and
// halodParseTime and checks the outcome, the filled values and the error wording; no server is
// started. parse() puts a program name in front of the options, as in main's argv, and passes the
// count without a terminating null pointer. The tables of bad command lines build the same vector
// by hand, because their rows hold vectors rather than initializer lists. Expected messages are
// searched for as substrings, so the text around them may change but the quoted part may not.
HalodArgs parse(std::initializer_list<const char *> args, HalodConfig *config, std::string *error) {
    std::vector<const char *> argv = {"halod"};
    argv.insert(argv.end(), args.begin(), args.end());
    return halodParseArgs(int(argv.size()), argv.data(), config, error);
}

} // namespace

TEST(Config, EveryOptionLandsInTheConfig) {
    HalodConfig c;
    std::string error;
    ASSERT_EQ(parse({"--port",
                     "0",
                     "--bind=0.0.0.0",
                     "--port-file",
                     "/tmp/p",
                     "--max-clients",
                     "3",
                     "--timeout",
                     "1500",
                     "--client-timeout",
                     "5000",
                     "--client-sndbuf",
                     "65536",
                     "--client-rcvbuf",
                     "32768",
                     "--heartbeat",
                     "0.25",
                     "--mseed",
                     "a.mseed",
                     "--mseed",
                     "b.mseed",
                     "--synthetic",
                     "AB.HHZ.00:100:0:10",
                     "--int16",
                     "--compress16",
                     "--order",
                     "swapped",
                     "--packet-samples",
                     "50",
                     "--drop-after",
                     "3",
                     "--drop-every",
                     "--alert-after",
                     "2:9",
                     "--heartbeats-only",
                     "--packet-delay",
                     "40",
                     "--refuse-first",
                     "2",
                     "--malformed",
                     "keocmp",
                     "--verbose"},
                    &c, &error),
              HalodArgs::Run)
        << error;
    EXPECT_EQ(c.port, 0);
    EXPECT_EQ(c.bind, "0.0.0.0");
    EXPECT_EQ(c.portFile, "/tmp/p");
    EXPECT_EQ(c.maxClients, 3u);
    EXPECT_EQ(c.timeoutMs, 1500u);
    EXPECT_EQ(c.clientTimeoutMs, 5000u);
    EXPECT_EQ(c.clientSndbuf, 65536u);
    EXPECT_EQ(c.clientRcvbuf, 32768u);
    EXPECT_DOUBLE_EQ(c.heartbeatSec, 0.25);
    // A repeated --mseed adds a file, in command-line order, instead of replacing the one before.
    EXPECT_EQ(c.mseedFiles, (std::vector<std::string>{"a.mseed", "b.mseed"}));
    // An ASSERT, because the next lines index element 0 and must not run on an empty vector.
    ASSERT_EQ(c.synthetic.size(), 1u);
    EXPECT_EQ(c.synthetic[0].sta, "AB");
    EXPECT_EQ(c.synthetic[0].loc, "00");
    EXPECT_TRUE(c.int16 && c.compress16 && c.swapped && c.dropEvery && c.heartbeatsOnly &&
                c.verbose);
    EXPECT_EQ(c.packetSamples, 50u);
    EXPECT_EQ(c.dropAfter, 3);
    // 2:9 is split at the colon: the packet count 2 goes to alertAfter, the code 9 to alertCode.
    EXPECT_EQ(c.alertAfter, 2);
    EXPECT_EQ(c.alertCode, 9u);
    EXPECT_EQ(c.packetDelayMs, 40u);
    EXPECT_EQ(c.refuseFirst, 2u);
    EXPECT_EQ(c.malformed, HalodMalformed::Keocmp);
}

TEST(Config, DefaultsAndOrderNames) {
    HalodConfig c;
    std::string error;
    ASSERT_EQ(parse({}, &c, &error), HalodArgs::Run);
    EXPECT_EQ(c.port, 39136);
    EXPECT_EQ(c.bind, "127.0.0.1");
    EXPECT_EQ(c.timeoutMs, 30000u);
    // -1 means no drop and no alert.
    EXPECT_EQ(c.dropAfter, -1);
    EXPECT_EQ(c.alertAfter, -1);
    EXPECT_FALSE(c.swapped);
    // swapped is relative to the host: on a little-endian machine big sets it and little clears
    // it, on a big-endian one it is the other way round. Taking the expectation from the
    // compiler's byte-order macros lets the test hold on both.
    const bool little = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    ASSERT_EQ(parse({"--order", "big"}, &c, &error), HalodArgs::Run);
    EXPECT_EQ(c.swapped, little);
    // c is carried over from the call before, so an order name has to clear the flag as well as
    // set it: on a little-endian host big has just left it true.
    ASSERT_EQ(parse({"--order", "little"}, &c, &error), HalodArgs::Run);
    EXPECT_EQ(c.swapped, !little);
    ASSERT_EQ(parse({"--order", "native"}, &c, &error), HalodArgs::Run);
    EXPECT_FALSE(c.swapped);
    // Help is an outcome of its own, also when a valid option precedes it.
    EXPECT_EQ(parse({"--verbose", "--help"}, &c, &error), HalodArgs::Help);
}

TEST(Config, BadCommandLinesAreRefusedWithAReason) {
    struct Case {
        std::vector<const char *> args;
        const char *says;
    };
    // Each row breaks one rule. 65536 is one above the largest 16-bit port, and 12x would pass as
    // 12 if parsing stopped at the first non-digit. ABCDEFGH has 8 characters against the limit of
    // 7, rates 0 and 40000 both lie outside the accepted range, and 10:10 shows that END equal to
    // BEGIN is refused too. With only one time given the complaint is about the time format, with
    // none it is about the shape of the whole spec.
    const Case cases[] = {
        {{"--port", "65536"}, "--port"},
        {{"--port", "-1"}, "--port"},
        {{"--port", "12x"}, "--port"},
        {{"--port"}, "needs a value"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"stray"}, "unexpected argument"},
        {{"--bind", "localhost"}, "--bind"},
        {{"--max-clients", "0"}, "--max-clients"},
        {{"--timeout", "0"}, "--timeout: at least 1"},
        {{"--heartbeat", "0"}, "--heartbeat"},
        {{"--heartbeat", "abc"}, "--heartbeat"},
        {{"--order", "middle"}, "--order"},
        {{"--alert-after", "3"}, "--alert-after"},
        {{"--alert-after", "x:2"}, "--alert-after"},
        {{"--malformed", "everything"}, "--malformed"},
        {{"--compress16"}, "--compress16 needs --int16"},
        {{"--synthetic", "AB:100:0:10"}, "station and a channel"},
        {{"--synthetic", "ABCDEFGH.HHZ:100:0:10"}, "at most 7"},
        {{"--synthetic", "A*.HHZ:100:0:10"}, "wildcards"},
        {{"--synthetic", "AB.HHZ:0:0:10"}, "rate"},
        {{"--synthetic", "AB.HHZ:40000:0:10"}, "rate"},
        {{"--synthetic", "AB.HHZ:100:10:10"}, "after BEGIN"},
        {{"--synthetic", "AB.HHZ:100:yesterday:10"}, "ISO 8601"},
        {{"--synthetic", "AB.HHZ:100:0"}, "ISO 8601"},
        {{"--synthetic", "AB.HHZ:100"}, "expected STA.CHA.LOC:RATE:BEGIN:END"},
    };
    for (const Case &c : cases) {
        std::vector<const char *> argv = {"halod"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // A new config and message for each case, so text left by an earlier refusal cannot
        // satisfy the search below.
        HalodConfig config;
        std::string error;
        EXPECT_EQ(halodParseArgs(int(argv.size()), argv.data(), &config, &error), HalodArgs::Error)
            << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << "message: " << error;
    }
}

TEST(Config, SyntheticStreamsWithIsoTimes) {
    HalodSyntheticSpec s;
    std::string error;
    // ISO times contain colons themselves, so BEGIN and END cannot be found by simply cutting the
    // spec at every colon. The two times are an hour apart: 1267250400 + 3600 = 1267254000.
    ASSERT_TRUE(
        halodParseSynthetic("COLA.BHZ.10:20:2010-02-27T06:00:00Z:2010-02-27T07:00:00Z", &s, &error))
        << error;
    EXPECT_EQ(s.sta, "COLA");
    EXPECT_EQ(s.cha, "BHZ");
    EXPECT_EQ(s.loc, "10");
    EXPECT_EQ(s.rate, 20.0);
    EXPECT_EQ(s.begin, 1267250400.0);
    EXPECT_EQ(s.end, 1267254000.0);
    // Parsed into the same s, so the absent location must overwrite the 10 from above with an
    // empty string. It also mixes an epoch BEGIN with an ISO END that has a fraction and no Z,
    // which still counts as UTC.
    ASSERT_TRUE(halodParseSynthetic("AB.LHZ:0.1:1267250400:2010-02-27T07:00:00.5", &s, &error));
    EXPECT_EQ(s.loc, "");
    EXPECT_EQ(s.end, 1267254000.5);
}

TEST(TimeText, IsoAndEpochForms) {
    struct Case {
        const char *text;
        bool ok;
        double t;
    };
    // A date alone means midnight UTC: 1267228800 plus 24600 s for 06:50:00 gives 1267253400.
    // Times before 1970 are negative. 2000 is a leap year and 2001 is not, so only the former has
    // a 29 February. Hour 24, second 60, missing seconds and a UTC offset are refused, as are 1e9,
    // inf and 0x10, which strtod would accept as numbers.
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", true, 0.0},
        {"2010-02-27T06:50:00Z", true, 1267253400.0},
        {"2010-02-27T06:50:00.25", true, 1267253400.25},
        {"2010-02-27 06:50:00", true, 1267253400.0},
        {"2010-02-27", true, 1267228800.0},
        {"2000-02-29T00:00:00Z", true, 951782400.0},
        {"1969-12-31T23:59:59Z", true, -1.0},
        {"1267253400", true, 1267253400.0},
        {"1267253400.5", true, 1267253400.5},
        {"-10", true, -10.0},
        {"2001-02-29T00:00:00Z", false, 0},
        {"2010-13-01T00:00:00Z", false, 0},
        {"2010-02-27T24:00:00Z", false, 0},
        {"2010-02-27T06:60:00Z", false, 0},
        {"2010-02-27T06:50:60Z", false, 0},
        {"2010-02-27T06:50Z", false, 0},
        {"2010-02-27T06:50:00+01", false, 0},
        {"1e9", false, 0},
        {"inf", false, 0},
        {"", false, 0},
        {"0x10", false, 0},
    };
    for (const Case &c : cases) {
        double t = 0;
        EXPECT_EQ(halodParseTime(c.text, &t), c.ok) << c.text;
        // The time is compared only for accepted texts; what t holds after a refusal is left open.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(t, c.t) << c.text;
        }
    }
}

TEST(Config, LiveSyntheticStreams) {
    HalodConfig c;
    std::string error;
    ASSERT_EQ(parse({"--synthetic", "AB.HHZ.00:100:2010-02-27T06:00:00Z:now"}, &c, &error),
              HalodArgs::Run)
        << error;
    ASSERT_EQ(c.synthetic.size(), 1u);
    // The word now as END is what makes a stream live; BEGIN is still a fixed time.
    EXPECT_TRUE(c.synthetic[0].live);
    EXPECT_EQ(c.synthetic[0].begin, 1267250400.0);
    EXPECT_EQ(c.synthetic[0].rate, 100.0);
    // A new config, so that element 0 is surely this stream and not the live one above.
    HalodConfig plain;
    ASSERT_EQ(parse({"--synthetic", "AB.HHZ:1:0:10"}, &plain, &error), HalodArgs::Run);
    EXPECT_FALSE(plain.synthetic[0].live);

    // now is refused as BEGIN, and a live stream has its rate checked like one with a fixed end.
    const std::vector<std::pair<std::vector<const char *>, const char *>> bad = {
        {{"--synthetic", "AB.HHZ:100:now:now"}, "ISO 8601"},
        {{"--synthetic", "AB.HHZ:100:now"}, "ISO 8601"},
        {{"--synthetic", "AB.HHZ:0:0:now"}, "rate"},
    };
    for (const auto &[args, says] : bad) {
        std::vector<const char *> argv = {"halod"};
        argv.insert(argv.end(), args.begin(), args.end());
        HalodConfig config;
        EXPECT_EQ(halodParseArgs(int(argv.size()), argv.data(), &config, &error), HalodArgs::Error)
            << says;
        EXPECT_NE(error.find(says), std::string::npos) << "message: " << error;
    }
}

TEST(Config, Replays) {
    HalodConfig c;
    std::string error;
    ASSERT_EQ(parse({"--replay", "a.mseed", "--replay", "b.mseed", "--speed", "2.5"}, &c, &error),
              HalodArgs::Run)
        << error;
    EXPECT_EQ(c.replayFiles, (std::vector<std::string>{"a.mseed", "b.mseed"}));
    EXPECT_EQ(c.replaySpeed, 2.5);
    HalodConfig plain;
    ASSERT_EQ(parse({"--replay", "a.mseed"}, &plain, &error), HalodArgs::Run);
    // Without --speed the factor is 1.
    EXPECT_EQ(plain.replaySpeed, 1.0);

    // The first four factors are zero, negative, too large and not a number. In the fifth row the
    // factor 2 is fine, but there is no replay for it to apply to.
    const std::vector<std::pair<std::vector<const char *>, const char *>> bad = {
        {{"--replay", "a.mseed", "--speed", "0"}, "--speed: expected a factor"},
        {{"--replay", "a.mseed", "--speed", "-2"}, "--speed: expected a factor"},
        {{"--replay", "a.mseed", "--speed", "2000000"}, "--speed: expected a factor"},
        {{"--replay", "a.mseed", "--speed", "fast"}, "--speed: expected a factor"},
        {{"--speed", "2"}, "--speed needs --replay"},
        {{"--replay"}, "needs a value"},
    };
    for (const auto &[args, says] : bad) {
        std::vector<const char *> argv = {"halod"};
        argv.insert(argv.end(), args.begin(), args.end());
        HalodConfig config;
        EXPECT_EQ(halodParseArgs(int(argv.size()), argv.data(), &config, &error), HalodArgs::Error)
            << says;
        EXPECT_NE(error.find(says), std::string::npos) << "message: " << error;
    }
}
