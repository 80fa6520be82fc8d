/*
 * Opens and closes connections and sends data requests over them. vexInitiateDataRequest runs the
 * whole path: open, send the request, read its acknowledgment, then settle which request the
 * connection remembers. Until that succeeds a smart pointer holds the connection, so an early
 * return frees it; afterwards the caller owns it and ends it with vexClose.
 */
#include "vex/connection.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "vex/connection_p.h"
#include "vex/log_p.h"

void VexConnectionCloser::operator()(VEX_CONNECTION *vc) const {
    vexClose(vc);
}

bool vexInitDefaultPar(VEX_PARAM *par) {
    if (par == nullptr) {
        errno = EINVAL;
        return false;
    }
    *par = VEX_PARAM{};
    return true;
}

// The server name and log path are copied, but the cancel flag is kept as a pointer and must
// outlive the connection. Returns null on failure, with nothing left to close.
VEX_CONNECTION *vexOpen(const char *server, const VEX_PARAM *par) {
    VEX_PARAM defaults;
    if (par == nullptr)
        par = &defaults;
    if (server == nullptr)
        server = "localhost";

    VexConnectionPtr vc;
    try {
        vc.reset(new VEX_CONNECTION);
        vc->server = server;
        // The caller may reuse or free its text while a lost connection still has to be opened
        // again with the same traffic log.
        if (par->attr.log != nullptr)
            vc->logPath = par->attr.log;
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return nullptr;
    }
    vc->port = par->port;
    vc->attr = par->attr;
    // The copied attr still points at the caller's text, so it is turned to the connection's own
    // copy.
    if (par->attr.log != nullptr)
        vc->attr.log = vc->logPath.c_str();
    vc->lp = par->lp;
    vc->debug = par->debug;
    vc->decompress = par->decompress;
    vc->resumeDelayMs = par->resumeDelayMs;
    // Every wait of the WEFT connection watches both the caller's cancel flag and the
    // connection's own stop flag, so that either ends a blocked wait at once.
    vc->attr.stop = &vc->stop;

    // Comes last because it is handed pointers into the connection: server, attr and, through
    // attr, the stop flag must be in place by now.
    vc->weft.reset(weftOpen(vc->server.c_str(), vc->port, &vc->attr, vc->lp, vc->debug));
    if (!vc->weft)
        return nullptr;
    return vc.release();
}

VEX_CONNECTION *vexClose(VEX_CONNECTION *vc) {
    delete vc;
    return nullptr;
}

// Only raises the flag; the connection must still be closed with vexClose.
void vexStop(VEX_CONNECTION *vc) {
    if (vc != nullptr)
        vc->stop.store(true);
}

bool vexStopped(const VEX_CONNECTION *vc) {
    return vc->stop.load() || (vc->attr.cancel != nullptr && vc->attr.cancel->load());
}

VEX_CONNECTION *vexInitiateDataRequest(const char *server, const VEX_PARAM *par,
                                       const VEX_DATA_REQUEST *req) {
    VexConnectionPtr vc(vexOpen(server, par));
    if (!vc)
        return nullptr;
    // Declared outside the block because req points into it until vexKeepSentRequest has made its
    // copy.
    VexRequestPtr fallback;
    if (req == nullptr) {
        fallback.reset(vexAllocDefaultDataRequest());
        if (!fallback)
            return nullptr;
        req = fallback.get();
    }
    uint32_t status = 0;
    if (!vexSendDataRequest(vc.get(), req, &status)) {
        vexLog(vc->lp, 6, "%s: vexSendDataRequest: %s", "vexInitiateDataRequest", strerror(errno));
        return nullptr;
    }
    vexKeepSentRequest(vc.get(), req, status);
    return vc.release();
}

