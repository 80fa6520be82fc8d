#pragma once
// quaver-cli render: the picture the trace window would show for a time window and a set of
// streams, written as a PNG file. The streams are looked up in the server's catalogue (which
// gives their sample rates and resolves wildcards), fetched in one load cycle, and drawn by the
// display library's drawing of the trace window's picture, without a window, with the amplitude
// mode, gain, clipping, inversion and filter of the command line. Lives in quaver_cli_render,
// which links Qt's drawing; quaver-cli installs it with quaverCliSetRenderCommand. With --mseed
// the streams come from miniSEED files instead (render_files.cpp).

#include <cstdio>

#include "cli/cli_args.h"

/// Runs render for o (see cli_args.h): messages go to err, nothing to out. Returns the exit
/// status: 0 with the picture written, 1 when the server, the streams or the file fail (no
/// file is then left behind), 128 + signal when interrupted.
int cliRunRender(const CliOptions &o, FILE *out, FILE *err);

/// render --mseed (o.mseedFiles not empty): the same from the files, read whole; problems in
/// them are reported as messages and the good records drawn.
int cliRunRenderFiles(const CliOptions &o, FILE *err);
