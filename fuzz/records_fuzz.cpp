// libFuzzer target for the catalogue and state-of-health queries: the first input byte picks the
// list, the rest is what the server sends after the request (records, heartbeats, alerts, the end
// frame). Every record collected must hold terminated texts, and goes into a station catalogue
// the way the selection dialog takes it (a configuration list rebuilds the catalogue, and a
// state-of-health list is then applied to the same streams).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "select/catalog.h"
#include "socket_feed.h"
#include "vex/query.h"

namespace {

void checkName(const VEX_STREAM_NAME &name) {
    if (strnlen(name.sta, sizeof name.sta) == sizeof name.sta ||
        strnlen(name.chn, sizeof name.chn) == sizeof name.chn ||
        strnlen(name.loc, sizeof name.loc) == sizeof name.loc)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const bool soh = data[0] & 1;
    SocketFeed feed(data + 1, size - 1);
    WeftPtr wh(feed.Adopt(QuietLog()));
    // A settings file that can't exist: the catalogue starts empty and is never saved.
    CStationCatalog catalog("/nonexistent/quaver-fuzz/quaver.ini");
    if (soh) {
        VEX_SOH_REPORT report;
        if (!vexWeftRecvStreamSohList(wh.get(), &report.records))
            return 0;
        VEX_CNF_REPORT streams;
        for (const VEX_STREAM_SOH &rec : report.records) {
            checkName(rec.name);
            streams.records.push_back(VEX_STREAM_CNF{rec.name, VEX_SRATE{1, 1}, {}, {}, {}});
        }
        catalog.ApplyCatalogReport(streams);
        catalog.ApplyDataSpans(report);
        return 0;
    }
    VEX_CNF_REPORT report;
    if (!vexWeftRecvStreamCnfList(wh.get(), &report.records))
        return 0;
    for (const VEX_STREAM_CNF &rec : report.records)
        checkName(rec.name);
    catalog.ApplyCatalogReport(report);
    return 0;
}
