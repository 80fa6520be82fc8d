#include "server/session.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "server/replies.h"
#include "transport/pack.h"
#include "util/logio.h"

namespace {

// More entries than any sensible viewer sends; beyond it a request is refused rather than held.
constexpr size_t kMaxEntries = 4096;

double resolveTime(double t, const HalodStream &s, bool isBegin) {
    if (t == HALOD_TIME_OLDEST)
        return s.oldest();
    if (t == HALOD_TIME_NEWEST)
        return s.newest();
    if (t == -1.0)
        return isBegin ? s.oldest() : s.newest();
    if (t == HALOD_TIME_FOREVER)
        return isBegin ? s.newest() : HALOD_TIME_FOREVER;
    return t;
}

double wallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

std::vector<HalodWork> halodResolveRequest(const std::vector<HalodTwind> &entries,
                                           const std::vector<HalodStream> &streams) {
    std::vector<HalodWork> work;
    std::vector<bool> taken(streams.size(), false);
    for (const HalodTwind &e : entries) {
        for (size_t i = 0; i < streams.size(); ++i) {
            const HalodStream &s = streams[i];
            if (taken[i] || !halodNameMatches(e.name, s.name))
                continue;
            double begin = resolveTime(e.begin, s, true);
            double end = resolveTime(e.end, s, false);
            if (end != HALOD_TIME_FOREVER && end < begin)
                continue;
            taken[i] = true;
            work.push_back(HalodWork{&s, HalodTwind{s.name, begin, end}});
        }
    }
    return work;
}

HalodSession::HalodSession(HalodShared &shared, WEFT_HANDLE *wh)
    : shared_(shared), config_(shared.config), wh_(wh), lastSend_(Clock::now()) {}

void HalodSession::run() {
    if (!handshake())
        return;
    for (bool done = false; !done;) {
        WEFT_FRAME frame;
        if (!awaitInput())
            return;
        if (!weftRecvFrame(wh_, &frame, frameBuf_, sizeof frameBuf_)) {
            endOnReceiveFailure();
            return;
        }
        if (!handleFrame(frame, &done))
            return;
    }
}

void HalodSession::refuseBusy() {
    WEFT_FRAME frame;
    if (!awaitInput() || !weftRecvFrame(wh_, &frame, frameBuf_, sizeof frameBuf_))
        return;
    logioMsg(shared_.log, 6, "%s: too many active connections, refused", wh_->ident);
    alertAndClose(WEFT_ALERT_TOOMANY);
}

bool HalodSession::handshake() {
    WEFT_FRAME frame;
    if (!awaitInput())
        return false;
    if (!weftRecvFrame(wh_, &frame, frameBuf_, sizeof frameBuf_)) {
        endOnReceiveFailure();
        return false;
    }
    if (frame.type != WEFT_TYPE_HANDSHAKE) {
        logioMsg(shared_.log, 6, "%s: frame type %u instead of the handshake", wh_->ident,
                 frame.type);
        alertAndClose(WEFT_ALERT_BADFRAME);
        return false;
    }
    if (!parseHandshake(frame)) {
        logioMsg(shared_.log, 6, "%s: malformed handshake (%u bytes)", wh_->ident, frame.len);
        alertAndClose(WEFT_ALERT_BADMSG);
        return false;
    }
    HalodHandshakeParams params;
    params.pid = uint32_t(getpid());
    params.timeoutMs = config_.clientTimeoutMs;
    params.sndbuf = config_.clientSndbuf;
    params.rcvbuf = config_.clientRcvbuf;
    return sent(halodSendHandshake(wh_, params));
}

// Waits for the client's next frame to begin, watching for the server's stop, so that an idle
// client doesn't hold up a shutdown. False when the server stops or the client stays silent for
// the connection's time-out.
bool HalodSession::awaitInput() {
    const auto until = Clock::now() + std::chrono::milliseconds(wh_->attr.timeout);
    while (!shared_.stopping) {
        pollfd p{wh_->sd, POLLIN, 0};
        int r = poll(&p, 1, 100);
        if (r > 0 || (r < 0 && errno != EINTR))
            return true; // the frame layer reads it, or reports the error
        if (Clock::now() >= until) {
            logioMsg(shared_.log, 7, "%s: client silent, connection closed", wh_->ident);
            return false;
        }
    }
    return false;
}

bool HalodSession::parseHandshake(const WEFT_FRAME &frame) {
    ByteReader r(frame.payload, frame.len);
    uint32_t count = r.u32();
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        uint32_t type = r.u32();
        uint32_t len = r.u32();
        if (type == 2 && len == 4) {
            std::string ident = "pid" + std::to_string(r.u32()) + "@" + wh_->host;
            ident.resize(std::min(ident.size(), sizeof wh_->ident - 1));
            std::memcpy(wh_->ident, ident.c_str(), ident.size() + 1);
        } else {
            r.skip(len);
        }
    }
    return r.ok();
}

