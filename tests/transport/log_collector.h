#pragma once
// A LOGIO handle whose lines are collected in memory, so tests stay quiet and can assert on the
// exact messages of the transport.

#include "util/logio.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class LogCollector {
public:
    using Clock = std::chrono::steady_clock;

    explicit LogCollector(int threshold = 6) {
        logioInit(
            &lp, nullptr, [this](const char *text) { add(text); }, "test");
        logioSetThreshold(&lp, threshold);
    }
    LogCollector(const LogCollector &) = delete;
    LogCollector &operator=(const LogCollector &) = delete;

    LOGIO *log() { return &lp; }

    std::vector<std::string> lines() {
        std::lock_guard guard(mutex_);
        return lines_;
    }
    std::vector<Clock::time_point> times() {
        std::lock_guard guard(mutex_);
        return times_;
    }
    /// Lines equal to text.
    size_t count(const std::string &text) {
        std::lock_guard guard(mutex_);
        return size_t(std::count(lines_.begin(), lines_.end(), text));
    }
    /// Waits until n lines equal text; false when timeout passes first.
    bool waitFor(const std::string &text, size_t n, std::chrono::milliseconds timeout) {
        std::unique_lock guard(mutex_);
        return changed_.wait_for(guard, timeout, [&] {
            return size_t(std::count(lines_.begin(), lines_.end(), text)) >= n;
        });
    }
    void clear() {
        std::lock_guard guard(mutex_);
        lines_.clear();
        times_.clear();
    }

private:
    void add(const char *text) {
        {
            std::lock_guard guard(mutex_);
            lines_.emplace_back(text);
            times_.push_back(Clock::now());
        }
        changed_.notify_all();
    }

    LOGIO lp;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    std::vector<Clock::time_point> times_;
};
