/*
 * Runs one command line: the arguments become options, the options pick a command function, and
 * its result becomes the exit status. Two process-wide atomics stand beside this path: the last
 * raised signal number, and the render function that a program installs before render can work.
 * The helpers in between serve the commands, giving them one message format, a log, connection
 * parameters, and the status for a command the watchdog stopped.
 */
#include "cli/cli_main.h"

#include <atomic>
#include <cstdarg>
#include <exception>
#include <string>

#include "cli/cli_text.h"
#include "cli/commands.h"

namespace {
std::atomic<int> g_interrupt{0};
std::atomic<CliRenderCommand> g_renderCommand{nullptr};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler stores this flag");
} // namespace

void quaverCliRaiseInterrupt(int signo) {
    g_interrupt.store(signo);
}
void quaverCliClearInterrupt() {
    g_interrupt.store(0);
}
int quaverCliInterrupt() {
    return g_interrupt.load();
}
void quaverCliSetRenderCommand(CliRenderCommand command) {
    g_renderCommand.store(command);
}

void cliMessage(FILE *err, const char *format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    // Text beyond 1023 characters is cut here but stays terminated, so the newline still follows.
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::fprintf(err, "quaver-cli: %s\n", text);
    std::fflush(err);
}

CliLog::CliLog(FILE *err, bool verbose) : gate(err) {
    // The callback captures this, so a CliLog must stay where it was built.
    logioInit(
        &log, nullptr, [this](const char *text) { gate.print(cliEscapeText(text)); }, "quaver-cli");
    logioSetThreshold(&log, verbose ? 7 : 6);
}

VEX_PARAM cliParam(const CliOptions &o, CliLog *log, const CliWatchdog &dog) {
    VEX_PARAM par;
    vexInitDefaultPar(&par);
    par.port = o.port;
    // The parameters point into log, which must therefore outlive every use of them.
    par.lp = &log->log;
    par.attr.cancel = dog.cancelFlag();
    return par;
}

int cliStopStatus(const CliOptions &o, const CliWatchdog &dog, bool connected, FILE *err) {
    switch (dog.reason()) {
    // After Failed, the command reports its own error, so the caller gets -1 as if nothing had
    // stopped it.
    case CliStop::None:
    case CliStop::Failed:
        return -1;
    case CliStop::Interrupted:
        cliMessage(err, "interrupted");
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

int quaverCliMain(int argc, char **argv, FILE *out, FILE *err) {
    try {
        CliOptions options;
        std::string error;
        if (!cliParseArgs(argc, argv, &options, &error)) {
            // Going through "%s" keeps a percent sign in the text from being read as a conversion.
            cliMessage(err, "%s", error.c_str());
            std::fprintf(err, "Try 'quaver-cli --help' for more information.\n");
            return CLI_EXIT_USAGE;
        }
        switch (options.command) {
        case CliCommand::Help:
            std::fputs(cliUsage(), out);
            // The flush shows whether the buffered help text could be written at all.
            return std::fflush(out) == 0 ? CLI_EXIT_OK : CLI_EXIT_FAILURE;
        case CliCommand::Cnf:
            return cliRunCnf(options, out, err);
        case CliCommand::Soh:
            return cliRunSoh(options, out, err);
        case CliCommand::Fetch:
            return cliRunFetch(options, out, err);
        case CliCommand::Render:
            if (CliRenderCommand render = g_renderCommand.load())
                return render(options, out, err);
            cliMessage(err, "render is not built into this program");
            return CLI_EXIT_FAILURE;
        }
    } catch (const std::exception &e) {
        cliMessage(err, "%s", e.what());
    }
    return CLI_EXIT_FAILURE;
}
