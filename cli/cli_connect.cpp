/*
 * Turns the options into connection parameters tied to one watchdog, and later turns that
 * watchdog's stop reason into a message and exit status.
 */
#include "cli/cli_connect.h"

#include "cli/cli_exit.h"

VEX_PARAM cliParam(const CliOptions &o, CliLog *log, const CliWatchdog &dog) {
    VEX_PARAM par;
    vexInitDefaultPar(&par);
    par.port = o.port;
    // The parameters keep a pointer into log, so it must outlive every connection using them.
    par.lp = &log->log;
    par.attr.cancel = dog.cancelFlag();
    return par;
}

int cliStopStatus(const CliOptions &o, const CliWatchdog &dog, bool connected, FILE *err) {
    switch (dog.reason()) {
    case CliStop::None:
    case CliStop::Failed:
        return -1;
    case CliStop::Interrupted:
        cliMessage(err, "interrupted");
        // SIGINT, number 2, gives 130.
        return 128 + dog.signal();
    case CliStop::TimedOut:
        if (connected)
            cliMessage(err, "no data from %s:%d for %g s; giving up", o.server.c_str(), o.port,
                       o.timeoutSec);
        else
            cliMessage(err, "no answer from %s:%d within %g s; giving up", o.server.c_str(), o.port,
                       o.timeoutSec);
        return CLI_EXIT_FAILURE;
    }
    return -1;
}
