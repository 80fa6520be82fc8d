/*
 * Fills the catalogue from two server lists: the configuration list replaces all stations and
 * channels, while the state-of-health list only adds data spans to channels already present. Each
 * query fetches its whole report first and touches the catalogue only when the report arrived and
 * no cancel was raised, so a failed query leaves the old contents in place.
 */
#include "select/catalog.h"

#include <cmath>
#include <memory>

#include "util/net.h"
#include "vex/vex.h"

namespace {

struct ReportDeleter {
    void operator()(VEX_CNF_REPORT *r) const { vexFreeReport(r); }
    void operator()(VEX_SOH_REPORT *r) const { vexFreeReport(r); }
};

VEX_PARAM QueryParameters(int port, const std::atomic<bool> *cancel)
{
    // The defaults go in first, as filling them later could overwrite the port and the cancel
    // pointer. Only the pointer is kept, so the flag must outlive the query.
    VEX_PARAM par;
    vexInitDefaultPar(&par);
    par.port = port;
    par.attr.cancel = cancel;
    return par;
}

bool Cancelled(const std::atomic<bool> *cancel)
{
    return cancel != nullptr && cancel->load();
}

// A blank location code may come as an empty field; the catalogue always keeps two blanks.
std::string LocationOf(const VEX_STREAM_NAME &name)
{
    return name.loc[0] == '\0' ? std::string(kBlankLocation) : std::string(name.loc);
}

} // namespace

void CStationCatalog::ApplyCatalogReport(const VEX_CNF_REPORT &report)
{
    Clear();
    for (const VEX_STREAM_CNF &rec : report.records) {
        // A rate the server cannot express (a zero or missing factor) is shown as 0.
        double rate = 1.0 / vexSampleInterval(rec.srate);
        // An interval of 0.01 gives 100 samples per second; an interval of 0 gives infinity, which
        // becomes 0 here.
        if (!std::isfinite(rate) || rate < 0)
            rate = 0.0;
        // A stream listed twice keeps the rate and position of its first record, because
        // AddChannel skips a known key.
        AddChannel(rec.name.sta, rec.name.chn, LocationOf(rec.name), rate);
    }
}

void CStationCatalog::ApplyDataSpans(const VEX_SOH_REPORT &report)
{
    for (const VEX_STREAM_SOH &rec : report.records) {
        const CCatalogStation *station = FindStation(rec.name.sta);
        if (station == nullptr)
            continue;
        // The key has to match CCatalogChannel::Key, so an empty location is turned into two
        // blanks before the lookup.
        CCatalogChannel *channel =
            station->FindChannel(std::string(rec.name.chn) + "." + LocationOf(rec.name));
        if (channel == nullptr)
            continue;
        channel->m_dataBegin = rec.tofs.seconds;
        channel->m_dataEnd = rec.tols.seconds;
    }
}

bool CStationCatalog::QueryCatalog(const std::string &server, int port,
                                   const std::atomic<bool> *cancel)
{
    utilNetworkStartup();
    const VEX_PARAM par = QueryParameters(port, cancel);
    std::unique_ptr<VEX_CNF_REPORT, ReportDeleter> report(vexGetCnf(server.c_str(), &par));
    // A cancel that comes after the reply still leaves the catalogue alone: the user said so.
    if (!report || Cancelled(cancel))
        return false;
    ApplyCatalogReport(*report);
    return true;
}

bool CStationCatalog::QueryCatalog(const std::atomic<bool> *cancel)
{
    return QueryCatalog(g_serverName, g_serverPort, cancel);
}

bool CStationCatalog::QueryDataSpans(const std::string &server, int port,
                                     const std::atomic<bool> *cancel)
{
    utilNetworkStartup();
    const VEX_PARAM par = QueryParameters(port, cancel);
    std::unique_ptr<VEX_SOH_REPORT, ReportDeleter> report(vexGetSoh(server.c_str(), &par));
    if (!report || Cancelled(cancel))
        return false;
    ApplyDataSpans(*report);
    return true;
}

bool CStationCatalog::QueryDataSpans(const std::atomic<bool> *cancel)
{
    return QueryDataSpans(g_serverName, g_serverPort, cancel);
}
