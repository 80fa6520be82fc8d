#pragma once
// The command line of quaver-cli, checked completely before anything is contacted.

#include <string>
#include <vector>

#include "files/mseed_encoding.h"
#include "util/default_port.h"

enum class CliCommand { Help, Cnf, Soh, Fetch, Render };

struct CliOptions {
    CliCommand command = CliCommand::Help;
    std::string server = "localhost";
    int port = UTIL_DEFAULT_PORT;
    double timeoutSec = 30; ///< longest wait without a connection or without data
    bool verbose = false;   ///< the client's progress messages too
    bool progress = false;  ///< progress lines on standard error even when it is no terminal
    // fetch
    double begin = -1;
    double end = -1;
    std::string specifier;
    std::string output;      ///< miniSEED file; empty: text lines on standard output
    int recordLength = 4096; ///< 512 or 4096
    CliEncoding encoding = CliEncoding::Steim2;
    /// fetch --follow: a request without end from begin (the newest sample the server holds
    /// when no --begin is given), written as it arrives until Ctrl-C or the server ends it
    bool follow = false;
    // render (begin, end, specifier and output as for fetch; the output is a PNG file)
    int width = 1600;
    int height = 900;
    int ampMode = 1;      ///< amplitude mode: Fixed 0, Auto 1, Auto0 2, Auto1 3, AutoA 4
    double gain = 1.0;    ///< magnifies every amplitude window
    bool clipOff = false; ///< traces may leave their bands
    bool invert = false;  ///< every sample negated
    int filterIndex = -1; ///< row of the filter table; -1: none
    /// render --mseed: miniSEED files drawn instead of a server's streams; the window defaults
    /// to the data's extent
    std::vector<std::string> mseedFiles;
    bool beginGiven = false; ///< --begin was on the command line
    bool endGiven = false;   ///< --end was
};

/// Sides of a rendered picture, in pixels.
inline constexpr int CLI_RENDER_MIN_WIDTH = 200;
inline constexpr int CLI_RENDER_MIN_HEIGHT = 100;
inline constexpr int CLI_RENDER_MAX_SIDE = 8192;

/// Fills options from argv (argv[0] is the program name). False with a one-line reason in error.
bool cliParseArgs(int argc, char **argv, CliOptions *options, std::string *error);

/// The --help text.
const char *cliUsage();