void HalodSession::endOnReceiveFailure() {
    int err = errno;
    if (err == EPROTOTYPE || err == EINVAL) {
        logioMsg(shared_.log, 6, "%s: illegal frame received: %s", wh_->ident, std::strerror(err));
        alertAndClose(WEFT_ALERT_BADFRAME);
        return;
    }
    logioMsg(shared_.log, 7, "%s: connection ended: %s", wh_->ident, std::strerror(err));
}

bool HalodSession::handleFrame(const WEFT_FRAME &frame, bool *done) {
    auto badData = [&] {
        logioMsg(shared_.log, 6, "%s: unexpected %u-byte payload in frame type %u", wh_->ident,
                 frame.len, frame.type);
        alertAndClose(WEFT_ALERT_BADMSG);
        return false;
    };
    ByteReader r(frame.payload, frame.len);
    switch (frame.type) {
    case HALOD_TYPE_CNF_REQ:
    case HALOD_TYPE_SOH_REQ:
        if (frame.len != 0)
            return badData();
        logioMsg(shared_.log, 7, "%s: %s query", wh_->ident,
                 frame.type == HALOD_TYPE_CNF_REQ ? "configuration" : "state-of-health");
        return sent(frame.type == HALOD_TYPE_CNF_REQ
                        ? halodSendCnfList(wh_, shared_.streams)
                        : halodSendSohList(wh_, shared_.streams, wallClock()));
    case HALOD_TYPE_REQ_FORMAT:
    case HALOD_TYPE_REQ_COMPRESS:
    case HALOD_TYPE_REQ_POLICY: {
        uint32_t v = r.u32();
        if (!r.ok() || r.remaining() != 0)
            return badData();
        (frame.type == HALOD_TYPE_REQ_FORMAT     ? format_
         : frame.type == HALOD_TYPE_REQ_COMPRESS ? compress_
                                                 : policy_) = v;
        return true;
    }
    case HALOD_TYPE_REQ_TWIND: {
        HalodTwind entry;
        if (!halodUnpackTwind(frame.payload, frame.len, &entry) || !std::isfinite(entry.begin) ||
            !std::isfinite(entry.end))
            return badData();
        if (entries_.size() >= kMaxEntries) {
            logioMsg(shared_.log, 6, "%s: more than %zu request entries, refused", wh_->ident,
                     kMaxEntries);
            alertAndClose(WEFT_ALERT_REQUEST);
            return false;
        }
        entries_.push_back(entry);
        return true;
    }
    case HALOD_TYPE_REQ_SEQNO:
        if (frame.len != HALOD_SEQNO_LEN)
            return badData();
        seqnoSeen_ = true;
        return true;
    case WEFT_TYPE_NULL:
        if (frame.len != 0 && frame.len != 4)
            return badData();
        serveData();
        *done = true;
        return true;
    default:
        logioMsg(shared_.log, 6, "%s: frame type %u not expected from a client", wh_->ident,
                 frame.type);
        alertAndClose(WEFT_ALERT_BADFRAME);
        return false;
    }
}

bool HalodSession::alert(uint32_t code) {
    logioMsg(shared_.log, 7, "%s: alert %u (%s)", wh_->ident, code, weftAlertString(code));
    return sent(weftSendUint32(wh_, WEFT_TYPE_ALERT, code));
}

void HalodSession::alertAndClose(uint32_t code) {
    if (alert(code))
        closeGracefully();
}

// Ends our side and drains what the client still sends until it closes too (bounded), so that
// the kernel doesn't answer unread input with a reset that could destroy our last frames.
void HalodSession::closeGracefully() {
    if (wh_->sd < 0 || shutdown(wh_->sd, SHUT_WR) != 0)
        return;
    auto until = Clock::now() + std::chrono::seconds(2);
    char scratch[512];
    while (!shared_.stopping && Clock::now() < until) {
        pollfd p{wh_->sd, POLLIN, 0};
        int r = poll(&p, 1, 100);
        if (r < 0 && errno != EINTR)
            return;
        if (r <= 0)
            continue;
        ssize_t n = recv(wh_->sd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return;
    }
}

bool HalodSession::sent(bool ok) {
    if (ok)
        lastSend_ = Clock::now();
    return ok;
}
