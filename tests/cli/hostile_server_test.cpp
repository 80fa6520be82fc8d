// quaver-cli against servers that send what halod never would: broken or repeated packets,
// endless refusals, names and rates that are no text or number at all.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "cli/cli_main.h"
#include "cli_support.h"
#include "script_peer.h"
#include "transport/pack.h"

using namespace clitest;
using Clock = std::chrono::steady_clock;

namespace {

// The tests run quaver-cli's fetch, cnf and soh in-process against a ScriptPeer, whose lambda
// plays the server's side of each connection, and in one case against halod set to send a
// malformed packet. The helpers build the frames: ramp() gives samples whose value is their number
// in the window, abc() wraps them as good or refused packets, and alert() makes the message that
// ends a request. Each test then judges the exit status, the text on standard error and the
// samples written.
std::vector<int32_t> ramp(int32_t from, size_t n) {
    std::vector<int32_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = from + int32_t(i);
    return out;
}

std::vector<uint8_t> alert(uint32_t code) {
    std::vector<uint8_t> out(4);
    weftPackU32(out.data(), code);
    return out;
}

// This must stay the stream that fetchAbc() asks for, or the packets would count as another
// stream's.
const VEX_STREAM_NAME kAbc = streamName("ABC", "BHZ", "00");

// A packet of ABC's ramp from sample first, one sample per second from kT0; refused ones claim
// more samples than they carry.
std::vector<uint8_t> abc(size_t first, size_t n, bool refused = false) {
    // abc(10, 5, true) carries five samples and claims 500. Its time span still covers samples 10
    // to 14, which is the range the tests expect to see reported as missing.
    return packetPayload(kAbc, kT0 + double(first), ramp(int32_t(first), n),
                         refused ? int64_t(n) * 100 : -1);
}

struct Frame {
    uint32_t type;
    std::vector<uint8_t> payload;
};

// The message is looked for right behind "quaver-cli: fetch: ", so a failure text that begins with
// the stream name doesn't match the same text given as a warning.
struct RefusalCase {
    const char *name;
    std::vector<Frame> frames; // after the acknowledgment; "request complete" follows
    int status;
    const char *message; ///< part of standard error
    size_t lines;        ///< samples written
};

// The window includes both ends: at one sample per second from kT0, 06:00:00 to 06:00:19 holds
// samples 0 to 19, twenty in all.
CliRun fetchAbc(const ScriptPeer &peer, const std::string &timeout = "10") {
    return cli({"fetch", "--server", "127.0.0.1", "--port", peer.portText(), "--timeout", timeout,
                "--begin", "2010-02-27T06:00:00Z", "--end", "2010-02-27T06:00:19Z", "ABC.BHZ.00"});
}

size_t lineCount(const std::string &text) {
    return size_t(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

TEST(CliRefusedPackets, FailTheFetchOnlyWhenTheirSamplesNeverArrive) {
    const uint32_t ts = VEX_TYPE_GENERIC_TS;
    // The last case traced: samples 2 to 4 are refused, 0 to 2 and 5 to 14 arrive, then 14 to 19
    // are refused. Samples 2 and 14 came in good packets, so 3 to 4 and 15 to 19 are missing and 3
    // + 10 = 13 lines are written. Order doesn't matter: a good packet may come before or after
    // the refused one it covers.
    const RefusalCase cases[] = {
        {"samples that arrive in the next packet",
         {{ts, abc(0, 10)}, {ts, abc(10, 10, true)}, {ts, abc(10, 10)}},
         CLI_EXIT_OK,
         "warning: ABC.BHZ.00: 1 refused packet; every sample they held arrived",
         20},
        {"samples that arrived before, in two packets",
         {{ts, abc(0, 8)}, {ts, abc(8, 12)}, {ts, abc(4, 10, true)}},
         CLI_EXIT_OK,
         "warning: ABC.BHZ.00: 1 refused packet; every sample",
         20},
        {"samples before the window",
         {{ts, abc(0, 20)}, {ts, packetPayload(kAbc, kT0 - 10, ramp(0, 10), 1000)}},
         CLI_EXIT_OK,
         "warning: ABC.BHZ.00: 1 refused packet; every sample",
         20},
        {"a frame too short for a header",
         {{ts, abc(0, 10)}, {ts, std::vector<uint8_t>(20, 0)}, {ts, abc(10, 10)}},
         CLI_EXIT_OK,
         "warning: 1 refused frame too short for a packet header; they held no samples",
         20},
        {"samples that never arrive",
         {{ts, abc(0, 10)}, {ts, abc(10, 5, true)}, {ts, abc(15, 5)}},
         CLI_EXIT_FAILURE,
         "ABC.BHZ.00: 1 refused packet; the samples from 2010-02-27T06:00:10.000000Z to "
         "2010-02-27T06:00:14.000000Z are missing",
         15},
        {"some that never arrive, twice",
         {{ts, abc(2, 3, true)}, {ts, abc(0, 3)}, {ts, abc(5, 10)}, {ts, abc(14, 6, true)}},
         CLI_EXIT_FAILURE,
         "ABC.BHZ.00: 2 refused packets; the samples from 2010-02-27T06:00:03.000000Z to "
         "2010-02-27T06:00:04.000000Z, 2010-02-27T06:00:15.000000Z to "
         "2010-02-27T06:00:19.000000Z are missing",
         13},
    };
    for (const RefusalCase &c : cases) {
        ScriptPeer peer([&](WEFT_HANDLE *wh) {
            if (!acknowledgeRequest(wh))
                return;
            // A send that fails means the connection is gone, so the script stops there.
            for (const Frame &f : c.frames)
                if (!sendFrame(wh, f.type, f.payload))
                    return;
            // The server reports the request as complete in every case, so a failing status has to
            // come from the account of refused packets and not from a broken connection.
            sendFrame(wh, WEFT_TYPE_ALERT, alert(WEFT_ALERT_DONE));
        });
        const CliRun r = fetchAbc(peer);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(std::string("quaver-cli: fetch: ") + c.message), std::string::npos)
            << c.name << "\n"
            << r.err;
        // Every good packet's samples are written whatever became of the refused ones.
        EXPECT_EQ(r.lines().size(), c.lines) << c.name;
        // A sample from before the window, such as those at kT0 - 10, would show 05:59 here.
        for (const std::string &line : r.lines())
            EXPECT_EQ(line.rfind("ABC.BHZ.00 2010-02-27T06:00:", 0), 0u) << line;
    }
}

// halod's own broken extra packet among the good ones: every sample of the window arrives.
TEST(CliRefusedPackets, ABrokenExtraPacketFromHalodIsAWarning) {
    HalodConfig config;
    config.mseedFiles = {QUAVER_DEMO_MSEED};
    config.malformed = HalodMalformed::Nsamp;
    Halod halod(config);
    const CliRun r = cli({"fetch", "--port", halod.portText(), "--begin", "2010-02-27T06:50:00Z",
                          "--end", "2010-02-27T07:00:00Z", "COLA.LHZ.00"});
    EXPECT_EQ(r.status, CLI_EXIT_OK) << r.err;
    EXPECT_NE(r.err.find("quaver-cli: fetch: warning: COLA.LHZ.00: 1 refused packet"),
              std::string::npos)
        << r.err;
    // Ten minutes at one sample per second.
    EXPECT_EQ(r.lines().size(), 600u);
}

// Refused or repeated packets are no progress: --timeout ends the fetch, and standard error
// says each thing once.
TEST(CliRefusedPackets, ServerSendingNothingNewIsGivenUpAfterTheTimeout) {
    // The two rounds are a server whose packets are all refused and one that repeats a single good
    // sample.
    for (const bool refused : {true, false}) {
        // The count outlives each run of the script, which may happen once per connection, and is
        // declared before the peer that refers to it.
        std::atomic<int> connections{0};
        ScriptPeer peer([&](WEFT_HANDLE *wh) {
            if (!acknowledgeRequest(wh))
                return;
            // Later connections end at once, so that a client that never gives up still ends.
            const auto until = Clock::now() + std::chrono::seconds(connections++ == 0 ? 10 : 0);
            for (size_t i = 0; Clock::now() < until && !peer.stopping(); ++i) {
                // Refused packets walk through all twenty samples of the window, so none is ever
                // delivered. In the other round sample 0 is progress the first time and a repeat
                // from then on.
                if (!sendFrame(wh, VEX_TYPE_GENERIC_TS, abc(refused ? i % 20 : 0, 1, refused)))
                    return;
                // The short pause every 64 frames keeps the loop from sending flat out while still
                // flooding the client.
                if (i % 64 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            sendFrame(wh, WEFT_TYPE_ALERT, alert(WEFT_ALERT_DONE));
        });
        const auto started = Clock::now();
        const CliRun r = fetchAbc(peer, "1");
        const double took = std::chrono::duration<double>(Clock::now() - started).count();
        EXPECT_EQ(r.status, CLI_EXIT_FAILURE) << refused << "\n" << r.err.substr(0, 2000);
        EXPECT_NE(r.err.find("quaver-cli: no data from 127.0.0.1:" + peer.portText() + " for 1 s"),
                  std::string::npos)
            << r.err.substr(0, 2000);
        // Far above the 1 s timeout and well below 10 s, so the fetch must have ended by itself
        // and not because the script did.
        EXPECT_LT(took, 6.0) << "the server sends for 10 s";
        // The bound holds however many frames were refused, as repeats are counted and not
        // printed.
        EXPECT_LT(lineCount(r.err), 12u) << r.err.substr(0, 2000);
    }
}

// One script answers both commands and tells them apart by the type of the request frame: cnf gets
// six stream entries, anything else gets a single time span.
TEST(CliServerText, ControlCharactersPrintEscapedAndPlainCodesAsTheyAre) {
    ScriptPeer peer([](WEFT_HANDLE *wh) {
        uint8_t buf[64];
        WEFT_FRAME frame;
        if (!weftRecvFrame(wh, &frame, buf, sizeof buf))
            return;
        if (frame.type == VEX_TYPE_CNF_REQ) {
            sendFrame(wh, VEX_TYPE_CNF, cnfPayload(streamName("COLA", "LHZ", "00"), 1, 1));
            sendFrame(wh, VEX_TYPE_CNF, cnfPayload(streamName("AB\nCD", "H\tZ", "\x1b["), 20, 1));
            sendFrame(wh, VEX_TYPE_CNF, cnfPayload(streamName("SL\\SH", "\x7f\x80Z", ""), 1, 1));
            // A rate with a zero in either field can't be turned into samples per second, so the
            // raw pair is expected in its place.
            sendFrame(wh, VEX_TYPE_CNF, cnfPayload(streamName("ZERO", "BHZ", ""), 0, 0));
            sendFrame(wh, VEX_TYPE_CNF, cnfPayload(streamName("ZERO", "BHN", ""), 0, 1));
            sendFrame(wh, VEX_TYPE_CNF, cnfPayload(streamName("ZERO", "BHE", ""), 1, 0));
        } else {
            sendFrame(wh, VEX_TYPE_SOH, sohPayload(streamName("A\rB", "BHZ", ""), kT0, kT0 + 1));
        }
        // The null message marks the end of the list; the client reads entries until it comes.
        weftSendEmptyMessage(wh, WEFT_TYPE_NULL);
    });
    const CliRun cnf = cli({"cnf", "--server", "127.0.0.1", "--port", peer.portText()});
    EXPECT_EQ(cnf.status, 0) << cnf.err;
    // Newline and tab have short escapes, other control bytes and 0x80 become two-digit hex, and a
    // backslash is doubled so that a real one can't be taken for the start of an escape. An empty
    // location prints as two dashes.
    EXPECT_EQ(cnf.lines(),
              (std::vector<std::string>{"COLA.LHZ.00 1", "AB\\nCD.H\\tZ.\\x1b[ 20",
                                        "SL\\\\SH.\\x7f\\x80Z.-- 1", "ZERO.BHZ.-- srate(0,0)",
                                        "ZERO.BHN.-- srate(0,1)", "ZERO.BHE.-- srate(1,0)"}));
    const CliRun soh = cli({"soh", "--server", "127.0.0.1", "--port", peer.portText()});
    EXPECT_EQ(soh.status, 0) << soh.err;
    EXPECT_EQ(soh.out, "A\\x0dB.BHZ.-- 2010-02-27T06:00:00.000000Z 2010-02-27T06:00:01.000000Z\n");
}
