#pragma once
// The watcher beside a running command. The client blocks in frame waits, resume pauses and
// reconnection attempts that all watch one cancel flag; this thread raises it when the user
// interrupts (signal handler -> quaverCliRaiseInterrupt), when nothing has happened for the
// time-out, or when the command asks for it, and calls the progress callback every second.
// While it runs, SIGINT and SIGTERM are blocked in the calling thread and delivered to the
// watcher, so that the reader's waits are never interrupted half-way.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

enum class CliStop { None, Interrupted, TimedOut, Failed };

class CliWatchdog {
public:
    using Tick = std::function<void(double elapsedSec)>;

    /// Starts watching; the idle clock starts now.
    CliWatchdog(double timeoutSec, Tick tick = {});
    ~CliWatchdog();
    CliWatchdog(const CliWatchdog &) = delete;
    CliWatchdog &operator=(const CliWatchdog &) = delete;

    /// The flag to pass in WEFT_ATTR::cancel.
    const std::atomic<bool> *cancelFlag() const { return &cancel_; }
    /// Restarts the idle clock: a connection was made or data arrived.
    void noteActivity();
    /// Raises the cancel flag for a failure of the command itself (a write error).
    void fail();
    /// Why the cancel flag was raised; None while it is down.
    CliStop reason() const { return reason_.load(); }
    /// Signal number of an interruption, 0 otherwise.
    int signal() const { return signal_.load(); }
    /// Sleeps up to ms; false when the cancel flag was raised meanwhile.
    bool pause(int ms);
    double elapsedSec() const;

private:
    void run(sigset_t threadMask);
    void raise(CliStop why);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start_ = Clock::now();
    const Clock::duration timeout_;
    Tick tick_;
    std::atomic<bool> cancel_{false};
    std::atomic<CliStop> reason_{CliStop::None};
    std::atomic<int> signal_{0};
    std::atomic<Clock::rep> lastActivity_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool quit_ = false;
    sigset_t callerMask_;
    std::thread thread_;
};
