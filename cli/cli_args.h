#pragma once
// The command line of quaver-cli, checked completely before anything is contacted.

#include <string>

enum class CliCommand { Help, Cnf, Soh, Fetch };

/// Encodings of the miniSEED output.
enum class CliEncoding { Steim2, Int32 };

struct CliOptions {
    CliCommand command = CliCommand::Help;
    std::string server = "localhost";
    int port = 39136;
    double timeoutSec = 30;  ///< longest wait without a connection or without data
    bool verbose = false;    ///< the client's progress messages too
    bool progress = false;   ///< progress lines on standard error even when it is no terminal
    // fetch
    double begin = -1;
    double end = -1;
    std::string specifier;
    std::string output;      ///< miniSEED file; empty: text lines on standard output
    int recordLength = 4096; ///< 512 or 4096
    CliEncoding encoding = CliEncoding::Steim2;
};

/// Fills options from argv (argv[0] is the program name). False with a one-line reason in error.
bool cliParseArgs(int argc, char **argv, CliOptions *options, std::string *error);

/// The --help text.
const char *cliUsage();
