// The data half of a session: acknowledgment, packets, heartbeats, and the injected faults.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

#include "server/keocmp_encode.h"
#include "server/replies.h"
#include "server/session.h"
#include "transport/pack.h"
#include "util/logio.h"

namespace {

// Samples read ahead for one packet: enough for a full keocmp packet of one-byte values.
constexpr size_t kSampleWindow = HALOD_MAX_PACKET_DATA;

HalodPacketHeader headerFor(const HalodStream &s) {
    HalodPacketHeader h;
    h.name = s.name;
    h.srate = s.srate;
    return h;
}

// A packet of n uncompressed 32-bit samples 0, 1, 2, ...: the body the broken packets start from.
size_t rampPacket(uint8_t *payload, HalodPacketHeader h, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        weftPackU32(payload + HALOD_PACKET_HEADER_LEN + 4 * i, i);
    h.nsamp = n;
    h.nbytes = 4 * n;
    halodPackPacketHeader(payload, h);
    return HALOD_PACKET_HEADER_LEN + 4 * n;
}

} // namespace

void HalodSession::serveData() {
    if (seqnoSeen_) {
        logioMsg(shared_.log, 6, "%s: sequence-number request refused", wh_->ident);
        alertAndClose(WEFT_ALERT_REQUEST);
        return;
    }
    std::vector<HalodWork> work = halodResolveRequest(entries_, shared_.streams);
    std::vector<HalodTwind> acked;
    for (const HalodWork &w : work)
        acked.push_back(w.ack);
    const uint32_t compress = compress_ == HALOD_COMP_KEOCMP ? HALOD_COMP_KEOCMP : HALOD_COMP_NONE;
    faults_ = shared_.dataRequests.fetch_add(1) == 0 || config_.dropEvery;
    logioMsg(shared_.log, 7, "%s: data request, %zu entries, %zu streams, compress %u", wh_->ident,
             entries_.size(), work.size(), compress);
    bool cutAck = faults_ && config_.malformed == HalodMalformed::Ack;
    if (!sent(halodSendAck(wh_, 1, compress, policy_, acked, cutAck)))
        return;

    sampleFormat_.comp = uint8_t(compress);
    sampleFormat_.int16 = config_.int16;
    sampleFormat_.compress16 = config_.compress16;
    sampleFormat_.swapped = config_.swapped;
    sampleFormat_.maxSamples = config_.packetSamples;
    payload_.resize(HALOD_MAX_PAYLOAD);
    samples_.resize(kSampleWindow);

    if (faults_ && !injectMalformed(work))
        return;
    bool forever = config_.heartbeatsOnly;
    if (!config_.heartbeatsOnly) {
        if (faultDue())
            return;
        // Live streams come after the others: they may go on for ever.
        std::vector<HalodLiveCursor> live;
        for (const HalodWork &w : work) {
            if (w.stream->live) {
                live.push_back(HalodLiveCursor{&w});
                continue;
            }
            if (!serveWork(w))
                return;
            forever = forever || w.ack.end == HALOD_TIME_FOREVER;
        }
        if (!live.empty() && !followLive(live))
            return;
    }
    // Stored data never grows, so a request without end only gets heartbeats once it has it all.
    if (forever && !idle(-1)) {
        if (shared_.stopping)
            alertAndClose(WEFT_ALERT_SHUTDOWN);
        return;
    }
    logioMsg(shared_.log, 7, "%s: request complete, %lld packets", wh_->ident,
             static_cast<long long>(packets_));
    alertAndClose(WEFT_ALERT_DONE);
}

bool HalodSession::serveWork(const HalodWork &w) {
    const HalodStream &s = *w.stream;
    for (const HalodSegment &seg : s.segments) {
        int64_t index = 0, last = 0;
        if (!s.window(seg, w.ack.begin, w.ack.end, &index, &last))
            continue;
        while (index <= last) {
            if (!packetAllowed())
                return false;
            int64_t n = sendPacket(s, seg, index, last);
            if (n == 0)
                return false;
            index += n;
            if (faultDue())
                return false;
        }
    }
    return true;
}

