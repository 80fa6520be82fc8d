#pragma once
// Loopback sockets for the transport tests: a connected pair, raw frame bytes built and read by
// hand (so the client and the test can't share a mistake), and a scripted peer that accepts
// connections on an ephemeral 127.0.0.1 port in its own thread. Every wait is bounded.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

/// Longest any peer operation waits before giving up.
inline constexpr int kPeerWaitMs = 5000;

/// A listening socket on 127.0.0.1 with an ephemeral port; backlog as given.
int listenLoopback(int backlog, int *port);
/// A connected pair over loopback: {client, server}, both blocking.
std::pair<int, int> connectedPair();
/// A port on 127.0.0.1 that nothing listens on.
int closedPort();

/// Writes all bytes; false on error.
bool sendAll(int fd, const Bytes &bytes);
/// Reads exactly n bytes, waiting at most ms for each piece; shorter on time-out or close.
Bytes recvExact(int fd, size_t n, int ms = kPeerWaitMs);
/// Bytes queued for reading on fd without blocking.
size_t pendingBytes(int fd);
/// Waits until the other side closes (or ms passes); true when it did.
bool awaitClose(int fd, int ms = kPeerWaitMs);

/// Big-endian 32-bit value appended to out.
void putU32(Bytes &out, uint32_t v);
uint32_t getU32(const Bytes &in, size_t pos);
/// One frame on the wire.
Bytes frameBytes(uint32_t seqno, uint32_t type, const Bytes &payload, uint32_t sigid = 0,
                 const Bytes &sig = {});
/// A handshake payload from (type, value) pairs, each with length 4.
Bytes handshakePayload(const std::vector<std::pair<uint32_t, uint32_t>> &params);

/// A frame as read raw from the wire by a peer.
struct RawFrame {
    bool ok = false;
    uint32_t seqno = 0, type = 0;
    Bytes payload;
    uint32_t sigid = 0;
    Bytes sig;
};
RawFrame readRawFrame(int fd);

/// Accepts connections until destroyed, running script on each in turn (then closing it).
class ScriptedPeer {
public:
    using Script = std::function<void(int fd, int index)>;
    explicit ScriptedPeer(Script script, int backlog = 8);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer &) = delete;
    ScriptedPeer &operator=(const ScriptedPeer &) = delete;

    int port() const { return port_; }
    int accepted() const { return accepted_.load(); }

private:
    void run();

    Script script_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};
