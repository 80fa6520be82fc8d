#include "server/replies.h"

#include <algorithm>
#include <cstring>

#include "transport/pack.h"

bool halodSendPayload(WEFT_HANDLE *wh, uint32_t type, uint8_t *payload, uint32_t len) {
    WEFT_FRAME frame;
    frame.type = type;
    frame.len = len;
    frame.payload = payload;
    return weftSendFrame(wh, &frame);
}

bool halodSendHandshake(WEFT_HANDLE *wh, const HalodHandshakeParams &params) {
    const std::pair<uint32_t, uint32_t> all[] = {
        {2, params.pid}, {3, params.timeoutMs}, {4, params.sndbuf}, {5, params.rcvbuf}};
    // Room for the count and four parameters of 12 bytes each: type, length and value. A new entry
    // in the table above needs 12 bytes more here.
    uint8_t payload[4 + 4 * 12];
    size_t n = 4;
    uint32_t count = 0;
    for (const auto &[type, value] : all) {
        // Parameter 2 goes out even when its value is 0; the others are left out then. With only
        // the time-out set besides the process id, the count is 2 and the payload 28 bytes long.
        if (type != 2 && value == 0)
            continue;
        n += weftPackU32(payload + n, type);
        n += weftPackU32(payload + n, 4);
        n += weftPackU32(payload + n, value);
        ++count;
    }
    // Written last, into the four bytes skipped at the start, because the count is known only
    // after the loop.
    weftPackU32(payload, count);
    return halodSendPayload(wh, WEFT_TYPE_HANDSHAKE, payload, uint32_t(n));
}

bool halodSendAck(WEFT_HANDLE *wh, uint32_t format, uint32_t compress, uint32_t policy,
                  const std::vector<HalodTwind> &entries, bool cutFirstEntry) {
    if (!weftSendUint32(wh, HALOD_TYPE_REQ_FORMAT, format) ||
        !weftSendUint32(wh, HALOD_TYPE_REQ_COMPRESS, compress) ||
        !weftSendUint32(wh, HALOD_TYPE_REQ_POLICY, policy))
        return false;
    // An empty list is valid: the acknowledgment then has the three settings and the closing
    // frame, with no 1007 frame between.
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t payload[HALOD_TWIND_LEN];
        size_t n = halodPackTwind(payload, entries[i]);
        // The frame length is cut along with the data, so the frame itself stays whole and only
        // its record is too short.
        if (i == 0 && cutFirstEntry)
            n = 20;
        if (!halodSendPayload(wh, HALOD_TYPE_REQ_TWIND, payload, uint32_t(n)))
            return false;
    }
    // With no entry to shorten, a zero-filled 20-byte record stands in, so the requested fault
    // occurs for an empty list as well.
    if (cutFirstEntry && entries.empty()) {
        uint8_t payload[HALOD_TWIND_LEN] = {};
        if (!halodSendPayload(wh, HALOD_TYPE_REQ_TWIND, payload, 20))
            return false;
    }
    return weftSendEmptyMessage(wh, WEFT_TYPE_NULL);
}

bool halodSendCnfList(WEFT_HANDLE *wh, const std::vector<HalodStream> &streams) {
    for (const HalodStream &s : streams) {
        HalodCnf cnf;
        cnf.name = s.name;
        cnf.srate = s.srate;
        // Copies at most seven characters, so a longer network code is cut.
        std::memcpy(cnf.text, s.network.data(), std::min<size_t>(s.network.size(), 7));
        uint8_t payload[HALOD_CNF_LEN];
        if (!halodSendPayload(wh, HALOD_TYPE_CNF, payload, uint32_t(halodPackCnf(payload, cnf))))
            return false;
    }
    return weftSendEmptyMessage(wh, WEFT_TYPE_NULL);
}

bool halodSendSohList(WEFT_HANDLE *wh, const std::vector<HalodStream> &streams, double now) {
    for (const HalodStream &s : streams) {
        HalodSoh soh;
        soh.name = s.name;
        soh.tofs = s.oldest();
        soh.tols = s.newest(now);
        soh.further = now;
        soh.value1 = uint32_t(s.segments.size());
        if (s.live) {
            // A live stream holds what is released: nothing yet means no span to report.
            soh.value1 = uint32_t(
                std::count_if(s.segments.begin(), s.segments.end(),
                              [&](const HalodSegment &seg) { return s.dueCount(seg, now) > 0; }));
            if (soh.value1 == 0)
                continue;
        }
        uint8_t payload[HALOD_SOH_LEN];
        if (!halodSendPayload(wh, HALOD_TYPE_SOH, payload, uint32_t(halodPackSoh(payload, soh))))
            return false;
    }
    return weftSendEmptyMessage(wh, WEFT_TYPE_NULL);
}
