/*
 * Gives tests two ways to face the client. One is a raw loopback socket whose far end the test
 * feeds with hand-packed bytes, the other a small server thread that talks through the WEFT
 * transport. For the raw way, a connected pair is made first, its client end is handed to a
 * connection built by hand, and byte vectors for frames and packets are then written to the server
 * end. For the server way, a thread accepts connections one after another, answers the handshake
 * and runs the test's script, which reads a request and echoes it with the helpers here. Log lines
 * from several threads meet in a vector guarded by a mutex.
 */
#include "support.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "transport/pack.h"

namespace vextest {

LogCapture::LogCapture(int threshold) {
    // The callback holds this object's address, so the capture must outlive whatever logs through
    // it. Each text is copied under the lock, since a reading thread can log while the test thread
    // searches the lines.
    logioInit(
        &log_, nullptr,
        [this](const char *text) {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.emplace_back(text);
        },
        "test");
    logioSetThreshold(&log_, threshold);
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
}

// Searches a snapshot taken by lines(), so the lock is free again during the search and logging
// threads are not held up.
std::vector<std::string> LogCapture::matching(const std::string &text) const {
    std::vector<std::string> found;
    for (const std::string &line : lines())
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    lines_.clear();
}

namespace {

// Binds to port 0, which lets the kernel choose a free port, and reads the choice back with
// getsockname. The caller owns the returned descriptor; on failure the socket is closed before the
// throw.
int listenLoopback(int *port) {
    int sd = socket(AF_INET, SOCK_STREAM, 0);
    if (sd < 0)
        throw std::runtime_error("socket failed");
    int one = 1;
    setsockopt(sd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(sd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(sd, 8) != 0 ||
        getsockname(sd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        close(sd);
        throw std::runtime_error("bind/listen failed");
    }
    *port = ntohs(addr.sin_port);
    return sd;
}

} // namespace

SocketPair::SocketPair() {
    int port = 0;
    int ls = listenLoopback(&port);
    client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    // One thread can do both ends: the kernel completes the connection into the listen backlog, so
    // connect returns before accept is called.
    if (connect(client, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(ls);
        throw std::runtime_error("connect failed");
    }
    server = accept(ls, nullptr, nullptr);
    close(ls);
    if (server < 0)
        throw std::runtime_error("accept failed");
}

SocketPair::~SocketPair() {
    if (client >= 0)
        close(client);
    closeServer();
}

int SocketPair::releaseClient() {
    int sd = client;
    client = -1;
    return sd;
}

void SocketPair::writeAll(const std::vector<uint8_t> &bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
        // A send may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
        // an error return, where SIGPIPE would end the test process.
        ssize_t n = send(server, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            throw std::runtime_error("send to client failed");
        done += size_t(n);
    }
}

std::vector<uint8_t> SocketPair::read(size_t n, int timeoutMs) const {
    std::vector<uint8_t> out(n);
    size_t got = 0;
    // One deadline covers the whole read, so bytes trickling in do not extend it. A closed
    // connection also ends the loop early, and the result is cut to what arrived.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd pfd{server, POLLIN, 0};
        if (left.count() <= 0 || poll(&pfd, 1, int(left.count())) <= 0)
            break;
        ssize_t r = recv(server, out.data() + got, n - got, 0);
        if (r <= 0)
            break;
        got += size_t(r);
    }
    out.resize(got);
    return out;
}

void SocketPair::closeServer() {
    if (server >= 0)
        close(server);
    // Resetting to -1 makes a second call harmless, which the destructor relies on when a test has
    // already closed this end.
    server = -1;
}

VexConnectionPtr adoptConnection(SocketPair &pair, LOGIO *lp) {
    VexConnectionPtr vc(new VEX_CONNECTION);
    VexRequestPtr all(vexAllocDefaultDataRequest());
    vc->request = *all;
    vc->request.twind[0].status = VEX_ENTRY_ACKED;
    vc->lp = lp;
    vc->port = 0;
    vc->resumeDelayMs = 10;
    // The flag lives in the heap object itself, so its address stays valid when the owning pointer
    // is moved.
    vc->attr.cancel = &vc->stop;
    vc->weft.reset(weftAdoptSocket(pair.client, &vc->attr, lp, 0));
    if (!vc->weft)
        throw std::runtime_error("weftAdoptSocket failed");
    // Ownership passes only after the adoption succeeded; on the throw above, the pair still
    // closes the socket.
    pair.releaseClient();
    return vc;
}

// Layout: 4 bytes of magic, then sequence number, type and payload length at offsets 4, 8 and 12,
// the payload at 16 and 8 closing bytes. An alert with its 4-byte code thus takes 28 bytes.
std::vector<uint8_t> frameBytes(uint32_t type, const std::vector<uint8_t> &payload,
                                uint32_t seqno) {
    std::vector<uint8_t> out(24 + payload.size());
    std::memcpy(out.data(), "WEFT", 4);
    weftPackU32(&out[4], seqno);
    weftPackU32(&out[8], type);
    weftPackU32(&out[12], uint32_t(payload.size()));
    std::copy(payload.begin(), payload.end(), out.begin() + 16);
    return out; // signature id and length stay zero
}

std::vector<uint8_t> u32Bytes(uint32_t value) {
    std::vector<uint8_t> out(4);
    weftPackU32(out.data(), value);
    return out;
}

std::vector<uint8_t> alertFrame(uint32_t code) {
    return frameBytes(WEFT_TYPE_ALERT, u32Bytes(code));
}

VEX_STREAM_NAME streamName(const char *sta, const char *chn, const char *loc) {
    VEX_STREAM_NAME name;
    std::snprintf(name.sta, sizeof name.sta, "%s", sta);
    std::snprintf(name.chn, sizeof name.chn, "%s", chn);
    std::snprintf(name.loc, sizeof name.loc, "%s", loc);
    return name;
}

// Each pack call returns the bytes it wrote, which moves p on, so the order of the calls is the
// wire layout. The fields must add up to VEX_TS_HEADER_LEN, or the data copied at p would not fit
// the rest of the vector. Setting nbytes lets a test announce a length that differs from the data.
std::vector<uint8_t> packetPayload(const PacketSpec &spec) {
    std::vector<uint8_t> out(VEX_TS_HEADER_LEN + spec.data.size());
    uint8_t *p = out.data();
    p += vexPackStreamName(p, &spec.name);
    p += weftPackU16(p, uint16_t(spec.factor));
    p += weftPackU16(p, uint16_t(spec.multiplier));
    p += weftPackF64(p, spec.tofs);
    p += weftPackU16(p, 0);
    p += weftPackF64(p, spec.tols);
    p += weftPackU16(p, 0);
    p += 4 + 8 + 4; // aux stays zero
    p += weftPackU32(p, spec.nsamp);
    p += weftPackU32(p, spec.nbytes.value_or(uint32_t(spec.data.size())));
    *p++ = spec.comp;
    *p++ = spec.type;
    *p++ = spec.order;
    *p++ = 0;
    std::copy(spec.data.begin(), spec.data.end(), p);
    return out;
}

PacketSpec keocmpPacket(const VEX_STREAM_NAME &name, int16_t factor, int16_t multiplier,
                        double tofs, double interval, const std::vector<int32_t> &samples) {
    PacketSpec spec;
    spec.name = name;
    spec.factor = factor;
    spec.multiplier = multiplier;
    spec.tofs = tofs;
    // Time of the last sample, not the end of its interval: 5 samples from 100 at 0.5 s give 102.
    // At least one sample is needed, as size() - 1 is unsigned.
    spec.tols = tofs + interval * double(samples.size() - 1);
    spec.nsamp = uint32_t(samples.size());
    spec.comp = VEX_COMPRESS_KEOCMP;
    spec.type = VEX_DATA_INT32;
    // Makes room for 5 bytes a sample, then shrinks to the length the encoder returns.
    spec.data.resize(samples.size() * 5);
    spec.data.resize(vexKeoEncode(samples.data(), samples.size(), spec.data.data()));
    return spec;
}

bool sendPayload(WEFT_HANDLE *wh, uint32_t type, const std::vector<uint8_t> &payload) {
    std::vector<uint8_t> copy = payload;
    WEFT_FRAME frame;
    frame.type = type;
    frame.len = uint32_t(copy.size());
    frame.payload = copy.data();
    return weftSendFrame(wh, &frame);
}

// Clears req first, then fills it frame by frame. A false return can leave it partly filled:
// receiving failed, an entry did not unpack or an unexpected type came.
bool readRequest(WEFT_HANDLE *wh, VEX_DATA_REQUEST *req) {
    vexClearDataRequest(req);
    uint8_t buf[256];
    for (;;) {
        WEFT_FRAME frame;
        if (!weftRecvFrame(wh, &frame, buf, sizeof buf))
            return false;
        uint32_t value = 0;
        // A payload shorter than 4 bytes leaves value at 0.
        if (frame.len >= 4)
            weftUnpackU32(frame.payload, &value);
        switch (frame.type) {
        case VEX_TYPE_REQ_FORMAT:
            req->format = value;
            break;
        case VEX_TYPE_REQ_COMPRESS:
            req->compress = value;
            break;
        case VEX_TYPE_REQ_POLICY:
            req->policy = value;
            break;
        case VEX_TYPE_REQ_TWIND: {
            VEX_TWIND_REQ e;
            if (!vexUnpackTwindReq(frame.payload, frame.len, &e))
                return false;
            req->type = VEX_REQ_TWIND;
            req->twind.push_back(e);
            break;
        }
        case WEFT_TYPE_NULL:
            return true;
        default:
            return false;
        }
    }
}

// Ends with the type-0 frame, the same mark at which readRequest stops; the first failed send ends
// the acknowledgment.
bool sendAck(WEFT_HANDLE *wh, const VEX_DATA_REQUEST &req) {
    if (!weftSendUint32(wh, VEX_TYPE_REQ_FORMAT, req.format) ||
        !weftSendUint32(wh, VEX_TYPE_REQ_COMPRESS, req.compress) ||
        !weftSendUint32(wh, VEX_TYPE_REQ_POLICY, req.policy))
        return false;
    for (const VEX_TWIND_REQ &e : req.twind) {
        std::vector<uint8_t> payload(VEX_TWIND_WIRE_LEN);
        vexPackTwindReq(payload.data(), &e);
        if (!sendPayload(wh, VEX_TYPE_REQ_TWIND, payload))
            return false;
    }
    return weftSendEmptyMessage(wh, WEFT_TYPE_NULL);
}

TestPeer::TestPeer(Script script, uint32_t handshakeTimeoutMs)
    : script_(std::move(script)), handshakeTimeoutMs_(handshakeTimeoutMs) {
    logioInit(
        &quiet_, nullptr, [](const char *) {}, "peer");
    // Listening starts before the thread does, so port() is valid and clients can connect as soon
    // as the constructor returns.
    listen_ = listenLoopback(&port_);
    thread_ = std::thread([this] { run(); });
}

TestPeer::~TestPeer() {
    // The flag ends the accept loop and cancels waits on the adopted handle. The join must come
    // before the close, because the thread still polls the listening socket; a script that loops
    // without waiting must check stopping().
    stop_ = true;
    thread_.join();
    close(listen_);
}

VEX_PARAM TestPeer::param(LOGIO *lp, uint32_t resumeDelayMs) const {
    VEX_PARAM par;
    par.port = port_;
    // Without a log the block points into this peer, so it must not be used after the peer is
    // gone.
    par.lp = lp != nullptr ? lp : &quiet_;
    par.resumeDelayMs = resumeDelayMs;
    par.attr.delay = 50;
    return par;
}

bool TestPeer::handshake(WEFT_HANDLE *wh) const {
    uint8_t buf[WEFT_HANDSHAKE_BUFLEN];
    WEFT_FRAME frame;
    if (!weftRecvFrame(wh, &frame, buf, sizeof buf) || frame.type != WEFT_TYPE_HANDSHAKE)
        return false;
    // Room for the option count and two options of 12 bytes: type, length, value. The count is
    // written last, once known; without a time-out the reply shrinks from 28 to 16 bytes.
    std::vector<uint8_t> reply(4 + 12 * 2);
    uint8_t *p = reply.data() + 4;
    uint32_t count = 1;
    p += weftPackU32(p, WEFT_HS_PID);
    p += weftPackU32(p, 4);
    p += weftPackU32(p, 4242);
    if (handshakeTimeoutMs_ != 0) {
        ++count;
        p += weftPackU32(p, WEFT_HS_TIMEOUT);
        p += weftPackU32(p, 4);
        p += weftPackU32(p, handshakeTimeoutMs_);
    }
    weftPackU32(reply.data(), count);
    reply.resize(size_t(p - reply.data()));
    return sendPayload(wh, WEFT_TYPE_HANDSHAKE, reply);
}

void TestPeer::run() {
    int index = 0;
    while (!stop_) {
        pollfd pfd{listen_, POLLIN, 0};
        // Waiting in slices of 20 ms lets the loop notice stop_ even when no client connects.
        if (poll(&pfd, 1, 20) <= 0)
            continue;
        int sd = accept(listen_, nullptr, nullptr);
        if (sd < 0)
            continue;
        // Counts each accepted socket, while index grows only after a completed handshake. If the
        // first of two connections fails its handshake, accepted() gives 2 but the second one's
        // script gets index 0.
        ++accepted_;
        WEFT_ATTR attr;
        // Declared before wh, so the attributes are destroyed after the handle that was given
        // their address.
        attr.cancel = &stop_;
        WeftPtr wh(weftAdoptSocket(sd, &attr, &quiet_, 0));
        if (!wh) {
            // A failed adoption leaves the descriptor with this loop; otherwise wh ends the
            // connection when the iteration does.
            close(sd);
            continue;
        }
        if (handshake(wh.get()))
            script_(wh.get(), index++);
    }
}

} // namespace vextest
