#pragma once
// What every command that talks to a server shares: the connection parameters its options give,
// and the message and exit status after its watchdog stopped it.

#include <cstdio>

#include "cli/cli_args.h"
#include "cli/cli_message.h"
#include "cli/watchdog.h"
#include "vex/connection.h"

/// Connection parameters for the options: port, log, the watchdog's cancel flag.
VEX_PARAM cliParam(const CliOptions &o, CliLog *log, const CliWatchdog &dog);

/// The exit status and message after the watchdog stopped a command, or -1 when it did not.
int cliStopStatus(const CliOptions &o, const CliWatchdog &dog, bool connected, FILE *err);
