#include "server/session.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "server/replies.h"
#include "util/logio.h"

namespace {

// More entries than any sensible viewer sends; beyond it a request is refused rather than held.
constexpr size_t kMaxEntries = 4096;

double resolveTime(double t, const HalodStream &s, bool isBegin, double now) {
    if (t == HALOD_TIME_OLDEST)
        return s.oldest();
    if (t == HALOD_TIME_NEWEST)
        return s.newest(now);
    if (t == -1.0)
        return isBegin ? s.oldest() : s.newest(now);
    if (t == HALOD_TIME_FOREVER)
        return isBegin ? s.newest(now) : HALOD_TIME_FOREVER;
    return t;
}

} // namespace

std::vector<HalodWork> halodResolveRequest(const std::vector<HalodTwind> &entries,
                                           const std::vector<HalodStream> &streams, double now) {
    std::vector<HalodWork> work;
    std::vector<bool> taken(streams.size(), false);
    for (const HalodTwind &e : entries) {
        for (size_t i = 0; i < streams.size(); ++i) {
            const HalodStream &s = streams[i];
            if (taken[i] || !halodNameMatches(e.name, s.name))
                continue;
            double begin = resolveTime(e.begin, s, true, now);
            double end = resolveTime(e.end, s, false, now);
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
    HalodClientFrame frame;
    bool wellFormed = false;
    // No other frame is accepted before the handshake; on failure the alert, where one is due, has
    // already been sent.
    if (!readFrame(&frame, &wellFormed) || !handshake(frame, wellFormed))
        return;
    for (bool done = false; !done;)
        if (!readFrame(&frame, &wellFormed) || !handleFrame(frame, wellFormed, &done))
            return;
}

void HalodSession::refuseBusy() {
    HalodClientFrame frame;
    bool wellFormed = false;
    // Any first frame will do, as its content isn't looked at. A client that sends nothing gets no
    // alert and is dropped by the time-out.
    if (!readFrame(&frame, &wellFormed))
        return;
    logioMsg(shared_.log, 6, "%s: too many active connections, refused", wh_->ident);
    alertAndClose(WEFT_ALERT_TOOMANY);
}

bool HalodSession::handshake(const HalodClientFrame &frame, bool wellFormed) {
    if (frame.type != WEFT_TYPE_HANDSHAKE) {
        logioMsg(shared_.log, 6, "%s: frame type %u instead of the handshake", wh_->ident,
                 frame.type);
        alertAndClose(WEFT_ALERT_BADFRAME);
        return false;
    }
    if (!wellFormed) {
        logioMsg(shared_.log, 6, "%s: malformed handshake (%u bytes)", wh_->ident, frame.len);
        alertAndClose(WEFT_ALERT_BADMSG);
        return false;
    }
    if (frame.hasPid) {
        std::string ident = "pid" + std::to_string(frame.pid) + "@" + wh_->host;
        // Shortened to leave room for the terminating zero, which the copy below includes through
        // size() + 1. From here on the log names the client by this text.
        ident.resize(std::min(ident.size(), sizeof wh_->ident - 1));
        std::memcpy(wh_->ident, ident.c_str(), ident.size() + 1);
    }
    HalodHandshakeParams params;
    params.pid = uint32_t(getpid());
    params.timeoutMs = config_.clientTimeoutMs;
    params.sndbuf = config_.clientSndbuf;
    params.rcvbuf = config_.clientRcvbuf;
    return sent(halodSendHandshake(wh_, params));
}

// Takes the client's next frame from what has arrived and what arrives before the time-out. The
// time-out bounds the wait and the whole frame together, so a client that trickles its bytes
// keeps its place no longer than one that sends nothing. False when the connection is to end:
// the client left, stayed silent or was too slow, sent what no client sends (answered with
// alert 10), or the server stops.
bool HalodSession::readFrame(HalodClientFrame *frame, bool *wellFormed) {
    uint32_t timeoutMs;
    {
        std::lock_guard<std::mutex> guard(wh_->lock);
        timeoutMs = wh_->attr.timeout;
    }
    // Fixed once per frame and passed to every fillInput call; computing it anew in the loop would
    // let each received byte extend the wait.
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Parsing comes before receiving because one recv may have brought several frames. Waiting
        // first would leave a complete frame lying in the buffer until more bytes came.
        HalodParse status = halodParseClientFrame(input_, inputLen_, frame);
        if (status == HalodParse::Illegal) {
            logioMsg(shared_.log, 6, "%s: illegal frame received: %s", wh_->ident, frame->why);
            alertAndClose(WEFT_ALERT_BADFRAME);
            return false;
        }
        if (status != HalodParse::Incomplete) {
            // The length is reduced first because memmove needs the remainder: with 40 bytes held
            // and a 12-byte frame, 28 move to the front. The ranges may overlap, which rules out
            // memcpy. Malformed frames are removed too, and the caller chooses the alert.
            inputLen_ -= frame->size;
            std::memmove(input_, input_ + frame->size, inputLen_);
            *wellFormed = status == HalodParse::Frame;
            return true;
        }
        if (!fillInput(until, timeoutMs))
            return false;
    }
}

// Receives what the client has sent so far, waiting for it until the given time; polls in short
// steps so that an idle client doesn't hold up the server's stop. False, with the reason logged,
// when nothing more can come in time.
bool HalodSession::fillInput(Clock::time_point until, uint32_t timeoutMs) {
    // A full buffer would make the recv below ask for 0 bytes, and its result 0 would look like
    // the client closing.
    assert(inputLen_ < sizeof input_ && "any incomplete frame is shorter than the input buffer");
    while (!shared_.stopping) {
        const auto now = Clock::now();
        if (now >= until) {
            if (inputLen_ == 0)
                logioMsg(shared_.log, 7, "%s: client silent, connection closed", wh_->ident);
            else
                logioMsg(shared_.log, 6,
                         "%s: no whole frame within %u ms (%zu bytes), connection closed",
                         wh_->ident, timeoutMs, inputLen_);
            return false;
        }
        // Rounded up, so that a remaining 0.4 ms becomes a wait of 1 ms; rounded down to 0, poll
        // would return at once and the loop would spin until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        pollfd p{wh_->sd, POLLIN, 0};
        int r = poll(&p, 1, int(std::min<int64_t>(left, 100)));
        if (r == 0 || (r < 0 && errno == EINTR))
            continue;
        // A failed poll becomes n = -1 with its errno intact, so both calls share the error
        // handling below. MSG_DONTWAIT keeps recv from blocking should the socket have nothing to
        // read after all.
        ssize_t n =
            r < 0 ? -1 : recv(wh_->sd, input_ + inputLen_, sizeof input_ - inputLen_, MSG_DONTWAIT);
        if (n > 0) {
            inputLen_ += size_t(n);
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        // An orderly close by the client sets no errno, so one is supplied to keep the log line
        // from showing a stale error.
        if (n == 0)
            errno = ECONNRESET;
        logioMsg(shared_.log, 7, "%s: connection ended: %s", wh_->ident, std::strerror(errno));
        return false;
    }
    // Reached only when the server stops; no alert is sent from here.
    return false;
}

bool HalodSession::handleFrame(const HalodClientFrame &frame, bool wellFormed, bool *done) {
    if (frame.type == WEFT_TYPE_HANDSHAKE) {
        logioMsg(shared_.log, 6, "%s: second handshake", wh_->ident);
        alertAndClose(WEFT_ALERT_BADFRAME);
        return false;
    }
    if (!wellFormed) {
        logioMsg(shared_.log, 6, "%s: unexpected %u-byte payload in frame type %u", wh_->ident,
                 frame.len, frame.type);
        alertAndClose(WEFT_ALERT_BADMSG);
        return false;
    }
    switch (frame.type) {
    case HALOD_TYPE_CNF_REQ:
    case HALOD_TYPE_SOH_REQ:
        logioMsg(shared_.log, 7, "%s: %s query", wh_->ident,
                 frame.type == HALOD_TYPE_CNF_REQ ? "configuration" : "state-of-health");
        return sent(frame.type == HALOD_TYPE_CNF_REQ
                        ? halodSendCnfList(wh_, shared_.streams)
                        : halodSendSohList(wh_, shared_.streams, halodWallClock()));
    case HALOD_TYPE_REQ_FORMAT:
        format_ = frame.value;
        return true;
    case HALOD_TYPE_REQ_COMPRESS:
        compress_ = frame.value;
        return true;
    case HALOD_TYPE_REQ_POLICY:
        policy_ = frame.value;
        return true;
    case HALOD_TYPE_REQ_TWIND:
        if (entries_.size() >= kMaxEntries) {
            logioMsg(shared_.log, 6, "%s: more than %zu request entries, refused", wh_->ident,
                     kMaxEntries);
            alertAndClose(WEFT_ALERT_REQUEST);
            return false;
        }
        entries_.push_back(frame.entry);
        return true;
    case HALOD_TYPE_REQ_SEQNO:
        seqnoSeen_ = true;
        return true;
    case WEFT_TYPE_NULL:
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
    // If the alert couldn't be sent, there is no last frame to protect and the drain is skipped.
    if (alert(code))
        closeGracefully();
}

// Ends our side and drains what the client still sends until it closes too (bounded), so that
// the kernel doesn't answer unread input with a reset that could destroy our last frames.
void HalodSession::closeGracefully() {
    if (wh_->sd < 0 || shutdown(wh_->sd, SHUT_WR) != 0)
        return;
    // A client that keeps its side open can hold this thread for about two seconds, or less when
    // the server stops.
    auto until = Clock::now() + std::chrono::seconds(2);
    char scratch[512];
    while (!shared_.stopping && Clock::now() < until) {
        pollfd p{wh_->sd, POLLIN, 0};
        int r = poll(&p, 1, 100);
        if (r < 0 && errno != EINTR)
            return;
        if (r <= 0)
            continue;
        // The bytes are thrown away. A result of 0 means that the client has closed too, which is
        // the normal end.
        ssize_t n = recv(wh_->sd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return;
    }
}

// Wraps the result of a send: the time of the last send moves on only if it succeeded, and the
// result passes through so that callers can return it directly.
bool HalodSession::sent(bool ok) {
    if (ok)
        lastSend_ = Clock::now();
    return ok;
}
