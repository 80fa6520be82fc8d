#pragma once
// The commands of quaver-cli and what they share: the message format and the client's log.

#include <cstdio>
#include <memory>

#include "cli/cli_args.h"
#include "cli/message_gate.h"
#include "cli/watchdog.h"
#include "util/logio.h"
#include "vex/connection.h"

/// Writes "quaver-cli: <message>" and a newline to err.
void cliMessage(FILE *err, const char *format, ...) __attribute__((format(printf, 2, 3)));

/// The client's messages, written to err as plain lines (threshold 6, or 7 when verbose), with
/// the server's text in them escaped (cliEscapeText) and repeats counted instead of printed
/// (CliMessageGate); the counts follow when the log is destroyed.
struct CliLog {
    CliLog(FILE *err, bool verbose);
    CliMessageGate gate;
    LOGIO log;
};

/// Connection parameters for the options: port, log, the watchdog's cancel flag.
VEX_PARAM cliParam(const CliOptions &o, CliLog *log, const CliWatchdog &dog);

/// The exit status and message after the watchdog stopped a command, or -1 when it did not.
int cliStopStatus(const CliOptions &o, const CliWatchdog &dog, bool connected, FILE *err);

int cliRunCnf(const CliOptions &o, FILE *out, FILE *err);
int cliRunSoh(const CliOptions &o, FILE *out, FILE *err);
int cliRunFetch(const CliOptions &o, FILE *out, FILE *err);
