#pragma once
// A scripted stand-in server for quaver-cli tests: whatever halod would never send (broken,
// repeated or oddly named packets and records). It listens on 127.0.0.1 at an ephemeral port,
// answers the handshake of each connection and runs the test's script on it; the script's loops
// end when the peer is destroyed (stopping()).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "transport/weft.h"
#include "util/logio.h"
#include "vex/vex.h"

namespace clitest {

class ScriptPeer {
public:
    using Script = std::function<void(WEFT_HANDLE *wh)>;
    explicit ScriptPeer(Script script);
    ~ScriptPeer();
    ScriptPeer(const ScriptPeer &) = delete;
    ScriptPeer &operator=(const ScriptPeer &) = delete;

    std::string portText() const { return std::to_string(port_); }
    bool stopping() const { return stop_.load(); }

private:
    void run();

    Script script_;
    LOGIO quiet_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

/// Sends one frame; false when the client has gone.
bool sendFrame(WEFT_HANDLE *wh, uint32_t type, std::vector<uint8_t> payload);
/// Reads a data request up to its closing frame and acknowledges it as asked; false when the
/// client has gone or sent something else.
bool acknowledgeRequest(WEFT_HANDLE *wh);
/// Waits for one frame of the given type (a query's request frame).
bool expectFrame(WEFT_HANDLE *wh, uint32_t type);

VEX_STREAM_NAME streamName(const char *sta, const char *chn, const char *loc);

/// An uncompressed packet of 32-bit samples, one per second from tofs, in host order; nsamp
/// may be set to something the data does not hold.
std::vector<uint8_t> packetPayload(const VEX_STREAM_NAME &name, double tofs,
                                   const std::vector<int32_t> &samples, int64_t nsamp = -1);
/// A configuration record (type 1011) with the given sample-rate codes.
std::vector<uint8_t> cnfPayload(const VEX_STREAM_NAME &name, int16_t factor, int16_t multiplier);
/// A state-of-health record (type 1009).
std::vector<uint8_t> sohPayload(const VEX_STREAM_NAME &name, double tofs, double tols);

} // namespace clitest
