#pragma once
// Test helpers for the VEX client: a log that collects its lines, loopback socket pairs, frames
// built byte by byte from the wire tables (independent of the transport's sender), and TestPeer,
// a stand-in server on 127.0.0.1 that runs a test's script on each connection it accepts.

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "transport/weft.h"
#include "vex/vex.h"

namespace vextest {

/// A LOGIO whose lines are collected (threshold 7 unless told otherwise).
class LogCapture {
public:
    explicit LogCapture(int threshold = 7);
    LOGIO *log() { return &log_; }
    std::vector<std::string> lines() const;
    /// Lines containing the text.
    std::vector<std::string> matching(const std::string &text) const;
    void clear();

private:
    LOGIO log_;
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

/// Two connected loopback TCP sockets: client and server end, both blocking.
struct SocketPair {
    int client = -1;
    int server = -1;
    SocketPair();
    ~SocketPair();
    SocketPair(const SocketPair &) = delete;
    SocketPair &operator=(const SocketPair &) = delete;
    /// Gives up ownership of the client end (a WEFT handle adopted it).
    int releaseClient();
    void writeAll(const std::vector<uint8_t> &bytes) const;
    /// Reads exactly n bytes from the server end, waiting at most timeoutMs; fewer on time-out.
    std::vector<uint8_t> read(size_t n, int timeoutMs = 5000) const;
    /// Closes the server end (the client sees the connection reset).
    void closeServer();
};

/// A connection whose WEFT side is the client end of a socket pair, as after an acknowledged
/// request for every stream ("*.*.*" from the newest data, forever). It has no server to
/// reconnect to, so a lost connection gives VEX_READ_AGAIN.
VexConnectionPtr adoptConnection(SocketPair &pair, LOGIO *lp = nullptr);

/// One frame on the wire: preamble, payload, empty signature.
std::vector<uint8_t> frameBytes(uint32_t type, const std::vector<uint8_t> &payload,
                                uint32_t seqno = 0);
std::vector<uint8_t> u32Bytes(uint32_t value);
std::vector<uint8_t> alertFrame(uint32_t code);

VEX_STREAM_NAME streamName(const char *sta, const char *chn, const char *loc);

/// The fields of a packet to build; nbytes defaults to the data's size.
struct PacketSpec {
    VEX_STREAM_NAME name = streamName("STA", "BHZ", "00");
    int16_t factor = 1;
    int16_t multiplier = 1;
    double tofs = 0;
    double tols = 0;
    uint32_t nsamp = 0;
    uint8_t comp = 1;
    uint8_t type = 3;
    uint8_t order = 0;
    std::vector<uint8_t> data;
    std::optional<uint32_t> nbytes;
};
/// The 1012 payload of a packet.
std::vector<uint8_t> packetPayload(const PacketSpec &spec);
/// A keocmp packet of samples starting at tofs with the given sample interval.
PacketSpec keocmpPacket(const VEX_STREAM_NAME &name, int16_t factor, int16_t multiplier,
                        double tofs, double interval, const std::vector<int32_t> &samples);

/// Reads the frames of a data request up to the closing type-0 frame into req.
bool readRequest(WEFT_HANDLE *wh, VEX_DATA_REQUEST *req);
/// Echoes a request as its acknowledgment: format, compress, policy, entries, type 0.
bool sendAck(WEFT_HANDLE *wh, const VEX_DATA_REQUEST &req);
bool sendPayload(WEFT_HANDLE *wh, uint32_t type, const std::vector<uint8_t> &payload);

/// A stand-in server on 127.0.0.1 (ephemeral port). Each accepted connection is adopted,
/// the handshake answered (process id 4242, and the time-out when one is given), and the script
/// run with the connection's number (0, 1, ...); returning from the script closes the
/// connection. The peer's own waits end when it is destroyed.
class TestPeer {
public:
    using Script = std::function<void(WEFT_HANDLE *wh, int index)>;
    explicit TestPeer(Script script, uint32_t handshakeTimeoutMs = 0);
    ~TestPeer();
    TestPeer(const TestPeer &) = delete;
    TestPeer &operator=(const TestPeer &) = delete;

    int port() const { return port_; }
    int accepted() const { return accepted_.load(); }
    /// True once the peer thread is stopping (scripts poll it to end endless loops).
    bool stopping() const { return stop_.load(); }
    /// Client parameters for this peer: its port, the given log (none: messages dropped), fast
    /// resumes.
    VEX_PARAM param(LOGIO *lp = nullptr, uint32_t resumeDelayMs = 20) const;

private:
    void run();
    bool handshake(WEFT_HANDLE *wh) const;

    Script script_;
    uint32_t handshakeTimeoutMs_;
    mutable LOGIO quiet_; ///< drops messages: the peer's own, and the client's unless a test asks
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

} // namespace vextest
