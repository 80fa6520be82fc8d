#pragma once
// A one-connection stand-in for a data server, for the replies halod never sends: it listens on
// an ephemeral loopback port, answers the client's handshake, reads one request frame and sends
// the scripted frames. With hold set it then keeps the connection open, silent, until the client
// leaves or the peer is destroyed. Every wait ends when the peer is destroyed.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

struct PeerFrame {
    uint32_t type = 0;
    std::vector<uint8_t> payload;
};

/// A configuration record (frame 1011) for station.channel.location with the given rate.
PeerFrame CnfFrame(const char *sta, const char *chn, const char *loc, int16_t factor,
                   int16_t multiplier);
/// A state-of-health record (frame 1009) with the oldest and newest sample times.
PeerFrame SohFrame(const char *sta, const char *chn, const char *loc, double tofs, double tols);
/// The end of a list.
PeerFrame EndFrame();
/// An alert with its code.
PeerFrame AlertFrame(uint32_t code);

class HaloPeer {
public:
    explicit HaloPeer(std::vector<PeerFrame> reply, bool hold = false);
    ~HaloPeer();
    HaloPeer(const HaloPeer &) = delete;
    HaloPeer &operator=(const HaloPeer &) = delete;

    /// The listening port; 0 when the peer could not listen.
    int Port() const { return m_port; }
    /// Waits for the session to end and gives the type of the request frame it read (0: none).
    uint32_t RequestType();
    /// True once the scripted frames have been sent (the client is then waiting for more).
    bool ReplySent() const { return m_sent.load(); }

private:
    void Serve();

    std::vector<PeerFrame> m_reply;
    bool m_hold;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_sent{false};
    std::atomic<uint32_t> m_request{0};
    std::thread m_thread;
};
