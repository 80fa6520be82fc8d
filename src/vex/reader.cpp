#include "vex/connection.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "vex/connection_p.h"
#include "vex/log_p.h"

namespace {

constexpr const char *kWho = "vexReadGenericTS";

// Sleeps for ms in short slices so that a raised stop flag ends the pause within ~20 ms; false
// when it was raised.
bool pause(const VEX_CONNECTION *vc, uint32_t ms) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!vexStopped(vc)) {
        auto now = Clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(until - now, std::chrono::milliseconds(20)));
    }
    return false;
}

const char *peer(const VEX_CONNECTION *vc) {
    return vc->weft ? vc->weft->ident : "";
}

// The part of the current request still to be delivered: every time-window entry not yet done,
// from its advanced begin.
VexRequestPtr unfinishedRequest(const VEX_CONNECTION *vc) {
    try {
        VexRequestPtr req(new VEX_DATA_REQUEST);
        req->type = vc->request.type;
        req->policy = vc->request.policy;
        req->format = vc->request.format;
        req->compress = vc->request.compress;
        for (const VEX_TWIND_REQ &e : vc->request.twind)
            if (e.status == VEX_ENTRY_ACKED)
                req->twind.push_back(VEX_TWIND_REQ{e.name, e.beg, e.end, VEX_ENTRY_BUILT});
        return req;
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return nullptr;
    }
}

// Hands out a packet or refuses it; null with status AGAIN when it can't be used.
VEX_GENERIC_TS *takePacket(VEX_CONNECTION *vc, VexReadStatus *status) {
    *status = VEX_READ_AGAIN;
    const char *why = vexUnpackGenericTS(vc->frame.payload, vc->frame.len, &vc->raw);
    if (why == nullptr)
        why = vexGenericTSFault(&vc->raw);
    if (why != nullptr) {
        vexLog(vc->lp, 6, "%s: %s: packet refused: %s (nsamp=%lu, nbytes=%lu, payload=%lu)", kWho,
               peer(vc), why, (unsigned long)vc->raw.nsamp, (unsigned long)vc->raw.nbytes,
               (unsigned long)vc->frame.len);
        return nullptr;
    }
    vexUpdateRequestEntry(&vc->request, &vc->raw);
    if (!vc->decompress) {
        *status = VEX_READ_PACKET;
        return &vc->raw;
    }
    VEX_GENERIC_TS *pkt = vexDecompressGenericTS(&vc->raw, &vc->decoded);
    if (pkt == nullptr) {
        if (errno == EBADMSG)
            vexLog(vc->lp, 6, "%s: %s: packet refused: keocmp data ends before nsamp=%lu samples",
                   kWho, peer(vc), (unsigned long)vc->raw.nsamp);
        return nullptr;
    }
    *status = VEX_READ_PACKET;
    return pkt;
}

} // namespace

void vexUpdateRequestEntry(VEX_DATA_REQUEST *req, const VEX_GENERIC_TS *pkt) {
    for (VEX_TWIND_REQ &e : req->twind) {
        if (!vexStreamMatch(&e.name, &pkt->name))
            continue;
        // The next sample is the first one not yet received. An interval that can't be computed
        // (zero rate) leaves the resume point at the last sample itself.
        double interval = vexSampleInterval(pkt->srate);
        if (!std::isfinite(interval) || interval <= 0)
            interval = 0;
        double next = pkt->tols.seconds + interval;
        e.beg = req->policy == VEX_POLICY_MINDELAY ? VEX_TIME_NEWEST : next;
        // Done only when nothing of the window is left after this packet; windows that end at
        // the newest data or never are resumed after every reconnection.
        if (!vexIsReservedTime(e.end) && next > e.end)
            e.status = VEX_ENTRY_DONE;
        return;
    }
}

bool Reconnect(VEX_CONNECTION *vc) {
    if (vc->weft)
        return true;
    VexRequestPtr req = unfinishedRequest(vc);
    if (!req)
        return false;
    for (;;) {
        if (vexStopped(vc))
            break;
        vexLog(vc->lp, 7, "contacting %s:%d", vc->server.c_str(), vc->port);
        vc->weft.reset(weftOpen(vc->server.c_str(), vc->port, &vc->attr, vc->lp, vc->debug));
        if (!vc->weft)
            break;
        vexLog(vc->lp, 6, "reconnected to %s", peer(vc));
        uint32_t status = 0;
        if (vexSendDataRequest(vc, req.get(), &status)) {
            vexKeepSentRequest(vc, req.get(), status);
            return true;
        }
        vexLog(vc->lp, 6, "error sending request to %s: %s", peer(vc), strerror(errno));
        vc->weft.reset();
        pause(vc, vc->resumeDelayMs);
    }
    // A failed acknowledgment may have replaced the current request; the next attempt must
    // still know what is missing.
    vexKeepSentRequest(vc, req.get(), VEX_STATUS_INTERNAL);
    return false;
}

VexReadStatus ReadNextFrame(VEX_CONNECTION *vc) {
    for (;;) {
        if (vexStopped(vc))
            return VEX_READ_STOPPED;
        if (!vc->weft && !Reconnect(vc))
            return vexStopped(vc) ? VEX_READ_STOPPED : VEX_READ_AGAIN;
        if (weftRecvFrame(vc->weft.get(), &vc->frame, vc->buf, VEX_BUFLEN))
            return VEX_READ_PACKET;
        // A receive that failed part-way leaves the input at an unknown position: start afresh.
        if (errno != ECANCELED && !vexStopped(vc))
            vexLog(vc->lp, 6, "%s: %s: %s", peer(vc), "vexReadGenericTS:ReadNextFrame",
                   strerror(errno));
        vc->weft.reset();
        if (!pause(vc, vc->resumeDelayMs))
            return VEX_READ_STOPPED;
    }
}

VEX_GENERIC_TS *vexReadGenericTS(VEX_CONNECTION *vc, VexReadStatus *status) {
    if (status == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    if (vc == nullptr) {
        errno = EINVAL;
        *status = VEX_READ_AGAIN;
        return nullptr;
    }
    while (!vexStopped(vc)) {
        VexReadStatus got = ReadNextFrame(vc);
        if (got == VEX_READ_AGAIN) {
            *status = VEX_READ_AGAIN;
            return nullptr;
        }
        if (got == VEX_READ_STOPPED)
            break;
        switch (vc->frame.type) {
        case WEFT_TYPE_ALERT: {
            uint32_t code = weftAlertCode(&vc->frame);
            vexLog(vc->lp, 7, "%s: %s: %s", kWho, peer(vc), weftAlertString(code));
            vc->weft.reset();
            if (code == WEFT_ALERT_DONE) {
                *status = VEX_READ_DONE;
                return nullptr;
            }
            pause(vc, vc->resumeDelayMs);
            break;
        }
        case WEFT_TYPE_HEARTBEAT:
            vexLog(vc->lp, 7, "%s: %s: heartbeat", kWho, peer(vc));
            break;
        case VEX_TYPE_GENERIC_TS:
            return takePacket(vc, status);
        default:
            vexLog(vc->lp, 7, "%s: %s: frame type %lu ignored", kWho, peer(vc),
                   (unsigned long)vc->frame.type);
            break;
        }
    }
    errno = 0;
    *status = VEX_READ_STOPPED;
    return nullptr;
}
