#include "server/halod_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/replay.h"
#include "server/session.h"
#include "transport/weft.h"

namespace {

// How long stop() lets sessions finish (and send alert 9) before their waits are cancelled.
constexpr auto kStopGrace = std::chrono::seconds(2);

// Threads allowed beyond maxClients just to tell surplus clients that the server is busy; past
// them a connection is closed at once.
constexpr size_t kRefusalThreads = 16;

// Resetting the descriptor to -1 makes a second call harmless, and for listenFd_ it also marks the
// server as not started.
void closeFd(int &fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

// A log supplied in the config is used as it is. Otherwise the server creates its own on stdout
// and keeps it in ownLog_, with threshold 7 when verbose and 6 when not.
HalodServer::HalodServer(HalodConfig config) : config_(std::move(config)) {
    if (config_.log) {
        log_ = config_.log;
        return;
    }
    ownLog_ = std::make_unique<LOGIO>();
    logioInit(ownLog_.get(), "stdout", nullptr, "halod");
    logioSetThreshold(ownLog_.get(), config_.verbose ? 7 : 6);
    log_ = ownLog_.get();
}

HalodServer::~HalodServer() {
    stop();
}

bool HalodServer::load() {
    streams_.clear();
    warnings_.clear();
    if (!halodLoadMseed(config_.mseedFiles, &streams_, &error_, &warnings_))
        return false;
    // The replays' clock starts now, when their streams are made: their first samples come due
    // within a second of the server's start.
    if (!halodLoadReplay(config_.replayFiles, config_.replaySpeed, halodWallClock(), &streams_,
                         &error_, &warnings_))
        return false;
    for (const HalodSyntheticSpec &spec : config_.synthetic)
        if (!halodAddSynthetic(spec, &streams_, &error_))
            return false;
    halodSortStreams(&streams_);
    for (const std::string &w : warnings_)
        logioMsg(log_, 4, "halod: %s", w.c_str());
    loaded_ = true;
    return true;
}

int HalodServer::start() {
    if (listenFd_ >= 0) {
        error_ = "already started";
        return -1;
    }
    if (!loaded_ && !load())
        return -1;

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(config_.port));
    if (inet_pton(AF_INET, config_.bind.c_str(), &addr.sin_addr) != 1) {
        error_ = "not a dotted IPv4 address: " + config_.bind;
        return -1;
    }
    // The message is built before the descriptors are closed, because close may overwrite errno.
    // Closing listenFd_ also sets it back to -1, so start() can be called again after a failure.
    auto fail = [&](const char *what) {
        error_ = std::string(what) + " " + config_.bind + ":" + std::to_string(config_.port) +
                 ": " + std::strerror(errno);
        closeFd(listenFd_);
        closeFd(wakePipe_[0]);
        closeFd(wakePipe_[1]);
        return -1;
    };
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return fail("socket");
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return fail("cannot bind");
    if (listen(listenFd_, 128) != 0)
        return fail("cannot listen on");
    // Overwrites addr with the address really bound; with port 0 in the config this is how the
    // port chosen by the kernel becomes known.
    socklen_t len = sizeof addr;
    if (getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return fail("getsockname");
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail("pipe");

    // Both flags may still be set from an earlier stop(), and must be cleared before the accept
    // thread first reads them.
    stopping_ = false;
    cancel_ = false;
    shared_.reset(new HalodShared{config_, streams_, log_, stopping_});
    acceptThread_ = std::thread(&HalodServer::acceptLoop, this);
    int port = ntohs(addr.sin_port);
    logioMsg(log_, 7, "halod: listening on %s:%d, %zu streams", config_.bind.c_str(), port,
             streams_.size());
    return port;
}

void HalodServer::stop() {
    if (listenFd_ < 0)
        return;
    // Set before the byte is written, so that the accept loop, once woken by the pipe, finds the
    // flag already true.
    stopping_ = true;
    if (write(wakePipe_[1], "x", 1) < 0) {
        // The accept loop also wakes up by itself within a second.
    }
    // Only the accept thread adds workers, so once it is joined the list can't grow and reap(true)
    // below reaches every one of them.
    if (acceptThread_.joinable())
        acceptThread_.join();
    // Sessions see the stop within 100 ms; one blocked on a client that doesn't read is cut off.
    auto until = std::chrono::steady_clock::now() + kStopGrace;
    while (!allDone() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Each connection got a pointer to this flag in its attributes. It has to be set before
    // reap(true), which joins workers whether they are done or not and would otherwise wait for a
    // blocked one.
    cancel_ = true;
    reap(true);
    closeFd(listenFd_);
    closeFd(wakePipe_[0]);
    closeFd(wakePipe_[1]);
}

void HalodServer::acceptLoop() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        // The one-second limit also serves as a clock for reap: finished threads are joined even
        // when no client connects.
        int r = poll(fds, 2, 1000);
        reap(false);
        if (stopping_)
            break;
        if (r < 0 && errno != EINTR) {
            logioMsg(log_, 6, "halod: poll: %s", std::strerror(errno));
            break;
        }
        if (r <= 0 || !(fds[0].revents & POLLIN))
            continue;
        int sd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (sd < 0) {
            // Out of descriptors and the like: pause rather than spin on the pending connection.
            if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) {
                logioMsg(log_, 6, "halod: accept: %s", std::strerror(errno));
                poll(nullptr, 0, 100);
            }
            continue;
        }
        // The old count is compared, so with refuseFirst 2 the connections that find 0 and 1 are
        // closed, and the log calls them 1 and 2.
        if (accepted_++ < config_.refuseFirst) {
            logioMsg(log_, 7, "halod: connection %llu refused",
                     static_cast<unsigned long long>(accepted_.load()));
            close(sd);
            continue;
        }
        startWorker(sd);
    }
}