// Before each packet: a stopping server ends the request with alert 9, and --packet-delay
// pauses. False when the connection is to end.
bool HalodSession::packetAllowed() {
    if (shared_.stopping || (config_.packetDelayMs && !idle(config_.packetDelayMs))) {
        if (shared_.stopping)
            alertAndClose(WEFT_ALERT_SHUTDOWN);
        return false;
    }
    return true;
}

int64_t HalodSession::sendPacket(const HalodStream &s, const HalodSegment &seg, int64_t index,
                                 int64_t last) {
    size_t want = size_t(std::min<int64_t>(last - index + 1, int64_t(kSampleWindow)));
    const int32_t *samples = samplesAt(s, seg, index, want);
    uint32_t nsamp = 0;
    size_t len = halodBuildPacket(
        payload_.data(), headerFor(s), samples, want, sampleFormat_,
        [&](uint32_t k) { return s.sampleTime(seg, index + k); }, &nsamp);
    if (len == 0 ||
        !sent(halodSendPayload(wh_, HALOD_TYPE_GENERIC_TS, payload_.data(), uint32_t(len))))
        return 0;
    ++packets_;
    return nsamp;
}

// The samples from index on, at least want of them, generated or copied once: what one packet
// leaves over is kept for the next.
const int32_t *HalodSession::samplesAt(const HalodStream &s, const HalodSegment &seg, int64_t index,
                                       size_t want) {
    bool same = bufSeg_ == &seg && index >= bufFirst_ && index < bufFirst_ + int64_t(bufCount_);
    if (!same) {
        bufSeg_ = &seg;
        bufFirst_ = index;
        bufCount_ = 0;
    } else if (index > bufFirst_) {
        size_t skip = size_t(index - bufFirst_);
        std::memmove(samples_.data(), samples_.data() + skip, (bufCount_ - skip) * sizeof(int32_t));
        bufFirst_ = index;
        bufCount_ -= skip;
    }
    if (bufCount_ < want) {
        s.fill(seg, index + int64_t(bufCount_), want - bufCount_, samples_.data() + bufCount_);
        bufCount_ = want;
    }
    return samples_.data();
}

// Drops the connection or sends the configured alert once the packet count is reached; true when
// the connection is to end now.
bool HalodSession::faultDue() {
    if (!faults_)
        return false;
    if (config_.dropAfter >= 0 && packets_ == config_.dropAfter) {
        logioMsg(shared_.log, 6, "%s: dropping the connection after %lld packets", wh_->ident,
                 static_cast<long long>(packets_));
        return true;
    }
    if (config_.alertAfter >= 0 && packets_ == config_.alertAfter) {
        logioMsg(shared_.log, 6, "%s: alert %u after %lld packets", wh_->ident, config_.alertCode,
                 static_cast<long long>(packets_));
        alertAndClose(config_.alertCode);
        return true;
    }
    return false;
}

