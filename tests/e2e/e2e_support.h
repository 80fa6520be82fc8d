#pragma once
// The VEX client against halod in one process: a server on an ephemeral loopback port with its
// log collected, a fetch that gathers every packet a request brings, and the reference samples
// of the demo file and of halod's synthetic streams.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/halod_server.h"
#include "util/logio.h"
#include "vex/vex.h"

namespace e2e {

inline constexpr double kT0 = 1267250400.0; // 2010-02-27T06:00:00Z

/// A LOGIO that keeps its lines (threshold 7).
class Lines {
public:
    Lines();
    LOGIO *log() { return &log_; }
    bool contains(const std::string &part) const;
    std::string all() const;

private:
    LOGIO log_;
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

/// halod serving config on 127.0.0.1 at an ephemeral port until destroyed.
class Halod {
public:
    explicit Halod(HalodConfig config);
    ~Halod();
    int port() const { return port_; }
    HalodServer &server() { return *server_; }
    /// Every sample of a synthetic stream with begin <= time <= end, by index in its segment.
    std::vector<int32_t> reference(const char *sta, const char *cha, const char *loc, double begin,
                                   double end, int64_t *first) const;
    Lines serverLog;

private:
    std::unique_ptr<HalodServer> server_;
    int port_ = -1;
};

/// One decoded packet, copied.
struct Packet {
    std::string name; ///< STA.CHA.LOC as on the wire, blanks kept
    double tofs = 0, tols = 0, interval = 0;
    uint8_t type = 0;
    std::vector<int32_t> samples;
};

struct Fetch {
    std::vector<Packet> packets;
    int again = 0; ///< VEX_READ_AGAIN results
    VexReadStatus last = VEX_READ_AGAIN;
    bool opened = false;   ///< vexInitiateDataRequest gave a connection
    bool weftAfter = true; ///< the WEFT connection still existed after the last read

    /// Samples of one stream in arrival order.
    std::vector<int32_t> samples(const std::string &name) const;
};

/// Client parameters for port: the collected log, a 10 ms resume pause, the given cancel flag.
VEX_PARAM param(int port, LOGIO *lp, const std::atomic<bool> *cancel = nullptr);

/// Sends a time-window request for spec (keocmp, generic, policy 2) and reads until the request
/// is complete, the reader stops, or a 60 s guard raises the cancel flag; at most maxAgain
/// VEX_READ_AGAIN results are accepted.
Fetch fetch(int port, const char *spec, double begin, double end, LOGIO *lp, int maxAgain = 1000);

/// The demo file's one trace as libmseed decodes it.
struct Demo {
    Demo();
    double begin = 0, end = 0, rate = 0;
    std::vector<int32_t> samples;
};

} // namespace e2e
