// cnf, soh and fetch against halod serving the demo file, and how they end when the server is
// away, silent, or the user interrupts.

#include <chrono>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <libmseed.h>
#include <thread>

#include "cli/cli_main.h"
#include "cli_support.h"

using namespace clitest;
using Clock = std::chrono::steady_clock;

namespace {

// The demo file's one trace, as libmseed decodes it.
struct Demo {
    Demo() {
        std::vector<Trace> traces = readTraces(QUAVER_DEMO_MSEED);
        EXPECT_EQ(traces.size(), 1u);
        if (!traces.empty())
            trace = traces[0];
        // At this magnitude a double resolves about a quarter of a microsecond, so rounding to the
        // nearest tick recovers the exact start, where cutting off could land one tick early.
        start = hptime_t(std::llround(trace.begin * HPTMODULUS));
    }
    // libmseed's own text for the time of sample i, in quaver-cli's form.
    std::string timeText(size_t i) const {
        char text[64];
        // Counts one second per sample, which fits the demo trace and no other rate.
        ms_hptime2isotimestr(start + hptime_t(i) * HPTMODULUS, text, 1);
        return std::string(text) + "Z";
    }
    Trace trace;
    hptime_t start = 0;
};

HalodConfig demoConfig() {
    HalodConfig c;
    c.mseedFiles = {QUAVER_DEMO_MSEED};
    return c;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

} // namespace

TEST(CliCommands, CnfAndSohListTheStreams) {
    HalodConfig config = demoConfig();
    config.synthetic = {{"SYN", "HHZ", "00", 100, kT0, kT0 + 600},
                        {"SLOW", "VHZ", "", 0.1, kT0, kT0 + 3600}};
    Halod halod(config);
    Demo demo;

    const CliRun cnf = cli({"cnf", "--server", "127.0.0.1", "--port", halod.portText()});
    EXPECT_EQ(cnf.status, 0) << cnf.err;
    // The streams come out sorted by name, although SYN is configured before SLOW, and an empty
    // location is printed as two dashes.
    EXPECT_EQ(cnf.lines(),
              (std::vector<std::string>{"COLA.LHZ.00 1", "SLOW.VHZ.-- 0.1", "SYN.HHZ.00 100"}));

    const CliRun soh = cli({"soh", "--server=127.0.0.1", "--port=" + halod.portText()});
    EXPECT_EQ(soh.status, 0) << soh.err;
    // A configured end is exclusive: 100 samples a second for 600 seconds put the last one at
    // 06:09:59.99, and one every 10 seconds for an hour puts it at 06:59:50. Index 4199 is the
    // last of the demo's 4200 samples.
    EXPECT_EQ(soh.lines(),
              (std::vector<std::string>{
                  "COLA.LHZ.00 " + demo.timeText(0) + " " + demo.timeText(4199),
                  "SLOW.VHZ.-- 2010-02-27T06:00:00.000000Z 2010-02-27T06:59:50.000000Z",
                  "SYN.HHZ.00 2010-02-27T06:00:00.000000Z 2010-02-27T06:09:59.990000Z"}));
}

TEST(CliCommands, FetchWritesTheWindowSampleForSampleAsLibmseedDecodesIt) {
    HalodConfig config = demoConfig();
    config.packetSamples = 64;
    Halod halod(config);
    Demo demo;
    // Sample 100 to sample 700, with bounds between samples.
    const CliRun r = cli({"fetch", "--port", halod.portText(), "--begin",
                          demo.timeText(100).substr(0, 19) /* 06:51:40, just before */, "--end",
                          std::to_string(demo.trace.begin + 700.5), "COLA.LHZ.00"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;
    const std::vector<std::string> lines = r.lines();
    // Samples 100 to 700 with both ends included make 601. The begin is cut to whole seconds
    // without a zone, and the end is given as epoch seconds half a second past sample 700, so two
    // time forms are covered as well.
    ASSERT_EQ(lines.size(), 601u);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string want = "COLA.LHZ.00 " + demo.timeText(100 + i) + " " +
                                 std::to_string(demo.trace.samples[100 + i]);
        ASSERT_EQ(lines[i], want) << "line " << i;
    }
}

TEST(CliCommands, FetchOfSeveralStreamsKeepsArrivalOrder) {
    HalodConfig config = demoConfig();
    config.synthetic = {{"SYN", "HHZ", "", 20, kT0, kT0 + 3 * 3600}};
    config.packetSamples = 100;
    Halod halod(config);
    Demo demo;
    const CliRun r = cli({"fetch", "--port", halod.portText(), "--begin", "2010-02-27T06:50:00",
                          "--end", "2010-02-27T08:00:00Z", "SYN.HHZ+COLA.LHZ.00"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<int32_t> cola;
    size_t syn = 0;
    // Starting with the stream requested first means that a change of label can just be to COLA; a
    // return to SYN fails the assertion in the loop.
    std::string previous = "SYN.HHZ.--";
    for (const std::string &line : r.lines()) {
        const std::string label = line.substr(0, line.find(' '));
        ASSERT_TRUE(label == "SYN.HHZ.--" || label == "COLA.LHZ.00") << line;
        if (label != previous) {
            ASSERT_EQ(label, "COLA.LHZ.00") << "the streams come one after the other";
        }
        previous = label;
        if (label == "SYN.HHZ.--")
            ++syn;
        else
            cola.push_back(std::stoi(line.substr(line.rfind(' ') + 1)));
    }
    // From 06:50 to 08:00 is 70 minutes, or 84000 samples at 20 a second, plus the one that falls
    // exactly on the end, since the window includes it.
    EXPECT_EQ(syn, 70u * 60 * 20 + 1);
    EXPECT_EQ(cola, demo.trace.samples);
}

TEST(CliCommands, AServerThatCannotBeReachedEndsAfterTheTimeout) {
    const std::string port = std::to_string(deadPort());
    const std::vector<std::vector<std::string>> lines = {
        {"cnf", "--server", "127.0.0.1", "--port", port, "--timeout", "1"},
        {"soh", "--port", port, "--timeout", "1"},
        {"fetch", "--port", port, "--timeout", "1", "--begin", "0", "--end", "10", "A.B"}};
    for (const std::vector<std::string> &args : lines) {
        const auto started = Clock::now();
        const CliRun r = cli(args);
        const double took = seconds(Clock::now() - started);
        EXPECT_EQ(r.status, CLI_EXIT_FAILURE) << args[0];
        EXPECT_NE(r.err.find("quaver-cli: no answer from"), std::string::npos) << r.err;
        // The port refuses connections at once, so the time taken shows that the command waits out
        // its time-out and doesn't give up at the first refusal. The lower bound leaves a little
        // room for clock differences, the upper one for a busy machine.
        EXPECT_GE(took, 0.9) << args[0];
        EXPECT_LT(took, 8.0) << args[0];
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(CliCommands, AServerThatSendsNoDataEndsAfterTheTimeout) {
    HalodConfig config = demoConfig();
    // The server is reachable but delivers no samples, so the expected message speaks of missing
    // data and not of a missing answer. Heartbeats at 0.2 seconds come several times within the
    // 1.5 second time-out and must not keep the fetch waiting.
    config.heartbeatsOnly = true;
    config.heartbeatSec = 0.2;
    Halod halod(config);
    const auto started = Clock::now();
    const CliRun r = cli({"fetch", "--port", halod.portText(), "--timeout", "1.5", "--begin",
                          "2010-02-27T06:00:00", "--end", "2010-02-27T08:00:00", "COLA.LHZ.00"});
    const double took = seconds(Clock::now() - started);
    EXPECT_EQ(r.status, CLI_EXIT_FAILURE);
    // No --server was given, so the message names the default host.
    EXPECT_NE(r.err.find("quaver-cli: no data from localhost:"), std::string::npos) << r.err;
    EXPECT_GE(took, 1.4);
    EXPECT_LT(took, 10.0);
}

TEST(CliCommands, AnInterruptedFetchKeepsWhatArrivedAndReturns130) {
    HalodConfig config = demoConfig();
    // Ten samples a packet with 20 ms between packets spread the 4200 samples over about 8.4
    // seconds, so the interrupt arrives while the fetch is still under way.
    config.packetSamples = 10;
    config.packetDelayMs = 20;
    Halod halod(config);
    Demo demo;
    // The interrupt is state of the whole process. It is cleared before the run so that an old one
    // can't end it, and again afterwards for the sake of later tests.
    quaverCliClearInterrupt();
    // cli() blocks this thread, so another one has to interrupt it. It waits for the server to
    // accept a connection, for 20 seconds at most, and then lets some data through.
    std::thread user([&] {
        const auto limit = Clock::now() + std::chrono::seconds(20);
        while (halod.server().accepted() == 0 && Clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        quaverCliRaiseInterrupt(SIGINT);
    });
    const CliRun r = cli({"fetch", "--port", halod.portText(), "--begin", "2010-02-27T06:00:00",
                          "--end", "2010-02-27T08:00:00", "COLA.LHZ.00"});
    // The thread refers to halod, so it has to end before that goes out of scope.
    user.join();
    quaverCliClearInterrupt();
    // A shell reports a program ended by a signal as 128 plus its number, here 130.
    EXPECT_EQ(r.status, 128 + SIGINT);
    EXPECT_NE(r.err.find("quaver-cli: interrupted"), std::string::npos) << r.err;
    const std::vector<std::string> lines = r.lines();
    EXPECT_LT(lines.size(), 4200u);
    // Output may be empty, but it must not stop in the middle of a line. The loop then checks that
    // the lines are an unbroken run from the first sample on.
    EXPECT_TRUE(r.out.empty() || r.out.back() == '\n');
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i],
                  "COLA.LHZ.00 " + demo.timeText(i) + " " + std::to_string(demo.trace.samples[i]));
}

TEST(CliCommands, PacketsThatCannotBeDecodedFailTheFetchAfterTheRest) {
    HalodConfig config = demoConfig();
    config.synthetic = {{"ABC", "HHZ", "00", 100, kT0, kT0 + 60}};
    config.int16 = true;
    config.compress16 = true; // ABC's samples fit 16 bits: keocmp type-2 packets, undecodable
    Halod halod(config);
    Demo demo;
    const CliRun r = cli({"fetch", "--port", halod.portText(), "--begin", "2010-02-27T06:00:00",
                          "--end", "2010-02-27T08:00:00", "ABC.HHZ.00+COLA.LHZ.00"});
    // The undecodable stream is requested first, so its failure must set the status without
    // stopping the one after it.
    EXPECT_EQ(r.status, CLI_EXIT_FAILURE);
    // ABC's whole minute is missing: it is named, from its first sample to its last.
    EXPECT_NE(r.err.find("quaver-cli: fetch: ABC.HHZ.00: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the samples from 2010-02-27T06:00:00.000000Z to "
                         "2010-02-27T06:00:59.990000Z are missing"),
              std::string::npos)
        << r.err;
    size_t cola = 0;
    // The label and its space are 12 characters long, and each matching line adds one.
    for (const std::string &line : r.lines())
        cola += line.compare(0, 12, "COLA.LHZ.00 ") == 0;
    EXPECT_EQ(cola, demo.trace.samples.size()) << "the readable stream arrived whole";
}

TEST(CliCommands, SixteenBitAndByteSwappedPacketsGiveTheSameLines) {
    auto fetchWith = [](bool int16, bool swapped) {
        HalodConfig config;
        config.synthetic = {{"ABC", "HHZ", "00", 100, kT0, kT0 + 120}};
        config.int16 = int16;
        config.swapped = swapped;
        config.packetSamples = 250;
        // Each call gets a server of its own, which is stopped when the lambda returns, after the
        // result has been made.
        Halod halod(config);
        return cli({"fetch", "--port", halod.portText(), "--begin", "2010-02-27T06:00:00", "--end",
                    "2010-02-27T06:02:00", "ABC.HHZ.00"});
    };
    const CliRun plain = fetchWith(false, false);
    ASSERT_EQ(plain.status, 0) << plain.err;
    // 120 seconds at 100 samples make 12000. There is no extra one for the end of the window,
    // because the stream stops just short of 06:02:00.
    ASSERT_EQ(plain.lines().size(), 12000u);
    // The data is asked for keocmp-compressed; only the 16-bit packets come uncompressed, in
    // either byte order.
    for (const auto &[int16, swapped] : {std::pair{true, false}, {true, true}}) {
        const CliRun r = fetchWith(int16, swapped);
        EXPECT_EQ(r.status, 0) << r.err;
        // The whole text is compared, so a sample read in the wrong byte order would show up as a
        // different number.
        EXPECT_EQ(r.out, plain.out) << "int16 " << int16 << ", swapped " << swapped;
    }
}
