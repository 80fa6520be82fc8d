/*
 * Plays a scripted server on a loopback socket. The constructor opens the listening socket and
 * starts a thread in run(), which takes one connection at a time, answers its handshake and hands
 * it to the script. stop_ ties the parts together: the destructor sets it, and run() and the
 * transport handle both hold on to it. The free functions are the script's tools: some receive or
 * send whole frames, the others build payload bytes for sendFrame().
 */
#include "script_peer.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "transport/pack.h"

namespace clitest {

namespace {

// The client speaks first; a failed read or another frame type returns false, and run() then skips
// the script. The reply is four 32-bit words, at offsets 0, 4, 8 and 12 of its 16 bytes.
bool handshake(WEFT_HANDLE *wh) {
    uint8_t buf[WEFT_HANDSHAKE_BUFLEN];
    WEFT_FRAME frame;
    if (!weftRecvFrame(wh, &frame, buf, sizeof buf) || frame.type != WEFT_TYPE_HANDSHAKE)
        return false;
    std::vector<uint8_t> reply(16);
    weftPackU32(&reply[0], 1);
    weftPackU32(&reply[4], WEFT_HS_PID);
    weftPackU32(&reply[8], 4);
    weftPackU32(&reply[12], 4242);
    return sendFrame(wh, WEFT_TYPE_HANDSHAKE, reply);
}

} // namespace

ScriptPeer::ScriptPeer(Script script) : script_(std::move(script)) {
    logioInit(
        &quiet_, nullptr, [](const char *) {}, "peer");
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays zero from the initialiser, so the system picks a free one; getsockname()
    // below reads it back for portText().
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    EXPECT_EQ(bind(listen_, reinterpret_cast<sockaddr *>(&addr), len), 0);
    EXPECT_EQ(listen(listen_, 8), 0);
    EXPECT_EQ(getsockname(listen_, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    port_ = ntohs(addr.sin_port);
    // Started last, because run() uses the socket, the script and the log at once. A client may
    // connect before the thread first polls, as the socket is already listening.
    thread_ = std::thread([this] { run(); });
}

// The order matters: the flag lets run() leave its loop, the join waits for it, and only then is
// the descriptor closed that run() polls. A script still running holds up the join, so its loops
// must watch stopping().
ScriptPeer::~ScriptPeer() {
    stop_ = true;
    thread_.join();
    close(listen_);
}

void ScriptPeer::run() {
    while (!stop_) {
        pollfd pfd{listen_, POLLIN, 0};
        // The 20 ms limit brings the loop back to stop_ when no client comes; a bare accept()
        // would block the join.
        if (poll(&pfd, 1, 20) <= 0)
            continue;
        const int sd = accept(listen_, nullptr, nullptr);
        if (sd < 0)
            continue;
        WEFT_ATTR attr;
        attr.cancel = &stop_;
        WeftPtr wh(weftAdoptSocket(sd, &attr, &quiet_, 0));
        // Without a handle nothing else owns the accepted socket, so it is closed here.
        if (!wh) {
            close(sd);
            continue;
        }
        if (handshake(wh.get()))
            script_(wh.get());
    }
}

// The payload is taken by value, so the frame can point into a writable buffer that lives until
// the send returns.
bool sendFrame(WEFT_HANDLE *wh, uint32_t type, std::vector<uint8_t> payload) {
    WEFT_FRAME frame;
    frame.type = type;
    frame.len = uint32_t(payload.size());
    frame.payload = payload.data();
    return weftSendFrame(wh, &frame);
}

bool acknowledgeRequest(WEFT_HANDLE *wh) {
    std::vector<std::vector<uint8_t>> entries;
    uint8_t buf[256];
    for (;;) {
        WEFT_FRAME frame;
        if (!weftRecvFrame(wh, &frame, buf, sizeof buf))
            return false;
        if (frame.type == WEFT_TYPE_NULL)
            break;
        // Each time window entry is copied, since buf is overwritten by the next frame. The other
        // request types in the range are accepted and their values dropped.
        if (frame.type == VEX_TYPE_REQ_TWIND)
            entries.emplace_back(frame.payload, frame.payload + frame.len);
        else if (frame.type < VEX_TYPE_REQ_FORMAT || frame.type > VEX_TYPE_REQ_POLICY)
            return false;
    }
    // These three answers are fixed, whatever the client sent; only the time window entries are
    // echoed, in the order they came.
    if (!weftSendUint32(wh, VEX_TYPE_REQ_FORMAT, VEX_FORMAT_GENERIC) ||
        !weftSendUint32(wh, VEX_TYPE_REQ_COMPRESS, VEX_COMPRESS_NONE) ||
        !weftSendUint32(wh, VEX_TYPE_REQ_POLICY, VEX_POLICY_MINGAP))
        return false;
    for (const std::vector<uint8_t> &entry : entries)
        if (!sendFrame(wh, VEX_TYPE_REQ_TWIND, entry))
            return false;
    return weftSendEmptyMessage(wh, WEFT_TYPE_NULL);
}

// Reads exactly one frame; a frame of another type is consumed too and gives false.
bool expectFrame(WEFT_HANDLE *wh, uint32_t type) {
    uint8_t buf[256];
    WEFT_FRAME frame;
    return weftRecvFrame(wh, &frame, buf, sizeof buf) && frame.type == type;
}

VEX_STREAM_NAME streamName(const char *sta, const char *chn, const char *loc) {
    VEX_STREAM_NAME name;
    std::strncpy(name.sta, sta, sizeof name.sta - 1);
    std::strncpy(name.chn, chn, sizeof name.chn - 1);
    std::strncpy(name.loc, loc, sizeof name.loc - 1);
    return name;
}

std::vector<uint8_t> packetPayload(const VEX_STREAM_NAME &name, double tofs,
                                   const std::vector<int32_t> &samples, int64_t nsamp) {
    std::vector<uint8_t> out(VEX_TS_HEADER_LEN + 4 * samples.size());
    uint8_t *p = out.data();
    p += vexPackStreamName(p, &name);
    p += weftPackU16(p, 1); // one sample per second
    p += weftPackU16(p, 1);
    p += weftPackF64(p, tofs);
    p += weftPackU16(p, 0);
    // The time of the last sample, not the end of its interval: 5 samples from 100 give 104.
    p += weftPackF64(p, tofs + double(samples.size()) - 1);
    p += weftPackU16(p, 0);
    // Skipped bytes stay zero, as the vector was created zero-filled.
    p += 4 + 8 + 4; // aux
    // A negative nsamp means the true count. Any other value goes into the header as given, while
    // the byte count below still follows the data: 3 samples with nsamp 10 claim 10 samples in 12
    // bytes.
    p += weftPackU32(p, uint32_t(nsamp >= 0 ? nsamp : int64_t(samples.size())));
    p += weftPackU32(p, uint32_t(4 * samples.size()));
    *p++ = VEX_COMPRESS_NONE;
    *p++ = VEX_DATA_INT32;
    *p++ = 0; // host order
    *p++ = 0;
    std::memcpy(p, samples.data(), 4 * samples.size());
    return out;
}

std::vector<uint8_t> cnfPayload(const VEX_STREAM_NAME &name, int16_t factor, int16_t multiplier) {
    std::vector<uint8_t> out(VEX_CNF_WIRE_LEN, 0);
    uint8_t *p = out.data();
    p += vexPackStreamName(p, &name);
    // The cast keeps the bit pattern, so a negative code survives: -10 is packed as 0xFFF6.
    p += weftPackU16(p, uint16_t(factor));
    weftPackU16(p, uint16_t(multiplier));
    return out;
}

std::vector<uint8_t> sohPayload(const VEX_STREAM_NAME &name, double tofs, double tols) {
    std::vector<uint8_t> out(VEX_SOH_WIRE_LEN, 0);
    uint8_t *p = out.data();
    p += vexPackStreamName(p, &name);
    p += weftPackF64(p, tofs);
    p += weftPackU16(p, 0);
    weftPackF64(p, tols);
    return out;
}

} // namespace clitest
