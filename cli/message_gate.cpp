/*
 * Masks the digits in a message to form its key, prints the first message with that key and counts
 * the rest until finish reports them. One mutex covers the map, the vector and the overflow count,
 * so both methods may run on different threads.
 */
#include "cli/message_gate.h"

namespace {

// The message with every run of digits replaced by one '#'.
std::string kindOf(const std::string &line) {
    std::string key;
    key.reserve(line.size());
    bool inNumber = false;
    for (const char c : line) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit)
            key += c;
        else if (!inNumber)
            key += '#';
        // Remembering the previous character makes a whole run give one '#': "port 80" and "port
        // 18000" share "port #", while "1.5" gives "#.#".
        inNumber = digit;
    }
    return key;
}

} // namespace

void CliMessageGate::print(const std::string &line) {
    std::lock_guard<std::mutex> guard(lock_);
    const std::string key = kindOf(line);
    if (const auto it = index_.find(key); it != index_.end()) {
        ++kinds_[it->second].repeats;
        return;
    }
    if (kinds_.size() >= kMaxKinds) {
        ++unkinded_;
        return;
    }
    // The size before the push is the index the new kind will have.
    index_.emplace(key, kinds_.size());
    kinds_.push_back({line, 0});
    std::fprintf(err_, "%s\n", line.c_str());
    std::fflush(err_);
}

void CliMessageGate::finish() {
    std::lock_guard<std::mutex> guard(lock_);
    for (const Kind &kind : kinds_)
        if (kind.repeats > 0)
            std::fprintf(err_, "quaver-cli: %llu more like: %s\n", (unsigned long long)kind.repeats,
                         kind.first.c_str());
    if (unkinded_ > 0)
        std::fprintf(err_, "quaver-cli: %llu further messages not shown\n",
                     (unsigned long long)unkinded_);
    std::fflush(err_);
    index_.clear();
    kinds_.clear();
    unkinded_ = 0;
}
