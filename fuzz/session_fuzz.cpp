// libFuzzer target for a whole data request as the viewer makes it, with the input as everything
// the server sends: optionally the handshake reply, then the acknowledgment of a two-stream
// request, then the frames vexReadGenericTS reads (packets decoded or raw, heartbeats, alerts,
// anything else) until the request completes or the connection is lost. The first input byte
// chooses the handshake and the decompress flag.
//
// A lost connection is not reopened: the connection's port is 0, which weftOpen refuses at once,
// and the pause before reconnecting is 0 ms, so each run ends when its input does.

#include <cstddef>
#include <cstdint>
#include <new>

#include "socket_feed.h"
#include "vex/connection.h"
#include "vex/connection_p.h"

namespace {

// Every byte a packet hands out must be readable; a wrong nbytes shows up here.
void touch(const VEX_GENERIC_TS *pkt) {
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < pkt->nbytes; ++i)
        sink = sink ^ pkt->data[i];
    if (pkt->capacity != 0 && pkt->nbytes > pkt->capacity)
        __builtin_trap();
}

VEX_CONNECTION *newConnection(WEFT_HANDLE *wh, bool decompress) {
    auto *vc = new VEX_CONNECTION;
    vc->server = "fuzz";
    vc->port = 0;
    vc->lp = QuietLog();
    vc->debug = 1;
    vc->decompress = decompress;
    vc->resumeDelayMs = 0;
    vc->attr.cancel = &vc->stop;
    vc->weft.reset(wh);
    return vc;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const bool handshake = data[0] & 1;
    const bool decompress = data[0] & 2;
    SocketFeed feed(data + 1, size - 1);
    VexConnectionPtr vc(newConnection(feed.Adopt(QuietLog()), decompress));
    if (handshake && !weftClientHandshake(vc->weft.get()))
        return 0;
    // The handshake takes the server's time-out (up to the client's ceiling of minutes); here a
    // send into the full buffer of a feed that never reads must still give up at once.
    vc->weft->attr.timeout = kFeedTimeoutMs;

    VexRequestPtr req(vexAllocSimpleDataRequest(1267253400.0, 1267254000.0, "COLA.LHZ.00+ABC.BHZ"));
    req->compress = VEX_COMPRESS_KEOCMP;
    uint32_t status = 0;
    if (!vexSendDataRequest(vc.get(), req.get(), &status))
        return 0;
    vexKeepSentRequest(vc.get(), req.get(), status);

    for (;;) {
        VexReadStatus got;
        const VEX_GENERIC_TS *pkt = vexReadGenericTS(vc.get(), &got);
        if (got == VEX_READ_PACKET) {
            touch(pkt);
            continue;
        }
        // A refused packet leaves the connection open; a lost one is gone for good here.
        if (got != VEX_READ_AGAIN || !vc->weft)
            break;
    }
    return 0;
}
