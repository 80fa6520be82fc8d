/*
 * Builds loopback connections for the transport tests and moves frames over them as raw bytes.
 * Listening sockets start in boundSocket, and the send and receive helpers call waitFor before
 * touching a descriptor, which is what bounds their waits. frameBytes and readRawFrame are two
 * sides of one layout: a 16-byte head, the payload, an 8-byte signature head, the signature.
 * ScriptedPeer runs one accept loop in its own thread and finishes the script for one connection
 * before it accepts the next.
 */
#include "loopback.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopbackAddr(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// Binding port 0 lets the kernel choose a free port; getsockname reads the choice back into addr.
// The caller owns the returned descriptor.
int boundSocket(int *port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket");
    sockaddr_in addr = loopbackAddr(0);
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) < 0)
        throw std::runtime_error("bind");
    *port = ntohs(addr.sin_port);
    return fd;
}

// True also for an error or hang-up, since poll reports those unasked, so the following call may
// still fail. An interrupted poll starts again with the full ms.
bool waitFor(int fd, short events, int ms) {
    pollfd pfd{fd, events, 0};
    int rc;
    do
        rc = poll(&pfd, 1, ms);
    while (rc < 0 && errno == EINTR);
    return rc > 0;
}

} // namespace

int listenLoopback(int backlog, int *port) {
    const int fd = boundSocket(port);
    if (listen(fd, backlog) < 0)
        throw std::runtime_error("listen");
    return fd;
}

std::pair<int, int> connectedPair() {
    int port = 0;
    const int listener = listenLoopback(1, &port);
    const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopbackAddr(port);
    if (client < 0 || connect(client, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0)
        throw std::runtime_error("connect");
    // One thread can do both ends: the kernel completes the connection in the listener's queue, so
    // connect returns before accept4 runs.
    const int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener);
    if (server < 0)
        throw std::runtime_error("accept");
    return {client, server};
}

int closedPort() {
    int port = 0;
    // Bound but never put into the listening state, so a connect to this port is refused.
    close(boundSocket(&port));
    return port;
}

bool sendAll(int fd, const Bytes &bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (!waitFor(fd, POLLOUT, kPeerWaitMs))
            return false;
        // MSG_NOSIGNAL makes a write to a closed peer return an error; otherwise SIGPIPE would end
        // the test process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

Bytes recvExact(int fd, size_t n, int ms) {
    Bytes out(n);
    size_t got = 0;
    while (got < n && waitFor(fd, POLLIN, ms)) {
        const ssize_t r = recv(fd, out.data() + got, n - got, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += size_t(r);
    }
    // A size below n is the caller's only sign of a time-out, close or error.
    out.resize(got);
    return out;
}

size_t pendingBytes(int fd) {
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 ? size_t(n) : 0;
}

bool awaitClose(int fd, int ms) {
    uint8_t sink[256];
    while (waitFor(fd, POLLIN, ms)) {
        // Bytes still queued ahead of the close are read and dropped, and a reset counts as a
        // close too.
        const ssize_t r = recv(fd, sink, sizeof sink, 0);
        if (r == 0 || (r < 0 && errno != EINTR))
            return true;
    }
    return false;
}

void putU32(Bytes &out, uint32_t v) {
    // Highest byte first: 0x01020304 is appended as 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

uint32_t getU32(const Bytes &in, size_t pos) {
    // at() throws when fewer than four bytes follow pos.
    return (uint32_t(in.at(pos)) << 24) | (uint32_t(in.at(pos + 1)) << 16) |
           (uint32_t(in.at(pos + 2)) << 8) | in.at(pos + 3);
}

Bytes frameBytes(uint32_t seqno, uint32_t type, const Bytes &payload, uint32_t sigid,
                 const Bytes &sig) {
    Bytes out{'W', 'E', 'F', 'T'};
    putU32(out, seqno);
    putU32(out, type);
    putU32(out, uint32_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    putU32(out, sigid);
    putU32(out, uint32_t(sig.size()));
    out.insert(out.end(), sig.begin(), sig.end());
    return out;
}

Bytes handshakePayload(const std::vector<std::pair<uint32_t, uint32_t>> &params) {
    Bytes out;
    putU32(out, uint32_t(params.size()));
    for (const auto &[type, value] : params) {
        putU32(out, type);
        putU32(out, 4);
        putU32(out, value);
    }
    return out;
}

RawFrame readRawFrame(int fd) {
    RawFrame frame;
    const Bytes pre = recvExact(fd, 16);
    if (pre.size() != 16 || Bytes(pre.begin(), pre.begin() + 4) != Bytes{'W', 'E', 'F', 'T'})
        return frame;
    frame.seqno = getU32(pre, 4);
    frame.type = getU32(pre, 8);
    const uint32_t len = getU32(pre, 12);
    // Checked before recvExact allocates len bytes. Like the other early returns it leaves ok
    // false, with the fields read so far filled in.
    if (len > (1u << 20))
        return frame;
    frame.payload = recvExact(fd, len);
    const Bytes sigPre = recvExact(fd, 8);
    if (frame.payload.size() != len || sigPre.size() != 8)
        return frame;
    frame.sigid = getU32(sigPre, 0);
    const uint32_t siglen = getU32(sigPre, 4);
    if (siglen > 40)
        return frame;
    frame.sig = recvExact(fd, siglen);
    frame.ok = frame.sig.size() == siglen;
    return frame;
}

ScriptedPeer::ScriptedPeer(Script script, int backlog) : script_(std::move(script)) {
    listener_ = listenLoopback(backlog, &port_);
    // Started last, because run() uses listener_ at once.
    thread_ = std::thread([this] { run(); });
}

ScriptedPeer::~ScriptedPeer() {
    // The order matters: join waits for a running script to return, and only then is the listener
    // closed, so run() never polls a closed descriptor.
    stop_ = true;
    thread_.join();
    close(listener_);
}

void ScriptedPeer::run() {
    using Clock = std::chrono::steady_clock;
    // A bound on the peer's whole life, whatever the test does.
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!stop_ && Clock::now() < end) {
        // The short wait sets how soon an idle peer notices stop_.
        if (!waitFor(listener_, POLLIN, 20))
            continue;
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int index = accepted_++;
        script_(fd, index);
        close(fd);
    }
}
