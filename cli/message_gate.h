#pragma once
// Keeps standard error readable when a server makes the client say the same thing over and over:
// a message is printed the first time, later messages of the same kind are only counted, and
// the counts are printed when the command ends. Two messages are of the same kind when they
// differ only in their numbers. Only a bounded number of kinds is remembered; beyond that,
// new kinds are counted together.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CliMessageGate {
public:
    /// Kinds remembered before new ones are only counted.
    static constexpr size_t kMaxKinds = 64;

    explicit CliMessageGate(FILE *err) : err_(err) {}
    /// Prints what is still to be said (the counts).
    ~CliMessageGate() { finish(); }
    CliMessageGate(const CliMessageGate &) = delete;
    CliMessageGate &operator=(const CliMessageGate &) = delete;

    /// Prints line (with a newline) unless a message of its kind was printed before. Any thread.
    void print(const std::string &line);
    /// Prints "quaver-cli: N more like: <first message>" for each kind that repeated, in the
    /// order the kinds were first seen, and the number of messages of kinds not remembered;
    /// then forgets them.
    void finish();

private:
    struct Kind {
        std::string first;
        uint64_t repeats = 0;
    };
    FILE *err_;
    std::mutex lock_;
    std::unordered_map<std::string, size_t> index_; // kind key -> position in kinds_
    std::vector<Kind> kinds_;
    uint64_t unkinded_ = 0; // messages of kinds beyond kMaxKinds
};