// Sends the configured broken frame or packet. Broken frames end the connection (false); broken
// packets come before the real ones, which follow as usual.
bool HalodSession::injectMalformed(const std::vector<HalodWork> &work) {
    if (config_.malformed == HalodMalformed::None || config_.malformed == HalodMalformed::Ack)
        return true;
    HalodPacketHeader h;
    h.name = halodMakeName("HALOD", "XXX", "");
    h.srate = {1, 1};
    if (!work.empty()) {
        // At the window's begin: a client reads past packets that end before the samples it
        // still needs, so a broken packet must lie inside the window to be examined at all.
        const HalodStream &s = *work.front().stream;
        h = headerFor(s);
        h.tofs = h.tols = work.front().ack.begin;
    }
    uint8_t *payload = payload_.data();
    size_t len = rampPacket(payload, h, 10);
    logioMsg(shared_.log, 6, "%s: sending a malformed frame or packet", wh_->ident);
    switch (config_.malformed) {
    case HalodMalformed::Tag:
    case HalodMalformed::Length:
    case HalodMalformed::Signature:
        sendBrokenFrame(payload, len);
        return false;
    case HalodMalformed::Nbytes:
        h.nsamp = 10;
        h.nbytes = 40 + 1000;
        break;
    case HalodMalformed::Nsamp:
        h.nsamp = 1000;
        h.nbytes = 40;
        break;
    case HalodMalformed::Keocmp: {
        // Large differences take three bytes each; the data stops inside the sixth value, on a
        // byte that announces another one.
        int32_t big[10];
        for (int i = 0; i < 10; ++i)
            big[i] = (i % 2) ? 100000 : -100000;
        size_t count = 0;
        halodKeoEncode(big, 10, payload + HALOD_PACKET_HEADER_LEN, 40, &count);
        h.comp = HALOD_COMP_KEOCMP;
        h.nsamp = 10;
        h.nbytes = 3 * 5 + 1;
        len = HALOD_PACKET_HEADER_LEN + h.nbytes;
        break;
    }
    default:
        return true;
    }
    halodPackPacketHeader(payload, h);
    return sent(halodSendPayload(wh_, HALOD_TYPE_GENERIC_TS, payload, uint32_t(len)));
}

// Writes a packet frame that the frame layer of a client must refuse: a wrong tag, a payload
// length beyond any client buffer (the preamble alone), or a 41-byte signature.
void HalodSession::sendBrokenFrame(const uint8_t *payload, size_t len) {
    const bool sig = config_.malformed == HalodMalformed::Signature;
    std::vector<uint8_t> frame(WEFT_PREAMBLE_LEN + len + WEFT_SIGPREAMBLE_LEN + 41, 0);
    std::memcpy(frame.data(), config_.malformed == HalodMalformed::Tag ? "WEFX" : "WEFT", 4);
    std::lock_guard<std::mutex> guard(wh_->lock);
    weftPackU32(frame.data() + 4, wh_->seqno++);
    weftPackU32(frame.data() + 8, HALOD_TYPE_GENERIC_TS);
    size_t size = WEFT_PREAMBLE_LEN;
    if (config_.malformed == HalodMalformed::Length) {
        weftPackU32(frame.data() + 12, 1u << 20);
    } else {
        weftPackU32(frame.data() + 12, uint32_t(len));
        std::memcpy(frame.data() + size, payload, len);
        size += len;
        weftPackU32(frame.data() + size + 4, sig ? 41 : 0);
        size += WEFT_SIGPREAMBLE_LEN + (sig ? 41 : 0);
    }
    write_to(wh_, frame.data(), size);
}

// Waits ms milliseconds (no end when negative), sending a heartbeat whenever the connection has
// been quiet for the heartbeat interval. False when the client goes away, a send fails or the
// server stops.
bool HalodSession::idle(int64_t ms) {
    using std::chrono::milliseconds;
    const auto beat = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(config_.heartbeatSec));
    const auto until = ms < 0 ? Clock::time_point::max() : Clock::now() + milliseconds(ms);
    char scratch[512];
    for (;;) {
        if (shared_.stopping)
            return false;
        // A connection quiet for the interval gets its heartbeat even when the wait is over.
        auto now = Clock::now();
        if (now - lastSend_ >= beat) {
            if (!sent(weftSendEmptyMessage(wh_, WEFT_TYPE_HEARTBEAT)))
                return false;
            continue;
        }
        if (now >= until)
            return true;
        auto wait =
            std::min({until - now, lastSend_ + beat - now, Clock::duration(milliseconds(100))});
        int waitMs = int(std::chrono::ceil<milliseconds>(wait).count());
        pollfd p{wh_->sd, POLLIN, 0};
        int r = poll(&p, 1, std::max(waitMs, 1));
        if (r < 0 && errno != EINTR)
            return false;
        if (r <= 0)
            continue;
        // Clients send nothing while data flows: input here is the end of the connection.
        ssize_t n = recv(wh_->sd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            logioMsg(shared_.log, 7, "%s: client left", wh_->ident);
            return false;
        }
    }
}
