/*
 * Starts the command-line program as a separate process with its output going to files, and polls
 * for its end. The constructor spawns it, wait collects its status, and the destructor kills and
 * collects a child that wait did not.
 */
#include "cli_child.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace clitest {

using Clock = std::chrono::steady_clock;

CliChild::CliChild(const std::vector<std::string> &args, const std::string &out,
                   const std::string &err) {
    std::vector<std::string> words{QUAVER_CLI_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    // The pointers lead into words, which must not change until the spawn.
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
}

CliChild::~CliChild() {
    // After a successful wait pid_ is -1, as the old number may belong to another process.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void CliChild::signal(int signo) const {
    kill(pid_, signo);
}

int CliChild::wait(std::chrono::seconds limit) {
    const auto until = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < until) {
        // WNOHANG returns 0 at once while the child runs.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // pid_ is kept, so the destructor still ends the child.
    return -1;
}

std::string wholeFile(const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace clitest
