/*
 * Turns a VEX data request into readable log lines. The public string functions map numeric codes
 * to names through one bounds-checked lookup, and vexPrintDataRequest combines them with local
 * formatters for times and sequence numbers. The request's type decides which of its two lists is
 * printed.
 */
#include "vex/request.h"

#include <cstdio>

#include "util/time.h"

namespace {

// The count must equal the table's length, since it is the only bound on the index. With the four
// policy texts, code 3 gives "minimal delay" and code 4 gives "UNKNOWN".
const char *lookup(uint32_t code, const char *const *texts, uint32_t count) {
    return code < count ? texts[code] : "UNKNOWN";
}

// A time's text in the request print: the reserved moments by name, anything else through time
// format code 0 (blank for the unset -1.0 and other negative times).
const char *timeText(double t, char *buf) {
    // The reserved times are matched by exact equality before any formatting. They return literals
    // and leave buf unwritten, so callers must use the returned pointer rather than buf.
    if (t == VEX_TIME_OLDEST)
        return "<  beg of disk loop >";
    if (t == VEX_TIME_NEWEST)
        return "<  end of disk loop >";
    if (t == VEX_TIME_FOREVER)
        return "<       forever     >";
    return utilTimeToText(t, 0, buf);
}

const char *seqnoText(const VEX_SEQNO &seqno, char *buf, size_t size) {
    // The signature alone marks a reserved number; the counter is ignored in those cases.
    switch (int32_t(seqno.signature)) {
    case VEX_SEQNO_UNDEF:
        return "[    undefined seqno     ]";
    case VEX_SEQNO_OLDEST:
        return "[    beg of disk loop    ]";
    case VEX_SEQNO_NEWEST:
        return "[    end of disk loop    ]";
    case VEX_SEQNO_FOREVER:
        return "[        forever         ]";
    default:
        // The 64-bit counter is printed as two 32-bit halves, so each fits an unsigned long even
        // where that has 32 bits. A counter of 0x100000002 ends in "00000001 00000002", and the
        // whole text is 26 characters, as wide as the bracketed ones.
        snprintf(buf, size, "%08lx %08lx %08lx", (unsigned long)seqno.signature,
                 (unsigned long)(seqno.counter >> 32),
                 (unsigned long)(seqno.counter & 0xffffffffu));
        return buf;
    }
}

} // namespace

const char *vexRequestTypeString(uint32_t type) {
    static const char *const texts[] = {"undefined", "sequence number", "time window"};
    return lookup(type, texts, 3);
}

const char *vexPolicyString(uint32_t policy) {
    static const char *const texts[] = {"undefined", "none", "minimal gap", "minimal delay"};
    return lookup(policy, texts, 4);
}

const char *vexFormatString(uint32_t format) {
    static const char *const texts[] = {"undefined", "generic", "native"};
    return lookup(format, texts, 3);
}

const char *vexCompressString(uint32_t compress) {
    static const char *const texts[] = {"undefined", "uncompressed", "keocmp",
                                        "steim1",    "steim2",       "gzip"};
    return lookup(compress, texts, 6);
}

void vexPrintDataRequest(LOGIO *lp, int level, const VEX_DATA_REQUEST *req) {
    if (req == nullptr)
        return;
    logioMsg(lp, level, "*** beg VEX_DATA_REQUEST ***");
    logioMsg(lp, level, "       type = %lu (%s)", (unsigned long)req->type,
             vexRequestTypeString(req->type));
    logioMsg(lp, level, "     policy = %lu (%s)", (unsigned long)req->policy,
             vexPolicyString(req->policy));
    logioMsg(lp, level, "     format = %lu (%s)", (unsigned long)req->format,
             vexFormatString(req->format));
    logioMsg(lp, level, "   compress = %lu (%s)", (unsigned long)req->compress,
             vexCompressString(req->compress));
    logioMsg(lp, level, "       nreq = %lu\n", (unsigned long)req->nreq());

    // Two buffers are needed because both texts are arguments of the same logioMsg call; a shared
    // one would show one value twice.
    char beg[UTIL_TIMETEXT_LEN], end[UTIL_TIMETEXT_LEN];
    if (req->type == VEX_REQ_SEQNO) {
        int i = 0;
        for (const VEX_SEQNO_REQ &e : req->seqno)
            logioMsg(lp, level, "   %d: %s %s %s", ++i, e.sta, seqnoText(e.beg, beg, sizeof beg),
                     seqnoText(e.end, end, sizeof end));
    } else {
        // Every type other than VEX_REQ_SEQNO lands here, including undefined and unknown codes.
        int i = 0;
        for (const VEX_TWIND_REQ &e : req->twind)
            logioMsg(lp, level, "   %d: '%s'.'%s'.'%s' %s %s", ++i, e.name.sta, e.name.chn,
                     e.name.loc, timeText(e.beg, beg), timeText(e.end, end));
    }
    logioMsg(lp, level, "*** end VEX_DATA_REQUEST ***");
}
