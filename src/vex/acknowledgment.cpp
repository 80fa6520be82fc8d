/*
 * Reads the reply to a data request frame by frame and rebuilds in vc->request what the other side
 * acknowledged. Settings go straight into the request, while entries gather in vc->ack until a
 * null or alert frame ends the reply and finish() moves them over. The helpers all work on
 * vc->frame, which the next receive overwrites, so a frame must be used up before the loop goes
 * on.
 */
#include "vex/connection.h"

#include <cerrno>
#include <cstring>

#include "transport/pack.h"
#include "vex/log_p.h"

namespace {

constexpr const char *kWho = "vexSendDataRequest:ReceiveDataRequestAcknowledgment";

// Expects one of the three setting types: the last branch takes anything else as the policy, so a
// new setting needs its own branch here as well as a case in the receive loop.
bool storeSetting(VEX_CONNECTION *vc, uint32_t *status) {
    ByteReader rd(vc->frame.payload, vc->frame.len);
    uint32_t value = rd.u32();
    if (!rd.ok()) {
        vexLog(vc->lp, 6, "%s: type %lu frame too short (%lu bytes)", kWho,
               (unsigned long)vc->frame.type, (unsigned long)vc->frame.len);
        *status = VEX_STATUS_BADFRAME;
        // Set after the log call, so that logging can't replace the value the caller reads.
        errno = EBADMSG;
        return false;
    }
    if (vc->frame.type == VEX_TYPE_REQ_FORMAT)
        vc->request.format = value;
    else if (vc->frame.type == VEX_TYPE_REQ_COMPRESS)
        vc->request.compress = value;
    else
        vc->request.policy = value;
    return true;
}

bool appendEntry(VEX_CONNECTION *vc, uint32_t *status) {
    bool twind = vc->frame.type == VEX_TYPE_REQ_TWIND;
    bool ok = twind ? vexAppendTwindReq(&vc->ack, vc->frame.payload, vc->frame.len, status)
                    : vexAppendSeqnoReq(&vc->ack, vc->frame.payload, vc->frame.len, status);
    if (!ok) {
        vexLog(vc->lp, 6, "%s: %s: %s", kWho, twind ? "vexAppendTwindReq" : "vexAppendSeqnoReq",
               strerror(errno));
        return false;
    }
    // Repeated for each entry, so the last one accepted decides. finish() goes by ack.type
    // instead.
    vc->request.type = twind ? VEX_REQ_TWIND : VEX_REQ_SEQNO;
    return true;
}

// Moves the collected entries into the current request, each marked as acknowledged.
bool finish(VEX_CONNECTION *vc, uint32_t *status) {
    // An ack.type that is neither kind copies nothing and still succeeds, leaving a request with
    // settings only.
    if (vc->ack.type == VEX_TYPE_REQ_TWIND) {
        if (!vexCopyTwindListToDataRequest(&vc->ack, &vc->request)) {
            vexLog(vc->lp, 6, "%s: vexCopyTwindListToDataRequest: %s", kWho, strerror(errno));
            *status = VEX_STATUS_INTERNAL;
            return false;
        }
        for (VEX_TWIND_REQ &e : vc->request.twind)
            e.status = VEX_ENTRY_ACKED;
    } else if (vc->ack.type == VEX_TYPE_REQ_SEQNO) {
        if (!vexCopySeqnoListToDataRequest(&vc->ack, &vc->request)) {
            vexLog(vc->lp, 6, "%s: vexCopySeqnoListToDataRequest: %s", kWho, strerror(errno));
            *status = VEX_STATUS_INTERNAL;
            return false;
        }
        for (VEX_SEQNO_REQ &e : vc->request.seqno)
            e.status = VEX_ENTRY_ACKED;
    }
    vc->ack = VEX_ACK_LIST{};
    return true;
}

} // namespace

bool ReceiveDataRequestAcknowledgment(VEX_CONNECTION *vc, uint32_t *status) {
    if (vc == nullptr || status == nullptr) {
        errno = EINVAL;
        if (status != nullptr)
            *status = VEX_STATUS_INTERNAL;
        return false;
    }
    // Entries are appended, so leftovers of an earlier reply that failed midway would mix with the
    // new ones.
    vc->ack = VEX_ACK_LIST{};
    vexInitDataRequest(&vc->request);
    uint32_t result = VEX_STATUS_OK;
    for (;;) {
        if (!weftRecvFrame(vc->weft.get(), &vc->frame, vc->buf, VEX_BUFLEN)) {
            vexLog(vc->lp, 6, "%s: weftRecvFrame: %s", kWho, strerror(errno));
            *status = VEX_STATUS_IOERR;
            return false;
        }
        switch (vc->frame.type) {
        case VEX_TYPE_REQ_FORMAT:
        case VEX_TYPE_REQ_COMPRESS:
        case VEX_TYPE_REQ_POLICY:
            if (!storeSetting(vc, status))
                return false;
            continue;
        case VEX_TYPE_REQ_TWIND:
        case VEX_TYPE_REQ_SEQNO:
            if (!appendEntry(vc, status))
                return false;
            continue;
        case WEFT_TYPE_HEARTBEAT:
            continue;
        // An alert ends the reply without failing it: entries received so far are kept, and the
        // caller learns the code only through *status.
        case WEFT_TYPE_ALERT:
            result = weftAlertCode(&vc->frame);
            break;
        case WEFT_TYPE_NULL:
            break;
        default:
            vexLog(vc->lp, 6, "%s: unexpected type %lu frame received", kWho,
                   (unsigned long)vc->frame.type);
            *status = VEX_STATUS_BADFRAME;
            errno = EPROTOTYPE;
            return false;
        }
        // Reached only from the null and alert cases, whose own break leaves just the switch; this
        // one leaves the loop.
        break;
    }
    if (!finish(vc, status))
        return false;
    *status = result;
    return true;
}
