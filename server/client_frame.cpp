/*
 * Decodes the first client frame of a byte buffer and keeps no state between calls: every call
 * starts again at byte 0, so the caller must hand over everything received since the frame began.
 * Checks run in wire order (tag, type, payload length, signature length), and each length is
 * bounded before it is used to find the next offset. Only a complete frame reaches parsePayload,
 * which picks the check for its type and fills in the decoded fields.
 */
#include "server/client_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "transport/pack.h"

namespace {

// Spelled as single characters so that sizeof is 4, without a terminator; the tag comparison and
// the preamble offset rely on that.
constexpr char kTag[4] = {'W', 'E', 'F', 'T'};

bool sentByClients(uint32_t type) {
    switch (type) {
    case WEFT_TYPE_NULL:
    case WEFT_TYPE_HANDSHAKE:
    case HALOD_TYPE_SOH_REQ:
    case HALOD_TYPE_CNF_REQ:
    case HALOD_TYPE_REQ_FORMAT:
    case HALOD_TYPE_REQ_COMPRESS:
    case HALOD_TYPE_REQ_POLICY:
    case HALOD_TYPE_REQ_TWIND:
    case HALOD_TYPE_REQ_SEQNO:
        return true;
    default:
        return false;
    }
}

// Every parameter must lie within the payload; parameter 2 names the client's process.
bool parseHandshake(const uint8_t *payload, uint32_t len, HalodClientFrame *frame) {
    ByteReader r(payload, len);
    uint32_t count = r.u32();
    // The client's count has no bound of its own: the loop also ends once the reader fails, so a
    // huge count can't keep it running.
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        uint32_t type = r.u32();
        uint32_t size = r.u32();
        // A process parameter of another size is skipped like an unknown one and leaves hasPid
        // false; if it is repeated, the last one counts.
        if (type == WEFT_HS_PID && size == 4) {
            frame->pid = r.u32();
            frame->hasPid = r.ok();
        } else {
            r.skip(size);
        }
    }
    return r.ok();
}

bool parseValue(const uint8_t *payload, uint32_t len, HalodClientFrame *frame) {
    ByteReader r(payload, len);
    frame->value = r.u32();
    return r.ok() && r.remaining() == 0;
}

bool parsePayload(const uint8_t *payload, uint32_t len, HalodClientFrame *frame) {
    switch (frame->type) {
    case WEFT_TYPE_HANDSHAKE:
        return parseHandshake(payload, len, frame);
    case HALOD_TYPE_SOH_REQ:
    case HALOD_TYPE_CNF_REQ:
        return len == 0;
    case HALOD_TYPE_REQ_FORMAT:
    case HALOD_TYPE_REQ_COMPRESS:
    case HALOD_TYPE_REQ_POLICY:
        return parseValue(payload, len, frame);
    case HALOD_TYPE_REQ_TWIND:
        // Times drive index arithmetic later: only finite ones are served.
        return halodUnpackTwind(payload, len, &frame->entry) && std::isfinite(frame->entry.begin) &&
               std::isfinite(frame->entry.end);
    case HALOD_TYPE_REQ_SEQNO:
        return len == HALOD_SEQNO_LEN;
    case WEFT_TYPE_NULL:
        // The optional u32 is only measured; its value isn't stored.
        return len == 0 || len == 4;
    default:
        return false;
    }
}

HalodParse illegal(HalodClientFrame *frame, const char *why) {
    frame->why = why;
    return HalodParse::Illegal;
}

} // namespace

HalodParse halodParseClientFrame(const uint8_t *bytes, size_t count, HalodClientFrame *frame) {
    *frame = HalodClientFrame{};
    // A wrong tag byte is refused as soon as it arrives, not after a whole preamble.
    if (count > 0 && std::memcmp(bytes, kTag, std::min(count, sizeof kTag)) != 0)
        return illegal(frame, "WEFT tag missing");
    // Two bytes "WE" get here and wait for more, while "WX" was already refused above.
    if (count < WEFT_PREAMBLE_LEN)
        return HalodParse::Incomplete;
    ByteReader preamble(bytes + sizeof kTag, WEFT_PREAMBLE_LEN - sizeof kTag);
    preamble.u32(); // sequence numbers of clients aren't checked
    frame->type = preamble.u32();
    frame->len = preamble.u32();
    if (!sentByClients(frame->type))
        return illegal(frame, "frame type not sent by clients");
    // Refused before waiting for the payload, so an oversized announcement is never buffered for.
    if (frame->len > HALOD_MAX_CLIENT_PAYLOAD)
        return illegal(frame, "payload too big");
    const size_t sigAt = WEFT_PREAMBLE_LEN + frame->len;
    if (count < sigAt + WEFT_SIGPREAMBLE_LEN)
        return HalodParse::Incomplete;
    ByteReader sig(bytes + sigAt, WEFT_SIGPREAMBLE_LEN);
    sig.u32(); // signature id: signatures aren't checked
    const uint32_t siglen = sig.u32();
    if (siglen > WEFT_MAXSIGLEN)
        return illegal(frame, "signature block too big");
    if (count < sigAt + WEFT_SIGPREAMBLE_LEN + siglen)
        return HalodParse::Incomplete;
    // Set before the payload is judged, since Unexpected reports the size too.
    frame->size = sigAt + WEFT_SIGPREAMBLE_LEN + siglen;
    if (parsePayload(bytes + WEFT_PREAMBLE_LEN, frame->len, frame))
        return HalodParse::Frame;
    frame->why = "payload doesn't fit the frame type";
    return HalodParse::Unexpected;
}
