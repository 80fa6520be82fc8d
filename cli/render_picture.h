#pragma once
// The Qt side of render: an application object on the off-screen platform for the fonts, a
// trace model loaded from the server, its scene composed as the trace window would show it
// (ComposeScene), and the picture saved.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "display/load_cycle.h"
#include "display/trace.h"

/// One trace to draw: the stream's codes as the server names them and its sample rate.
struct RenderTrace {
    std::string station;
    std::string channel;
    std::string location;
    double rate = 0.0;
};

/// How drawing went.
struct RenderResult {
    LoadEnd end = LoadEnd::Running; ///< how the load ended
    uint64_t samples = 0;           ///< samples loaded into the traces
    bool written = false;           ///< the PNG file is in place
    std::string error;              ///< why it was not written, a whole message
};

/// Loads traces for o's window from o.server:o.port into a trace model and, when the load
/// completes, writes the picture a trace window of o's size and settings would show to o.output
/// as PNG (replacing the file only once the picture is complete). The load is abandoned after
/// o.timeoutSec without data, or when interrupted (quaverCliInterrupt).
RenderResult cliRenderPicture(const CliOptions &o, const std::vector<RenderTrace> &traces,
                              LOGIO *log);

/// The same picture of traces read from files (the model's file mode: nothing is fetched) for
/// o's window; samples counts those of the segments that reach into the window.
RenderResult cliRenderFilePicture(const CliOptions &o, std::vector<std::unique_ptr<CTrace>> traces);
