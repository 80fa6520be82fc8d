#include "select/catalog.h"

#include <cmath>
#include <memory>
#include <optional>

#include "transport/weft.h"
#include "util/net.h"
#include "vex/vex.h"

namespace {

struct ReportDeleter {
    void operator()(VEX_CNF_REPORT *r) const { vexFreeReport(r); }
    void operator()(VEX_SOH_REPORT *r) const { vexFreeReport(r); }
};

// A server that is not there fails the query after a few attempts instead of being tried for as
// long as the user waits.
VEX_PARAM QueryParameters(int port, const std::atomic<bool> *cancel, uint32_t retryDelayMs) {
    VEX_PARAM par;
    vexInitDefaultPar(&par);
    par.port = port;
    par.attr.cancel = cancel;
    par.attr.attempts = kQueryConnectAttempts;
    par.attr.delay = retryDelayMs;
    return par;
}

bool Cancelled(const std::atomic<bool> *cancel) {
    return cancel != nullptr && cancel->load();
}

// A blank location code may come as an empty field; the catalogue always keeps two blanks.
std::string LocationOf(const VEX_STREAM_NAME &name) {
    return name.loc[0] == '\0' ? std::string(kBlankLocation) : std::string(name.loc);
}

CQueryFailure::Cause CauseOf(const WeftAttemptReport &gaveUp) {
    return gaveUp.stage == WeftAttemptStage::Handshake ? CQueryFailure::Cause::Handshake
                                                       : CQueryFailure::Cause::Unreachable;
}

// One query of server:port through get (vexGetCnf or vexGetSoh): null when it failed, with the
// reason in failure. A server that does not answer gets a bounded number of attempts, each
// failed one told to the listener as it happens.
template <class Report>
std::unique_ptr<Report, ReportDeleter>
AskServer(Report *(*get)(const char *, const VEX_PARAM *), const std::string &server, int port,
          uint32_t retryDelayMs, const std::atomic<bool> *cancel,
          const QueryAttemptListener &listener, CQueryFailure *failure) {
    *failure = CQueryFailure{};
    failure->server = server;
    failure->port = port;
    // The transport refuses such a port without a word; the user has to learn why.
    if (port < 1 || port > 65535) {
        failure->cause = CQueryFailure::Cause::Unreachable;
        failure->reason =
            "port " + std::to_string(port) + " of " + server + " is not a port number (1-65535)";
        return nullptr;
    }
    utilNetworkStartup();
    std::optional<WeftAttemptReport> gaveUp;
    VEX_PARAM par = QueryParameters(port, cancel, retryDelayMs);
    // The connection that calls this is closed before get returns: the references stay valid.
    par.attr.onFailedAttempt = [&gaveUp, &listener](const WeftAttemptReport &report) {
        if (report.lastAttempt)
            gaveUp = report;
        if (listener)
            listener(weftAttemptText(report));
    };
    std::unique_ptr<Report, ReportDeleter> report(get(server.c_str(), &par));
    // A cancel that comes after the reply still leaves the catalogue alone: the user said so.
    if (Cancelled(cancel)) {
        failure->cause = CQueryFailure::Cause::Cancelled;
        return nullptr;
    }
    if (report)
        return report;
    if (!gaveUp) {
        failure->cause = CQueryFailure::Cause::Reply;
        return nullptr;
    }
    failure->cause = CauseOf(*gaveUp);
    failure->reason = weftFailureReason(*gaveUp);
    failure->attempts = gaveUp->attempt;
    return nullptr;
}

} // namespace

std::string CQueryFailure::Text() const {
    if (attempts < 2)
        return reason;
    return reason + " (" + std::to_string(attempts) + " attempts)";
}

void CStationCatalog::ApplyCatalogReport(const VEX_CNF_REPORT &report) {
    Clear();
    for (const VEX_STREAM_CNF &rec : report.records) {
        // A rate the server cannot express (a zero or missing factor) is shown as 0.
        double rate = 1.0 / vexSampleInterval(rec.srate);
        if (!std::isfinite(rate) || rate < 0)
            rate = 0.0;
        AddChannel(rec.name.sta, rec.name.chn, LocationOf(rec.name), rate);
    }
}

void CStationCatalog::ApplyDataSpans(const VEX_SOH_REPORT &report) {
    for (const VEX_STREAM_SOH &rec : report.records) {
        const CCatalogStation *station = FindStation(rec.name.sta);
        if (station == nullptr)
            continue;
        CCatalogChannel *channel =
            station->FindChannel(std::string(rec.name.chn) + "." + LocationOf(rec.name));
        if (channel == nullptr)
            continue;
        channel->m_dataBegin = rec.tofs.seconds;
        channel->m_dataEnd = rec.tols.seconds;
    }
}

bool CStationCatalog::QueryCatalog(const std::string &server, int port,
                                   const std::atomic<bool> *cancel,
                                   const QueryAttemptListener &onFailedAttempt) {
    const auto report = AskServer(vexGetCnf, server, port, m_retryDelayMs, cancel, onFailedAttempt,
                                  &m_lastQueryFailure);
    if (!report)
        return false;
    ApplyCatalogReport(*report);
    return true;
}

bool CStationCatalog::QueryCatalog(const std::atomic<bool> *cancel) {
    return QueryCatalog(g_serverName, g_serverPort, cancel);
}

bool CStationCatalog::QueryDataSpans(const std::string &server, int port,
                                     const std::atomic<bool> *cancel,
                                     const QueryAttemptListener &onFailedAttempt) {
    const auto report = AskServer(vexGetSoh, server, port, m_retryDelayMs, cancel, onFailedAttempt,
                                  &m_lastQueryFailure);
    if (!report)
        return false;
    ApplyDataSpans(*report);
    return true;
}

bool CStationCatalog::QueryDataSpans(const std::atomic<bool> *cancel) {
    return QueryDataSpans(g_serverName, g_serverPort, cancel);
}
