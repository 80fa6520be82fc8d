/*
 * Parses the command line, runs one command and returns its exit status, turning standard
 * exceptions into a message and a failure. Render is reached through a process-wide pointer, which
 * has to be installed before the command is run.
 */
#include "cli/cli_main.h"

#include <atomic>
#include <exception>
#include <string>

#include "cli/cli_args.h"
#include "cli/cli_message.h"
#include "cli/commands.h"

namespace {
std::atomic<CliRenderCommand> g_renderCommand{nullptr};
} // namespace

void quaverCliSetRenderCommand(CliRenderCommand command) {
    g_renderCommand.store(command);
}

int quaverCliMain(int argc, char **argv, FILE *out, FILE *err) {
    try {
        CliOptions options;
        std::string error;
        if (!cliParseArgs(argc, argv, &options, &error)) {
            cliMessage(err, "%s", error.c_str());
            std::fprintf(err, "Try 'quaver-cli --help' for more information.\n");
            return CLI_EXIT_USAGE;
        }
        switch (options.command) {
        case CliCommand::Help:
            std::fputs(cliUsage(), out);
            // Buffered help text may only meet a write error, such as a full disk, at this flush.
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
        // The text is passed as an argument, so a percent sign in it is not read as a conversion.
        cliMessage(err, "%s", e.what());
    }
    return CLI_EXIT_FAILURE;
}