void HalodServer::startWorker(int sd) {
    // active_ counts served sessions, not refusals. Only the accept thread raises it, so a session
    // ending just now can make this answer too strict but never lets in more than maxClients.
    bool busy = active_ >= config_.maxClients;
    {
        std::lock_guard<std::mutex> guard(workersLock_);
        // workers_ holds served, refusing and finished but not yet joined threads alike. With
        // maxClients 10, a busy server closes a connection without a word once 26 are listed.
        if (busy && workers_.size() >= config_.maxClients + kRefusalThreads) {
            close(sd);
            return;
        }
    }
    WEFT_ATTR attr;
    attr.cancel = &cancel_;
    WEFT_HANDLE *wh = weftAdoptSocket(sd, &attr, log_, 0);
    if (!wh) {
        logioMsg(log_, 6, "halod: cannot take the connection: %s", std::strerror(errno));
        close(sd);
        return;
    }
    // The transport raises time-outs to the clients' minimum when the handle is made; halod's own
    // bound, which may be shorter, governs the session's reads and every wait to send.
    wh->attr.timeout = config_.timeoutMs;
    logioMsg(log_, 7, "halod: connection from %s", wh->ident);
    // Counted here and not in the new thread, so that the next connection is judged correctly even
    // if this thread hasn't begun to run.
    if (!busy)
        ++active_;
    auto worker = std::make_unique<Worker>();
    // The thread keeps this plain pointer. It stays valid when the unique_ptr moves between lists,
    // and reap destroys a Worker only after joining its thread.
    Worker *w = worker.get();
    std::lock_guard<std::mutex> guard(workersLock_);
    worker->thread = std::thread([this, wh, w, busy] {
        WeftPtr conn(wh);
        HalodSession session(*shared_, wh);
        if (busy)
            session.refuseBusy();
        else
            session.run();
        // The handle is released before the slot is given back and before done is set, so a worker
        // that counts as done no longer holds its connection.
        conn.reset();
        if (!busy)
            --active_;
        w->done = true;
    });
    workers_.push_back(std::move(worker));
}

bool HalodServer::allDone() {
    std::lock_guard<std::mutex> guard(workersLock_);
    for (const auto &w : workers_)
        if (!w->done)
            return false;
    return true;
}

void HalodServer::reap(bool all) {
    // Workers are moved out under the lock and joined after it is released, so a slow join doesn't
    // hold workersLock_. Without all, only threads that have set done are taken, and those have
    // nothing left but to return.
    std::list<std::unique_ptr<Worker>> finished;
    {
        std::lock_guard<std::mutex> guard(workersLock_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (all || (*it)->done) {
                finished.push_back(std::move(*it));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &w : finished)
        w->thread.join();
}
