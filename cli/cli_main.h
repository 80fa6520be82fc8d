#pragma once
// quaver-cli: the VEX client from the command line. The commands live in a library so that tests
// run them in-process with their own output streams; the program's main only installs the signal
// handlers and calls quaverCliMain.

#include <cstdio>

#include "cli/cli_exit.h"
#include "cli/cli_interrupt.h"

/// Runs one command line (argv[0] is the program name): results go to out, messages, progress
/// and the usage after a mistake to err. Returns the exit status; never throws.
int quaverCliMain(int argc, char **argv, FILE *out, FILE *err);

struct CliOptions;

/// The render command draws with Qt and lives in its own library (quaver_cli_render), so that
/// this one stays free of it; a program that links it installs it here. Without it, "render"
/// fails with a message.
using CliRenderCommand = int (*)(const CliOptions &options, FILE *out, FILE *err);
void quaverCliSetRenderCommand(CliRenderCommand command);
