#pragma once
// quaver-cli as a child process, for what only a real process shows: signals, output reaching a
// file while the command runs.

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace clitest {

/// A child running quaver-cli with standard output and error in files; killed if still running
/// when the test ends.
class CliChild {
public:
    CliChild(const std::vector<std::string> &args, const std::string &out, const std::string &err);
    ~CliChild();
    CliChild(const CliChild &) = delete;
    CliChild &operator=(const CliChild &) = delete;
    void signal(int signo) const;
    /// The exit status, or -1 when the child did not end within the limit (or was killed).
    int wait(std::chrono::seconds limit);

private:
    pid_t pid_ = -1;
};

/// The whole content of a file; empty when it can't be read.
std::string wholeFile(const std::string &path);

} // namespace clitest
