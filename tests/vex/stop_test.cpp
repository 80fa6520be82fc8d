// vexStop from another thread while the caller watches a cancel flag of its own, and what the
// connection keeps of its parameter block for a reconnection.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "support.h"

using namespace vextest;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

// Runs one read on another thread. Once ready() holds and the reader has had time to settle into
// its wait, vexStop is called; the caller's own flag is raised 5 s later as a safety net, so that
// a read vexStop fails to end still ends. Returns how long the read went on after vexStop.
Clock::duration readUntilStopped(VEX_CONNECTION *vc, std::atomic<bool> *own,
                                 const std::function<bool()> &ready, VexReadStatus *status) {
    std::atomic<bool> returned{false};
    VEX_GENERIC_TS *pkt = nullptr;
    std::thread reader([&] {
        pkt = vexReadGenericTS(vc, status);
        returned = true;
    });
    const auto readyLimit = Clock::now() + 20s;
    while (!ready() && Clock::now() < readyLimit)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(150ms);
    const auto stopped = Clock::now();
    vexStop(vc);
    while (!returned && Clock::now() - stopped < 5s)
        std::this_thread::sleep_for(1ms);
    const auto took = Clock::now() - stopped;
    own->store(true);
    reader.join();
    EXPECT_EQ(pkt, nullptr);
    return took;
}

enum class Where { FrameWait, ResumePause, ConnectRetryPause };

struct StopCase {
    const char *name;
    Where where;
};

void PrintTo(const StopCase &c, std::ostream *os) {
    *os << c.name;
}

class StopWithOwnFlag : public testing::TestWithParam<StopCase> {};

// A server that acknowledges and then, as told, stays quiet or drops the connection.
TestPeer::Script ackThen(bool drop) {
    return [drop](WEFT_HANDLE *wh, int) {
        VEX_DATA_REQUEST req;
        if (!readRequest(wh, &req) || !sendAck(wh, req) || drop)
            return;
        uint8_t buf[64];
        WEFT_FRAME frame;
        weftRecvFrame(wh, &frame, buf, sizeof buf); // ends when the client or the peer stops
    };
}

} // namespace

// Every wait of a read ends within a fraction of a second of vexStop, also when the caller passed
// a cancel flag of its own that stays down. The bound of 500 ms is far above the 50 ms slices of
// the waits, so a loaded machine passes, and far below the 3 s time-out and the minute-long
// pauses a wait that missed vexStop would sit out.
TEST_P(StopWithOwnFlag, EndsTheReadPromptly) {
    const StopCase &c = GetParam();
    std::optional<TestPeer> peer;
    peer.emplace(ackThen(c.where != Where::FrameWait), 3000);
    LogCapture log(7);
    VEX_PARAM par = peer->param(log.log(), c.where == Where::ResumePause ? 60000 : 10);
    std::atomic<bool> own{false};
    par.attr.cancel = &own;
    if (c.where == Where::ConnectRetryPause)
        par.attr.delay = 60000;
    VexRequestPtr req(vexAllocSimpleDataRequest(1000, 2000, "A.BHZ.00"));
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc);
    if (c.where == Where::ConnectRetryPause)
        peer.reset(); // the server is gone: every attempt is refused

    std::function<bool()> ready = [] { return true; };
    if (c.where == Where::ResumePause)
        ready = [&] { return !log.matching("vexReadGenericTS:ReadNextFrame").empty(); };
    if (c.where == Where::ConnectRetryPause)
        ready = [&] { return !log.matching("weftConnect: delay 60000 msec").empty(); };
    VexReadStatus status = VEX_READ_PACKET;
    const auto took = readUntilStopped(vc.get(), &own, ready, &status);
    EXPECT_EQ(status, VEX_READ_STOPPED);
    EXPECT_LT(took, 500ms) << "the read went on for " << std::chrono::duration<double>(took).count()
                           << " s after vexStop";
}

INSTANTIATE_TEST_SUITE_P(Stop, StopWithOwnFlag,
                         testing::Values(StopCase{"FrameWait", Where::FrameWait},
                                         StopCase{"ResumePause", Where::ResumePause},
                                         StopCase{"ConnectRetryPause", Where::ConnectRetryPause}),
                         [](const testing::TestParamInfo<StopCase> &info) {
                             return info.param.name;
                         });

namespace {

std::string readText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t countOf(const std::string &text, const std::string &piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

} // namespace

// The traffic log path of the parameter block is the caller's text, which it may reuse or free
// as soon as the connection is made; a reconnection long after must still log to the path given.
TEST(TrafficLog, ReconnectionKeepsThePathGivenAtOpening) {
    char dirName[] = "/tmp/vex_stop_test_XXXXXX";
    ASSERT_NE(mkdtemp(dirName), nullptr);
    const fs::path dir = dirName;
    const std::string given = (dir / "given.log").string();
    const std::string other = (dir / "other.log").string();

    TestPeer peer([](WEFT_HANDLE *wh, int index) {
        VEX_DATA_REQUEST req;
        if (!readRequest(wh, &req) || !sendAck(wh, req) || index == 0)
            return; // the first connection is dropped after the acknowledgment
        sendPayload(wh, WEFT_TYPE_ALERT, u32Bytes(WEFT_ALERT_DONE));
    });
    VEX_PARAM par = peer.param();
    std::vector<char> path(given.begin(), given.end());
    path.resize(given.size() + other.size() + 1, '\0');
    par.attr.log = path.data();
    VexRequestPtr req(vexAllocSimpleDataRequest(1000, 2000, "A.BHZ.00"));
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    ASSERT_TRUE(vc);
    std::snprintf(path.data(), path.size(), "%s", other.c_str()); // the caller reuses its buffer

    VexReadStatus status = VEX_READ_AGAIN;
    const auto limit = Clock::now() + 10s;
    while (status != VEX_READ_DONE && Clock::now() < limit)
        vexReadGenericTS(vc.get(), &status);
    vc.reset();
    EXPECT_EQ(status, VEX_READ_DONE);
    EXPECT_EQ(peer.accepted(), 2);

    EXPECT_FALSE(fs::exists(other));
    const std::string traffic = readText(given);
    EXPECT_EQ(countOf(traffic, " type=1 payload len=52"), 2u) << "a hello on each connection";
    EXPECT_EQ(countOf(traffic, "RECV preamble peer="), 13u) << "two handshakes and acknowledgments"
                                                            << " of 5 frames, then the alert";
    fs::remove_all(dir);
}