// With any other status the acknowledgment may cover only part of the request, so the full sent
// one replaces it with every entry marked acknowledged. If three entries were sent and such an
// alert came after one, vc->request goes from one entry to three.
void vexKeepSentRequest(VEX_CONNECTION *vc, const VEX_DATA_REQUEST *sent, uint32_t status) {
    if (status == VEX_STATUS_OK || status == WEFT_ALERT_DONE)
        return;
    try {
        // The work is done on a copy and moved in at the end, so running out of memory leaves
        // vc->request untouched.
        VEX_DATA_REQUEST copy = *sent;
        for (VEX_TWIND_REQ &e : copy.twind)
            e.status = VEX_ENTRY_ACKED;
        for (VEX_SEQNO_REQ &e : copy.seqno)
            e.status = VEX_ENTRY_ACKED;
        vc->request = std::move(copy);
    } catch (const std::bad_alloc &) {
        // The partial acknowledgment stays; nothing better can be done without memory.
    }
}

// True means the reply was read to its end, not that the request was granted: an alert code also
// comes back as true, so check *status.
bool vexSendDataRequest(VEX_CONNECTION *vc, const VEX_DATA_REQUEST *req, uint32_t *status) {
    if (status == nullptr) {
        errno = EINVAL;
        return false;
    }
    if (vc == nullptr || req == nullptr) {
        *status = VEX_STATUS_INTERNAL;
        errno = EINVAL;
        return false;
    }
    if (!vexWeftSendDataRequest(vc->weft.get(), req)) {
        vexLog(vc->lp, 6, "%s: vexWeftSendDataRequest failed", "vexSendDataRequest");
        *status = VEX_STATUS_IOERR;
        return false;
    }
    if (!ReceiveDataRequestAcknowledgment(vc, status)) {
        vexLog(vc->lp, 6, "%s: ReceiveDataRequestAcknowledgment failed", "vexSendDataRequest");
        return false;
    }
    return true;
}

namespace {

bool sendPayload(WEFT_HANDLE *wh, uint32_t type, uint8_t *payload, size_t len) {
    WEFT_FRAME frame;
    frame.type = type;
    frame.len = uint32_t(len);
    frame.payload = payload;
    return weftSendFrame(wh, &frame);
}

// Sends one frame per entry and stops at the first failure. Both kinds are packed into the same
// buffer, so VEX_SEQNO_WIRE_LEN must also hold a packed time window entry. A request of neither
// type sends no entries and succeeds.
bool sendEntries(WEFT_HANDLE *wh, const VEX_DATA_REQUEST *req) {
    uint8_t payload[VEX_SEQNO_WIRE_LEN];
    if (req->type == VEX_REQ_TWIND) {
        for (const VEX_TWIND_REQ &e : req->twind)
            if (!sendPayload(wh, VEX_TYPE_REQ_TWIND, payload, vexPackTwindReq(payload, &e)))
                return false;
    } else if (req->type == VEX_REQ_SEQNO) {
        for (const VEX_SEQNO_REQ &e : req->seqno)
            if (!sendPayload(wh, VEX_TYPE_REQ_SEQNO, payload, vexPackSeqnoReq(payload, &e)))
                return false;
    }
    return true;
}

} // namespace

// The order is settings, entries, then a null frame as the end mark. A request with two entries
// thus takes six frames: three settings, two entries and the null. A failure midway returns before
// the null frame is sent.
bool vexWeftSendDataRequest(WEFT_HANDLE *wh, const VEX_DATA_REQUEST *req) {
    if (wh == nullptr || req == nullptr) {
        errno = EINVAL;
        return false;
    }
    if (!weftSendUint32(wh, VEX_TYPE_REQ_FORMAT, req->format) ||
        !weftSendUint32(wh, VEX_TYPE_REQ_COMPRESS, req->compress) ||
        !weftSendUint32(wh, VEX_TYPE_REQ_POLICY, req->policy) || !sendEntries(wh, req))
        return false;
    vexPrintDataRequest(wh->lp, 7, req);
    return weftSendUint32(wh, WEFT_TYPE_NULL, 0);
}
