/*
 * Runs a thread that wakes about every 20 ms, turns an interrupt or too long a silence into the
 * cancel flag, and runs the progress callback. It shares its findings with the command through
 * atomics; lock_ guards only quit_, which the destructor sets before joining.
 */
#include "cli/watchdog.h"

#include <pthread.h>

#include "cli/cli_interrupt.h"

namespace {
constexpr auto kPoll = std::chrono::milliseconds(20);
}

CliWatchdog::CliWatchdog(double timeoutSec, Tick tick)
    : timeout_(
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSec))),
      tick_(std::move(tick)), lastActivity_(Clock::now().time_since_epoch().count()) {
    // Blocked before the thread starts, which leaves no gap between the two; the new thread
    // inherits the block and undoes it with callerMask_. Masks are per thread, so destroy the
    // object on the thread that made it.
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &block, &callerMask_);
    thread_ = std::thread(&CliWatchdog::run, this, callerMask_);
}

CliWatchdog::~CliWatchdog() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
    pthread_sigmask(SIG_SETMASK, &callerMask_, nullptr);
}

void CliWatchdog::noteActivity() {
    lastActivity_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

void CliWatchdog::fail() {
    raise(CliStop::Failed);
}

// The exchange succeeds only from None, so the first reason stays. It precedes the flag so that
// whoever sees cancel_ set finds a reason.
void CliWatchdog::raise(CliStop why) {
    CliStop none = CliStop::None;
    reason_.compare_exchange_strong(none, why);
    cancel_.store(true);
}

bool CliWatchdog::pause(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (!cancel_.load()) {
        const auto now = Clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, kPoll));
    }
    return false;
}

double CliWatchdog::elapsedSec() const {
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

void CliWatchdog::run(sigset_t threadMask) {
    // The signals blocked in the caller reach this thread instead.
    pthread_sigmask(SIG_SETMASK, &threadMask, nullptr);
    auto nextTick = start_ + std::chrono::seconds(1);
    std::unique_lock<std::mutex> guard(lock_);
    while (!quit_) {
        wake_.wait_for(guard, kPoll);
        if (quit_)
            break;
        const auto now = Clock::now();
        if (const int signo = quaverCliInterrupt(); signo != 0 && !cancel_.load()) {
            signal_.store(signo);
            raise(CliStop::Interrupted);
        }
        const Clock::time_point last{Clock::duration(lastActivity_.load())};
        if (now - last >= timeout_ && !cancel_.load())
            raise(CliStop::TimedOut);
        if (tick_ && now >= nextTick) {
            // Advances from the schedule, not from now: after a callback of 3 s the missed ticks
            // follow one per poll.
            nextTick += std::chrono::seconds(1);
            // Unlocked so that the destructor can set quit_ during a callback; its join still
            // waits for the callback to return.
            guard.unlock();
            tick_(elapsedSec());
            guard.lock();
        }
    }
}
