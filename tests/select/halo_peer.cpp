/*
 * Builds scripted reply frames and plays them to a single client over a loopback socket. The
 * constructor opens the listening socket and starts a thread running Serve, which accepts one
 * connection, answers the handshake, notes the type of the next frame and sends the script in
 * order. Results come back to the owner through atomics. RequestType and the destructor both join
 * the thread, so either may come first.
 */
#include "halo_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "transport/pack.h"
#include "transport/weft.h"

namespace {

// The field widths 7, 3 and 2 add up to the 12 bytes of the buffer; widening one means enlarging
// the buffer too.
void PackName(std::vector<uint8_t> *out, const char *sta, const char *chn, const char *loc) {
    uint8_t name[12];
    size_t n = weftPackText(name, sta, 7);
    n += weftPackText(name + n, chn, 3);
    n += weftPackText(name + n, loc, 2);
    out->insert(out->end(), name, name + n);
}

// Takes the packing function as a parameter and trusts its returned length. The 8 bytes hold the
// widest value packed here, a double.
template <class Pack, class T> void Append(std::vector<uint8_t> *out, Pack pack, T value) {
    uint8_t bytes[8];
    const size_t n = pack(bytes, value);
    out->insert(out->end(), bytes, bytes + n);
}

} // namespace

PeerFrame CnfFrame(const char *sta, const char *chn, const char *loc, int16_t factor,
                   int16_t multiplier) {
    PeerFrame f{1011, {}};
    PackName(&f.payload, sta, chn, loc);
    // The cast keeps the bit pattern, so a negative rate survives the unsigned packer: -10 travels
    // as 65526.
    Append(&f.payload, weftPackU16, static_cast<uint16_t>(factor));
    Append(&f.payload, weftPackU16, static_cast<uint16_t>(multiplier));
    for (int i = 0; i < 8; ++i)
        Append(&f.payload, weftPackF32, 0.5f * static_cast<float>(i));
    uint8_t text[7];
    weftPackText(text, "XX", 7);
    f.payload.insert(f.payload.end(), text, text + 7);
    return f;
}

PeerFrame SohFrame(const char *sta, const char *chn, const char *loc, double tofs, double tols) {
    PeerFrame f{1009, {}};
    PackName(&f.payload, sta, chn, loc);
    Append(&f.payload, weftPackF64, tofs);
    Append(&f.payload, weftPackU16, uint16_t{0});
    Append(&f.payload, weftPackF64, tols);
    Append(&f.payload, weftPackU16, uint16_t{0});
    Append(&f.payload, weftPackF64, tols + 1.0);
    Append(&f.payload, weftPackU32, uint32_t{1});
    Append(&f.payload, weftPackU32, uint32_t{0});
    return f;
}

PeerFrame EndFrame() {
    return {WEFT_TYPE_NULL, {}};
}

PeerFrame AlertFrame(uint32_t code) {
    PeerFrame f{WEFT_TYPE_ALERT, {}};
    Append(&f.payload, weftPackU32, code);
    return f;
}

HaloPeer::HaloPeer(std::vector<PeerFrame> reply, bool hold)
    : m_reply(std::move(reply)), m_hold(hold) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Port 0 lets the system choose, and getsockname reads the choice back. Any failure leaves
    // m_port at 0 and the thread unstarted.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 4) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

HaloPeer::~HaloPeer() {
    // Set before the join, or the join could wait out Serve's long timeouts.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

uint32_t HaloPeer::RequestType() {
    // With hold set this blocks until the held connection ends.
    if (m_thread.joinable())
        m_thread.join();
    return m_request.load();
}

void HaloPeer::Serve() {
    // Accept within a bounded time, watching the stop flag.
    int sd = -1;
    // At most 400 polls of 50 ms, so a stop is noticed within about one step.
    for (int waited = 0; sd < 0 && !m_stop && waited < 20000; waited += 50) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0)
            sd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (sd < 0)
        return;
    WEFT_ATTR attr;
    attr.timeout = 20000;
    // The session keeps a pointer to m_stop, which stays valid because the destructor joins the
    // thread first.
    attr.cancel = &m_stop;
    WeftPtr wh(weftAdoptSocket(sd, &attr, nullptr, 0));
    if (!wh) {
        ::close(sd);
        return;
    }
    uint8_t buf[256];
    WEFT_FRAME frame;
    if (!weftRecvFrame(wh.get(), &frame, buf, sizeof buf) || frame.type != WEFT_TYPE_HANDSHAKE)
        return;
    uint8_t hello[16];
    size_t n = weftPackU32(hello, 1);
    n += weftPackU32(hello + n, WEFT_HS_PID);
    n += weftPackU32(hello + n, 4);
    n += weftPackU32(hello + n, 4242);
    WEFT_FRAME reply;
    reply.type = WEFT_TYPE_HANDSHAKE;
    reply.len = static_cast<uint32_t>(n);
    reply.payload = hello;
    if (!weftSendFrame(wh.get(), &reply))
        return;
    if (!weftRecvFrame(wh.get(), &frame, buf, sizeof buf))
        return;
    // Stored before the replies go out, so it is known even if a send fails.
    m_request = frame.type;
    for (PeerFrame &f : m_reply) {
        WEFT_FRAME out;
        out.type = f.type;
        out.len = static_cast<uint32_t>(f.payload.size());
        out.payload = f.payload.data();
        if (!weftSendFrame(wh.get(), &out))
            return;
    }
    m_sent = true;
    // Holding: wait until the client leaves (the receive fails) or the peer is destroyed.
    while (m_hold && weftRecvFrame(wh.get(), &frame, buf, sizeof buf))
        ;
}
