#pragma once
// What quaver-cli says on standard error: its own messages, and the client's log.

#include <cstdio>

#include "cli/message_gate.h"
#include "util/logio.h"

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
