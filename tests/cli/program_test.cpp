// The quaver-cli program itself, run as a child process: its output and its Ctrl-C.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "cli_support.h"

using namespace clitest;
using Clock = std::chrono::steady_clock;

extern char **environ;

namespace {

// A child running quaver-cli with standard output and error in files; killed if still running
// when the test ends.
class Child {
public:
    Child(const std::vector<std::string> &args, const std::string &out, const std::string &err) {
        std::vector<std::string> words{QUAVER_CLI_BINARY};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    void signal(int signo) const { kill(pid_, signo); }
    /// The exit status, or -1 when the child did not end within the limit (or was killed).
    int wait(std::chrono::seconds limit) {
        const auto until = Clock::now() + limit;
        int status = 0;
        while (Clock::now() < until) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
};

std::string fileText(const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

HalodConfig demoConfig() {
    HalodConfig c;
    c.mseedFiles = {QUAVER_DEMO_MSEED};
    return c;
}

} // namespace

TEST(CliProgram, PrintsWhatTheLibraryPrints) {
    Halod halod(demoConfig());
    TempDir dir;
    const std::vector<std::string> args = {"soh", "--server", "127.0.0.1", "--port",
                                           halod.portText()};
    Child child(args, dir.path("out"), dir.path("err"));
    ASSERT_EQ(child.wait(std::chrono::seconds(20)), 0) << fileText(dir.path("err"));
    const CliRun inProcess = cli(args);
    EXPECT_EQ(fileText(dir.path("out")), inProcess.out);
    EXPECT_EQ(fileText(dir.path("out")).rfind("COLA.LHZ.00 2010-02-27T06:50:00.069539Z ", 0), 0u);
}

TEST(CliProgram, CtrlCWritesWhatArrivedAndExitsWith130) {
    HalodConfig config = demoConfig();
    config.packetSamples = 10;
    config.packetDelayMs = 10;
    Halod halod(config);
    TempDir dir;
    const std::string out = dir.path("out"), err = dir.path("err");
    Child child({"fetch", "--server", "127.0.0.1", "--port", halod.portText(), "--begin",
                 "2010-02-27T06:00:00", "--end", "2010-02-27T08:00:00", "COLA.LHZ.00"},
                out, err);
    // Wait until output reaches the file (standard output is block-buffered into a file).
    const auto limit = Clock::now() + std::chrono::seconds(20);
    while (fileText(out).empty() && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(fileText(out).empty()) << fileText(err);
    child.signal(SIGINT);
    EXPECT_EQ(child.wait(std::chrono::seconds(10)), 130) << fileText(err);

    const std::string text = fileText(out);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last line is whole";
    const size_t lines = size_t(std::count(text.begin(), text.end(), '\n'));
    EXPECT_LT(lines, 4200u);
    EXPECT_EQ(text.rfind("COLA.LHZ.00 2010-02-27T06:50:00.069539Z ", 0), 0u);
    EXPECT_NE(fileText(err).find("quaver-cli: interrupted"), std::string::npos) << fileText(err);
}
