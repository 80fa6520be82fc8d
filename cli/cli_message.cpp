/*
 * Formats messages for standard error and routes the client's log through the gate.
 */
#include "cli/cli_message.h"

#include <cstdarg>

#include "cli/cli_text.h"

void cliMessage(FILE *err, const char *format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    // Text beyond 1023 characters is cut.
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::fprintf(err, "quaver-cli: %s\n", text);
    std::fflush(err);
}

CliLog::CliLog(FILE *err, bool verbose) : gate(err) {
    // The callback captures this, so a CliLog must stay at its address.
    logioInit(
        &log, nullptr, [this](const char *text) { gate.print(cliEscapeText(text)); }, "quaver-cli");
    logioSetThreshold(&log, verbose ? 7 : 6);
}
