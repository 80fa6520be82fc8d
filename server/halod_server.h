#pragma once
// halod as an object: loads its streams, listens on a TCP port and serves every client on a
// thread of its own until stop(). Tests of any layer run it in-process on an ephemeral loopback
// port; the halod program wraps it with a command line.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/halod_config.h"
#include "server/stream_store.h"
#include "util/logio.h"

struct HalodShared;

class HalodServer {
public:
    explicit HalodServer(HalodConfig config);
    ~HalodServer();
    HalodServer(const HalodServer &) = delete;
    HalodServer &operator=(const HalodServer &) = delete;

    /// Reads the miniSEED files and the recordings to replay and builds the synthetic streams;
    /// false with the reason in error(). start() calls it when it hasn't run yet. The replays'
    /// clock starts here.
    bool load();
    /// Starts listening and serving; returns the bound port (the ephemeral one for port 0), or
    /// -1 with the reason in error().
    int start();
    /// Stops accepting, ends every connection (data requests get alert 9 "shutdown in
    /// progress") and waits for all threads. Safe to call more than once.
    void stop();

    const std::string &error() const { return error_; }
    /// Notes about streams left out while loading.
    const std::vector<std::string> &warnings() const { return warnings_; }
    /// The streams served, sorted by station, channel and location.
    const std::vector<HalodStream> &streams() const { return streams_; }
    /// Connections accepted so far, refused ones included.
    uint64_t accepted() const { return accepted_; }
    const HalodConfig &config() const { return config_; }

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void acceptLoop();
    void startWorker(int sd);
    void reap(bool all);
    bool allDone();

    HalodConfig config_;
    std::unique_ptr<LOGIO> ownLog_;
    LOGIO *log_ = nullptr;
    std::vector<HalodStream> streams_;
    std::vector<std::string> warnings_;
    std::string error_;
    bool loaded_ = false;

    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> stopping_{false}; // sessions wind down
    std::atomic<bool> cancel_{false};   // every wait of every connection ends at once
    std::atomic<uint64_t> accepted_{0};
    std::atomic<unsigned> active_{0};
    std::unique_ptr<HalodShared> shared_;
    std::thread acceptThread_;
    std::mutex workersLock_;
    std::list<std::unique_ptr<Worker>> workers_;
};
