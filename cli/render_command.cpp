// render: the catalogue query that resolves the specifier and gives the sample rates, then the
// picture (render_picture.cpp), with a message for every way it can fail.

#include "cli/render_command.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "cli/cli_connect.h"
#include "cli/cli_exit.h"
#include "cli/cli_interrupt.h"
#include "cli/cli_message.h"
#include "cli/cli_text.h"
#include "cli/render_picture.h"
#include "cli/stream_match.h"
#include "vex/query.h"

namespace {

// Control runs through cliRunRender: queryCatalogue fetches the stream list, cliMatchStreams
// narrows it to the specifier's patterns, traceOf turns each match into a trace description, and
// cliRenderPicture loads and draws them. A step that fails ends the command with an exit status,
// and loadFailure picks message and status from the way the load ended. When miniSEED files are
// given, cliRunRenderFiles takes over before a server is asked.
struct ReportFree {
    void operator()(VEX_CNF_REPORT *r) const { vexFreeReport(r); }
};
using CnfReportPtr = std::unique_ptr<VEX_CNF_REPORT, ReportFree>;

// The server's stream list; null after a message (with *status set) when it can't be had.
CnfReportPtr queryCatalogue(const CliOptions &o, CliLog *log, FILE *err, int *status) {
    CnfReportPtr report;
    int error = 0;
    // Stays -1 unless the query failed; a value of 0 or more from cliStopStatus then becomes the
    // exit status in place of the general failure.
    int stopped = -1;
    {
        // The watchdog covers the query alone: it ends with this block, so cliStopStatus has to be
        // asked inside it.
        CliWatchdog dog(o.timeoutSec);
        const VEX_PARAM par = cliParam(o, log, dog);
        report.reset(vexGetCnf(o.server.c_str(), &par));
        error = errno;
        if (!report)
            stopped = cliStopStatus(o, dog, false, err);
    }
    if (report)
        return report;
    *status = stopped >= 0 ? stopped : CLI_EXIT_FAILURE;
    if (stopped < 0)
        cliMessage(err, "%s:%d: the stream list could not be read: %s", o.server.c_str(), o.port,
                   std::strerror(error));
    return nullptr;
}

// A blank location code may come as an empty field; traces and packets use two blanks for it.
std::string locationOf(const VEX_STREAM_NAME &name) {
    return name.loc[0] == '\0' ? std::string("  ") : std::string(name.loc);
}

RenderTrace traceOf(const VEX_STREAM_CNF &record, FILE *err) {
    // An interval of 0.01 s gives a rate of 100. An interval of zero gives infinity and an
    // infinite one gives 0, so the test below catches both, along with NaN and negative values.
    double rate = 1.0 / vexSampleInterval(record.srate);
    if (!std::isfinite(rate) || rate <= 0.0) {
        cliMessage(err, "render: %s has no sample rate in the stream list; its trace stays empty",
                   cliStreamText(record.name).c_str());
        rate = 0.0;
    }
    return {record.name.sta, record.name.chn, locationOf(record.name), rate};
}

int loadFailure(const CliOptions &o, const RenderResult &r, FILE *err) {
    switch (r.end) {
    case LoadEnd::Cancelled:
        // A cancelled load counts as interrupted only if a signal was recorded: SIGINT, number 2,
        // gives status 130. Without one it is an ordinary failure.
        if (const int signo = quaverCliInterrupt()) {
            cliMessage(err, "interrupted");
            return 128 + signo;
        }
        cliMessage(err, "render: the load was cancelled");
        return CLI_EXIT_FAILURE;
    case LoadEnd::Stalled:
        cliMessage(err, "no data from %s:%d for %g s; giving up", o.server.c_str(), o.port,
                   o.timeoutSec);
        return CLI_EXIT_FAILURE;
    case LoadEnd::NoRequest:
        cliMessage(err, "render: cannot build the request for '%s'", o.specifier.c_str());
        return CLI_EXIT_FAILURE;
    case LoadEnd::NoConnection:
        cliMessage(err, "%s:%d: the data could not be fetched", o.server.c_str(), o.port);
        return CLI_EXIT_FAILURE;
    case LoadEnd::Running:
    case LoadEnd::Complete:
        break;
    }
    cliMessage(err, "render: %s", r.error.empty() ? "the load did not end" : r.error.c_str());
    return CLI_EXIT_FAILURE;
}

} // namespace

int cliRunRender(const CliOptions &o, FILE *, FILE *err) {
    if (!o.mseedFiles.empty())
        return cliRunRenderFiles(o, err);
    CliLog log(err, o.verbose);
    int status = CLI_EXIT_FAILURE;
    const CnfReportPtr report = queryCatalogue(o, &log, err, &status);
    if (!report)
        return status;

    // Expanded after the query, so a server that can't be reached is reported before a bad
    // specifier is.
    const std::optional<std::vector<VEX_STREAM_NAME>> patterns =
        vexExpandStreamNameSpecifier(o.specifier.c_str());
    std::vector<VEX_STREAM_CNF> streams;
    std::string unmatched;
    if (!patterns) {
        cliMessage(err, "render: bad stream name specifier '%s'", o.specifier.c_str());
        return CLI_EXIT_USAGE;
    }
    if (!cliMatchStreams(*patterns, report->records, &streams, &unmatched)) {
        cliMessage(err, "render: no stream of %s:%d matches %s", o.server.c_str(), o.port,
                   unmatched.c_str());
        return CLI_EXIT_FAILURE;
    }
    std::vector<RenderTrace> traces;
    for (const VEX_STREAM_CNF &record : streams)
        traces.push_back(traceOf(record, err));

    const RenderResult result = cliRenderPicture(o, traces, &log.log);
    // A complete load whose picture was not written goes on to the next test if it left an error
    // text; other failures are explained by loadFailure.
    if (result.end != LoadEnd::Complete || (!result.written && result.error.empty()))
        return loadFailure(o, result, err);
    if (!result.written) {
        cliMessage(err, "%s", result.error.c_str());
        return CLI_EXIT_FAILURE;
    }
    // Not a failure: the picture has been written, so the message only explains why it looks empty
    // and the status stays OK.
    if (result.samples == 0)
        cliMessage(err,
                   "render: the server sent no samples between %s and %s; the traces are "
                   "empty",
                   cliTimeText(o.begin).c_str(), cliTimeText(o.end).c_str());
    return CLI_EXIT_OK;
}
