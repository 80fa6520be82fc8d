#pragma once
// A cancel flag that raises itself after a while, so that a client under test that goes wrong
// (waits for ever, retries for ever) still ends; destroying it first ends its thread at once.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {

class CancelAfter {
public:
    explicit CancelAfter(std::chrono::seconds after)
        : thread_([this, after] {
              std::unique_lock<std::mutex> lock(m_);
              if (!cv_.wait_for(lock, after, [this] { return done_; }))
                  cancel.store(true);
          }) {}
    ~CancelAfter() {
        {
            std::lock_guard<std::mutex> lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    CancelAfter(const CancelAfter &) = delete;
    CancelAfter &operator=(const CancelAfter &) = delete;

    std::atomic<bool> cancel{false};

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_; // last: it starts once the members above exist
};

} // namespace testsupport
