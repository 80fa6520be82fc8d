#pragma once
// quaver-cli in-process: runs a command line with temporary files for its output, against halod
// on an ephemeral loopback port; reads miniSEED files back with libmseed.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "server/halod_server.h"
#include "util/logio.h"

namespace clitest {

inline constexpr double kT0 = 1267250400.0; // 2010-02-27T06:00:00Z

/// What a command line printed and returned.
struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
    std::vector<std::string> lines() const; ///< out split at newlines
};

/// Runs quaver-cli with the given arguments (the program name is added).
CliRun cli(const std::vector<std::string> &args);

/// halod on 127.0.0.1 at an ephemeral port, its log kept quiet.
class Halod {
public:
    explicit Halod(HalodConfig config);
    ~Halod();
    int port() const { return port_; }
    std::string portText() const { return std::to_string(port_); }
    HalodServer &server() { return *server_; }

private:
    LOGIO log_;
    std::unique_ptr<HalodServer> server_;
    int port_ = -1;
};

/// One continuous run of samples as libmseed decodes a file.
struct Trace {
    std::string station, channel, location;
    double begin = 0;
    double rate = 0;
    std::vector<int32_t> samples;
};

/// The traces of a miniSEED file (ms_readtraces), in file order; empty when it can't be read.
std::vector<Trace> readTraces(const std::string &path);

/// A temporary directory removed with its files.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

/// A port on 127.0.0.1 where nothing listens.
int deadPort();

} // namespace clitest
