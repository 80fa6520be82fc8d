// The traffic log: a dump of every frame piece sent or received, for diagnosing a server
// conversation. Each piece is flushed at once so the file is complete up to a crash.

#include "transport/weft_p.h"

#include "util/hexdump.h"

#include <ctime>

namespace {

// Local time as "%Y:%j-%H:%M:%S"; empty when it can't be formatted.
void timeText(char *out, size_t size) {
    const time_t now = time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local) || strftime(out, size, "%Y:%j-%H:%M:%S", &local) == 0)
        out[0] = '\0';
}

void writeTimePrefix(FILE *fp) {
    char now[64];
    timeText(now, sizeof now);
    if (now[0])
        fprintf(fp, "%s: ", now);
}

} // namespace

void weftTracePreamble(WEFT_HANDLE *wh, const char *label, const uint8_t *bytes, uint32_t seqno,
                       uint32_t type, uint32_t len) {
    FILE *fp = wh->tfp.get();
    if (!fp)
        return;
    writeTimePrefix(fp);
    fprintf(fp, "%s peer=%s seqno=%lu type=%lu payload len=%lu\n", label, wh->ident,
            (unsigned long)seqno, (unsigned long)type, (unsigned long)len);
    utilHexDump(fp, bytes, WEFT_PREAMBLE_LEN);
    fflush(fp);
}

void weftTracePayload(WEFT_HANDLE *wh, const char *label, const uint8_t *bytes, uint32_t len) {
    FILE *fp = wh->tfp.get();
    if (!fp)
        return;
    writeTimePrefix(fp);
    fprintf(fp, "%s (%lu bytes)\n", label, (unsigned long)len);
    if (bytes)
        utilHexDump(fp, bytes, len);
    fflush(fp);
}

void weftTraceSigPreamble(WEFT_HANDLE *wh, const char *label, const uint8_t *bytes, uint32_t seqno,
                          uint32_t sigid, uint32_t siglen) {
    FILE *fp = wh->tfp.get();
    if (!fp)
        return;
    writeTimePrefix(fp);
    fprintf(fp, "%s peer=%s seqno=%lu id=%lu len=%lu\n", label, wh->ident, (unsigned long)seqno,
            (unsigned long)sigid, (unsigned long)siglen);
    utilHexDump(fp, bytes, WEFT_SIGPREAMBLE_LEN);
    fflush(fp);
}
