// The quaver-cli program itself, run as a child process: its output and its Ctrl-C.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

#include "cli_child.h"
#include "cli_support.h"

using namespace clitest;
using Clock = std::chrono::steady_clock;

namespace {

using Child = CliChild;

HalodConfig demoConfig() {
    HalodConfig c;
    c.mseedFiles = {QUAVER_DEMO_MSEED};
    return c;
}

} // namespace

TEST(CliProgram, PrintsWhatTheLibraryPrints) {
    Halod halod(demoConfig());
    TempDir dir;
    const std::vector<std::string> args = {"soh", "--server", "127.0.0.1", "--port",
                                           halod.portText()};
    Child child(args, dir.path("out"), dir.path("err"));
    ASSERT_EQ(child.wait(std::chrono::seconds(20)), 0) << wholeFile(dir.path("err"));
    // The same arguments against the same server, run inside the test, give the expected text.
    const CliRun inProcess = cli(args);
    EXPECT_EQ(wholeFile(dir.path("out")), inProcess.out);
    // rfind from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(wholeFile(dir.path("out")).rfind("COLA.LHZ.00 2010-02-27T06:50:00.069539Z ", 0), 0u);
}

TEST(CliProgram, CtrlCWritesWhatArrivedAndExitsWith130) {
    HalodConfig config = demoConfig();
    // At 10 samples a packet the 4200 samples make 420 packets, about 4 s with the delay, long
    // enough for the signal to come midway.
    config.packetSamples = 10;
    config.packetDelayMs = 10;
    Halod halod(config);
    TempDir dir;
    const std::string out = dir.path("out"), err = dir.path("err");
    Child child({"fetch", "--server", "127.0.0.1", "--port", halod.portText(), "--begin",
                 "2010-02-27T06:00:00", "--end", "2010-02-27T08:00:00", "COLA.LHZ.00"},
                out, err);
    // Wait until output reaches the file (standard output is block-buffered into a file).
    const auto limit = Clock::now() + std::chrono::seconds(20);
    // The loop ends on output or at the limit, and the check after it tells which. Signalling
    // earlier could stop the program before it wrote a line.
    while (wholeFile(out).empty() && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(wholeFile(out).empty()) << wholeFile(err);
    child.signal(SIGINT);
    // 130 is 128 plus SIGINT's number 2, as shells report it.
    EXPECT_EQ(child.wait(std::chrono::seconds(10)), 130) << wholeFile(err);

    const std::string text = wholeFile(out);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last line is whole";
    const size_t lines = size_t(std::count(text.begin(), text.end(), '\n'));
    // The whole stream is 70 minutes at one sample per second, 4200 lines; fewer shows that the
    // signal cut the transfer short.
    EXPECT_LT(lines, 4200u);
    EXPECT_EQ(text.rfind("COLA.LHZ.00 2010-02-27T06:50:00.069539Z ", 0), 0u);
    EXPECT_NE(wholeFile(err).find("quaver-cli: interrupted"), std::string::npos) << wholeFile(err);
}
