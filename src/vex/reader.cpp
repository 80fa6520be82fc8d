#include "vex/connection.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "util/time.h"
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

// Half the packet's sample interval; 0 when its rate gives no usable interval. Sample times
// carry rounding (at 40 sps t0 + 0.025 + 0.025 is not t0 + 0.05), so the reader never asks
// whether a time equals a sample's: it compares half an interval away from the last sample,
// where no rounding can move a sample across.
double halfInterval(VEX_SRATE srate) {
    double interval = vexSampleInterval(srate);
    return std::isfinite(interval) && interval > 0 ? interval / 2 : 0;
}

// The entry that keeps the packet's resume point: the first whose name equals the packet's.
VEX_TWIND_REQ *resumeEntry(VEX_DATA_REQUEST *req, const VEX_GENERIC_TS *pkt) {
    for (VEX_TWIND_REQ &e : req->twind)
        if (vexStreamMatch(&e.name, &pkt->name))
            return &e;
    return nullptr;
}

// True when every sample of the packet lies before its entry's resume point, as in a packet
// the server sends again after a reconnection. The resume point lies half an interval after the
// last sample received, or on the first sample of the window; a packet ending more than a
// quarter interval before it ends on a sample received already or outside the window, whatever
// the rounding of either time.
bool beforeResumePoint(VEX_DATA_REQUEST *req, const VEX_GENERIC_TS *pkt) {
    const VEX_TWIND_REQ *e = resumeEntry(req, pkt);
    if (e == nullptr || req->policy == VEX_POLICY_MINDELAY || vexIsReservedTime(e->beg))
        return false;
    return pkt->tols.seconds < e->beg - halfInterval(pkt->srate) / 2;
}

void noteRefusal(VEX_CONNECTION *vc, int level, const std::string &why, const std::string &detail) {
    vc->repeats.note(vc->lp, level, kWho, peer(vc), "packet refused: " + why, detail);
}

// The stream, times and sizes of a refused packet: enough to tell which stream is damaged.
std::string packetDetail(const VEX_CONNECTION *vc) {
    char text[256];
    snprintf(text, sizeof text, " (%s, tofs=%.17g, tols=%.17g, nsamp=%lu, nbytes=%lu, payload=%lu)",
             vexStreamText(&vc->raw.name).c_str(), vc->raw.tofs.seconds, vc->raw.tols.seconds,
             (unsigned long)vc->raw.nsamp, (unsigned long)vc->raw.nbytes,
             (unsigned long)vc->frame.len);
    return text;
}

// What to do with the packet in the frame buffer.
enum class Take {
    Hand,   // hand it out
    Refuse, // refused, the reason logged: status AGAIN
    Stale,  // nothing new in it: read the next frame
};

// Checks the packet in the frame buffer.
Take examinePacket(VEX_CONNECTION *vc) {
    const char *why = vexUnpackGenericTS(vc->frame.payload, vc->frame.len, &vc->raw);
    if (why == nullptr)
        why = vexGenericTSFault(&vc->raw);
    if (why != nullptr) {
        noteRefusal(vc, 6, why, packetDetail(vc));
        return Take::Refuse;
    }
    // Only what the acknowledged request names is data of this request; a server that mixes in
    // other streams must not have them shown or written as if they had been asked for.
    if (!vexRequestCovers(&vc->request, &vc->raw.name)) {
        noteRefusal(vc, 4, "stream " + vexStreamText(&vc->raw.name) + " was not requested", "");
        return Take::Refuse;
    }
    if (beforeResumePoint(&vc->request, &vc->raw)) {
        char detail[96];
        snprintf(detail, sizeof detail, " (tols=%.17g)", vc->raw.tols.seconds);
        vc->repeats.note(vc->lp, 7, kWho, peer(vc),
                         "packet before the resume point dropped: " + vexStreamText(&vc->raw.name),
                         detail);
        return Take::Stale;
    }
    return Take::Hand;
}

// Hands out the examined packet, decoded when the connection asks for that; null when it can't
// be decoded. Only a packet handed out moves its entry's resume point: the samples of a refused
// one are asked for again after a reconnection.
VEX_GENERIC_TS *handOut(VEX_CONNECTION *vc, VexReadStatus *status) {
    *status = VEX_READ_AGAIN;
    VEX_GENERIC_TS *pkt = &vc->raw;
    if (vc->decompress) {
        pkt = vexDecompressGenericTS(&vc->raw, &vc->decoded);
        if (pkt == nullptr) {
            // Unsupported types and compressions are skipped quietly; damaged data is reported.
            if (errno == EBADMSG)
                noteRefusal(vc, 6, "keocmp data ends before the last sample", packetDetail(vc));
            else if (errno == EOVERFLOW)
                noteRefusal(vc, 6, "keocmp value exceeds 32 bits", packetDetail(vc));
            return nullptr;
        }
    }
    vexUpdateRequestEntry(&vc->request, &vc->raw);
    *status = VEX_READ_PACKET;
    return pkt;
}

// Counts a lost connection for the caller, who does not see the reader resume it.
void noteLoss(VEX_CONNECTION *vc) {
    ++vc->losses;
    vc->lostAt = utilWallClock();
}

// Closes the server connection; what was counted on it is reported first.
void dropWeft(VEX_CONNECTION *vc) {
    vc->repeats.flush();
    vc->weft.reset();
}

} // namespace

void vexUpdateRequestEntry(VEX_DATA_REQUEST *req, const VEX_GENERIC_TS *pkt) {
    VEX_TWIND_REQ *e = resumeEntry(req, pkt);
    if (e == nullptr)
        return;
    // The resume point lies between the last sample received and the next one, so that a
    // server selecting samples at or after it sends the next one and no other, whatever the
    // rounding of either time. A rate without a usable interval resumes at the last sample.
    double next = pkt->tols.seconds + halfInterval(pkt->srate);
    e->beg = req->policy == VEX_POLICY_MINDELAY ? VEX_TIME_NEWEST : next;
    // Done only when nothing of the window is left after this packet; windows that end at the
    // newest data or never are resumed after every reconnection.
    if (!vexIsReservedTime(e->end) && next > e->end)
        e->status = VEX_ENTRY_DONE;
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
        if (!vexStopped(vc))
            noteLoss(vc);
        dropWeft(vc);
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
    // Packets with nothing new are read past within this call, so that a caller never takes
    // them for progress; a server sending nothing else gets the caller back after the
    // connection's time-out, with nothing returned.
    const auto started = std::chrono::steady_clock::now();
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
            vc->repeats.flush(); // the counts belong before the end they lead to
            vexLog(vc->lp, 7, "%s: %s: %s", kWho, peer(vc), weftAlertString(code));
            dropWeft(vc);
            if (code == WEFT_ALERT_DONE) {
                *status = VEX_READ_DONE;
                return nullptr;
            }
            noteLoss(vc);
            pause(vc, vc->resumeDelayMs);
            break;
        }
        case WEFT_TYPE_HEARTBEAT:
            vexLog(vc->lp, 7, "%s: %s: heartbeat", kWho, peer(vc));
            break;
        case VEX_TYPE_GENERIC_TS:
            switch (examinePacket(vc)) {
            case Take::Hand:
                return handOut(vc, status);
            case Take::Refuse:
                *status = VEX_READ_AGAIN;
                return nullptr;
            case Take::Stale:
                if (std::chrono::steady_clock::now() - started >=
                    std::chrono::milliseconds(vc->weft->attr.timeout)) {
                    *status = VEX_READ_AGAIN;
                    return nullptr;
                }
                break;
            }
            break;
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
