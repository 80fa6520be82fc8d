#pragma once
// halod's settings: where it listens, what it serves, how it writes packets and which faults it
// injects for tests. The command line fills the same record that in-process users set directly.

#include <cstdint>
#include <string>
#include <vector>

#include "server/stream_store.h"
#include "util/default_port.h"

struct LOGIO;

/// Kinds of broken output for fault tests (--malformed).
enum class HalodMalformed {
    None,
    Tag,       ///< a packet frame whose tag is not "WEFT", then the connection is closed
    Length,    ///< a frame preamble announcing a payload longer than any client buffer, then close
    Signature, ///< a packet frame with a 41-byte signature, then close
    Nbytes,    ///< an extra packet whose nbytes reaches past the frame payload
    Nsamp,     ///< an extra uncompressed packet whose nsamp needs more data than it carries
    Keocmp,    ///< an extra keocmp packet whose data ends before nsamp values
    Ack,       ///< a time-window entry of the acknowledgment with a payload cut short
};

struct HalodConfig {
    int port = UTIL_DEFAULT_PORT;   ///< 0: an ephemeral port
    std::string bind = "127.0.0.1"; ///< dotted IPv4 address to listen on; 0.0.0.0 for any
    std::string portFile;           ///< where the bound port number is written (halodMain)
    std::vector<std::string> mseedFiles;
    std::vector<HalodSyntheticSpec> synthetic;
    std::vector<std::string> replayFiles; ///< recordings served as if they were arriving now
    double replaySpeed = 1.0;             ///< how fast the replays run, times real time
    unsigned maxClients = 64;             ///< clients served at once; more get alert 5
    /// Longest a client may take for one frame, the wait before it included, so that silent or
    /// trickling clients can't hold a place; also bounds each wait while sending to a client.
    uint32_t timeoutMs = 30000;
    uint32_t clientTimeoutMs = 0; ///< handshake parameter 3; 0: not sent
    uint32_t clientSndbuf = 0;    ///< handshake parameter 4; 0: not sent
    uint32_t clientRcvbuf = 0;    ///< handshake parameter 5; 0: not sent
    double heartbeatSec = 10.0;   ///< heartbeat interval while idle
    bool int16 = false;           ///< type-2 packets where the samples fit
    bool compress16 = false;      ///< keocmp type-2 packets too
    bool swapped = false;         ///< byte-reversed uncompressed samples, order byte 1
    /// Samples per packet at most; 0: as many as fit. Live streams send packets of exactly
    /// this many samples (0: a second's worth), aligned on their first sample.
    size_t packetSamples = 0;
    bool verbose = false; ///< progress lines (level 7) in the log
    LOGIO *log = nullptr; ///< in-process log; null: halod's own log on standard output

    // Fault injection. "First" means the first data request the server serves, unless dropEvery.
    int64_t dropAfter = -1;  ///< close without alert after this many packets; -1: off
    bool dropEvery = false;  ///< dropAfter, alertAfter and malformed on every request
    int64_t alertAfter = -1; ///< send alertCode after this many packets, then close
    uint32_t alertCode = 0;
    bool heartbeatsOnly = false; ///< after the acknowledgment only heartbeats
    uint32_t packetDelayMs = 0;  ///< pause before each packet
    unsigned refuseFirst = 0;    ///< close the first N accepted connections at once
    HalodMalformed malformed = HalodMalformed::None;
};

enum class HalodArgs { Run, Help, Error };

/// Fills config from the command line (argv[0] is the program name). Error leaves the reason in
/// error; Help means --help was given.
HalodArgs halodParseArgs(int argc, const char *const *argv, HalodConfig *config,
                         std::string *error);

/// The --help text.
const char *halodUsage();

/// Parses STA.CHA.LOC:RATE:BEGIN:END (the location may be empty or left out; END "now" makes a
/// live stream that grows with the wall clock from BEGIN on); false with the reason in error.
bool halodParseSynthetic(const std::string &text, HalodSyntheticSpec *spec, std::string *error);
