#pragma once
// Keeps repeated messages of a connection's reader from flooding the log. A server that sends
// nothing but packets the client refuses would otherwise cost one line per packet: millions of
// lines in a few minutes. Each kind of message (its text without the per-packet details) is
// written in full the first time it occurs on a connection; later occurrences are only counted
// and reported as the same text followed by "(N more)":
//   - at most once every VexRepeatLog::kPeriod while they go on,
//   - when the server connection ends (request complete, an alert, a lost connection),
//   - and when the VEX connection is closed.
// The reader's thread is the only user; the log handle must outlive the connection.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "util/logio.h"

class VexRepeatLog {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kPeriod = std::chrono::seconds(10);
    /// Kinds told apart per connection; further kinds are counted together under kOthers.
    static constexpr size_t kMaxKinds = 64;
    static constexpr const char *kOthers = "messages of further kinds";

    VexRepeatLog() = default;
    VexRepeatLog(const VexRepeatLog &) = delete;
    VexRepeatLog &operator=(const VexRepeatLog &) = delete;
    ~VexRepeatLog() { flush(); }

    /// Writes "who: peer: what" followed by detail at level when what is new, otherwise counts
    /// it (and writes the count when kPeriod has passed since the kind's last line).
    void note(LOGIO *lp, int level, const char *who, const char *peer, const std::string &what,
              const std::string &detail, Clock::time_point now = Clock::now());
    /// Writes the count of every kind that has repeated since its last line.
    void flush(Clock::time_point now = Clock::now());

private:
    struct Kind {
        std::string what;
        std::string who;
        std::string peer;
        int level = 0;
        uint64_t repeats = 0;
        Clock::time_point lastLine;
    };
    void summarise(Kind &kind, Clock::time_point now);

    LOGIO *lp_ = nullptr;
    std::vector<Kind> kinds_;
};
