#pragma once
// The commands of quaver-cli that need no Qt; render (render_command.h) lives apart. Each takes
// the checked options, writes its results to out and its messages to err, and returns the exit
// status (cli_exit.h).

#include <cstdio>

#include "cli/cli_args.h"

int cliRunCnf(const CliOptions &o, FILE *out, FILE *err);
int cliRunSoh(const CliOptions &o, FILE *out, FILE *err);
int cliRunFetch(const CliOptions &o, FILE *out, FILE *err);
