// cnf and soh: one query each, one line per stream.

#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/cli_connect.h"
#include "cli/cli_exit.h"
#include "cli/cli_message.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/watchdog.h"
#include "vex/query.h"

namespace {

// Runs one query against the server and prints its records, one line each. cliRunCnf and cliRunSoh
// supply the report type, the query function and the noun for messages; runQuery does the rest,
// and the record's type selects the printRecord overload. A stop status from the watchdog takes
// precedence over the query's own error.
struct ReportFree {
    void operator()(VEX_CNF_REPORT *r) const { vexFreeReport(r); }
    void operator()(VEX_SOH_REPORT *r) const { vexFreeReport(r); }
};

void printRecord(FILE *out, const VEX_STREAM_CNF &rec) {
    std::fprintf(out, "%s %s\n", cliStreamText(rec.name).c_str(), cliSrateText(rec.srate).c_str());
}

void printRecord(FILE *out, const VEX_STREAM_SOH &rec) {
    std::fprintf(out, "%s %s %s\n", cliStreamText(rec.name).c_str(),
                 cliTimeText(rec.tofs.seconds).c_str(), cliTimeText(rec.tols.seconds).c_str());
}

template <class Report, class Query>
int runQuery(const CliOptions &o, FILE *out, FILE *err, const char *what, Query query) {
    CliLog log(err, o.verbose);
    std::unique_ptr<Report, ReportFree> report;
    int error = 0;
    int stopped = -1;
    {
        CliWatchdog dog(o.timeoutSec);
        const VEX_PARAM par = cliParam(o, &log, dog);
        report.reset(query(o.server.c_str(), &par));
        // Saved straight after the query, because cliStopStatus and the watchdog's destructor run
        // before the message is built and may change errno.
        error = errno;
        if (!report)
            stopped = cliStopStatus(o, dog, false, err);
    }
    if (stopped >= 0)
        return stopped;
    if (!report) {
        cliMessage(err, "%s:%d: the %s could not be read: %s", o.server.c_str(), o.port, what,
                   std::strerror(error));
        return CLI_EXIT_FAILURE;
    }
    for (const auto &rec : report->records)
        printRecord(out, rec);
    // Output is buffered, so a failed write may show only when flushed; ferror also catches one
    // that failed earlier, while the records were being printed.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        cliMessage(err, "cannot write the %s: %s", what, std::strerror(errno));
        return CLI_EXIT_FAILURE;
    }
    return CLI_EXIT_OK;
}

} // namespace

int cliRunCnf(const CliOptions &o, FILE *out, FILE *err) {
    return runQuery<VEX_CNF_REPORT>(o, out, err, "stream list", vexGetCnf);
}

int cliRunSoh(const CliOptions &o, FILE *out, FILE *err) {
    return runQuery<VEX_SOH_REPORT>(o, out, err, "data spans", vexGetSoh);
}
