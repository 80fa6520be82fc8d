// The halod program: help, bad command lines, unreadable data, and a whole run stopped by a
// signal, both in-process through halodMain and as the built binary.

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "halod_fixture.h"
#include "server/halod_main.h"

extern char **environ;

namespace {

// The process id keeps test programs running side by side from sharing a file; name keeps the
// tests of one program apart.
std::string tempPath(const std::string &name) {
    return testing::TempDir() + "halod_" + std::to_string(getpid()) + "_" + name;
}

// Puts the program name in front, as halodMain expects a command line whose first entry is not an
// option. The array has no closing null pointer, so the count is what bounds it.
int runMain(std::vector<const char *> args) {
    args.insert(args.begin(), "halod");
    return halodMain(int(args.size()), args.data());
}

// Tries again until a number can be read, because the server writes the file some time after it is
// started. A file that is missing or still empty leaves port at -1 and text that is no number sets
// it to 0, so callers check for a value above 0.
int readPortFile(const std::string &path) {
    int port = -1;
    eventually([&] {
        std::ifstream in(path);
        return bool(in >> port);
    });
    return port;
}

bool catalogueWorks(int port) {
    RawClient client;
    if (!client.connect(port) || !weftSendEmptyMessage(client.wh, 1002))
        return false;
    RawFrame f;
    int records = 0;
    while (client.recv(&f) && f.type == 1011)
        ++records;
    // The demo file holds one stream, hence one record. A new RawFrame already has type 0, so it
    // is the count that tells a real answer from a connection that failed before the first frame.
    return f.type == 0 && records == 1;
}

} // namespace

TEST(Main, HelpDocumentsEveryOption) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(runMain({"--help"}), 0);
    std::string out = testing::internal::GetCapturedStdout();
    // The list is kept by hand: an option added to the program is checked only once it is added
    // here too.
    for (const char *opt : {"--port",           "--bind",          "--port-file",
                            "--max-clients",    "--timeout",       "--client-timeout",
                            "--client-sndbuf",  "--client-rcvbuf", "--heartbeat",
                            "--verbose",        "--mseed",         "--synthetic",
                            "--order",          "--int16",         "--compress16",
                            "--packet-samples", "--drop-after",    "--alert-after",
                            "--malformed",      "--drop-every",    "--heartbeats-only",
                            "--packet-delay",   "--refuse-first",  "--help"})
        EXPECT_NE(out.find(opt), std::string::npos) << opt;
}

TEST(Main, HelpDocumentsTheLiveStreams) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(runMain({"--help"}), 0);
    std::string out = testing::internal::GetCapturedStdout();
    for (const char *text : {"STA.CHA.LOC:RATE:BEGIN:now", "--replay FILE", "--speed X"})
        EXPECT_NE(out.find(text), std::string::npos) << text;
}

TEST(Main, BadCommandLinesAndDataExitWithStatusTwo) {
    // The first two fail on the command line itself. The others parse as options but name a file
    // that does not exist, a span that ends before it begins (10 to 0), and one stream given
    // twice, where either copy alone would do.
    const std::vector<std::vector<const char *>> cases = {
        {"--port", "x"},
        {"--nonsense"},
        {"--mseed", "/nonexistent/data.mseed"},
        {"--synthetic", "A.B:1:10:0"},
        {"--synthetic", "A.B:1:0:10", "--synthetic", "A.B:1:0:10"},
    };
    for (const auto &args : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(runMain(args), 2) << args[0];
        std::string err = testing::internal::GetCapturedStderr();
        // A search from the back limited to position 0 succeeds only if the text starts with the
        // prefix.
        EXPECT_EQ(err.rfind("halod: ", 0), 0u) << err;
    }
}

// Runs halodMain on a second thread of the test program. Port 0 lets the system choose a free
// port, which the test learns from the port file.
TEST(Main, RunsUntilSignalled) {
    std::string portFile = tempPath("port");
    int status = -1;
    std::thread runner([&] {
        status =
            runMain({"--port", "0", "--port-file", portFile.c_str(), "--mseed", HALOD_DEMO_MSEED});
    });
    int port = readPortFile(portFile);
    // These checks must not be ASSERTs: returning early would destroy a thread that has not been
    // joined, which ends the whole test program.
    EXPECT_GT(port, 0);
    EXPECT_TRUE(catalogueWorks(port));
    // The signal is aimed at the thread in halodMain, but its effect is set for the whole process:
    // without a handler or a mask it would end the test program. status may be read only after the
    // join.
    pthread_kill(runner.native_handle(), SIGTERM);
    runner.join();
    EXPECT_EQ(status, 0);
    unlink(portFile.c_str());
}

TEST(Main, BinaryStopsCleanlyOnSigterm) {
    std::string portFile = tempPath("binport");
    // posix_spawn finds the end of the arguments by the closing null pointer.
    const char *argv[] = {HALOD_BINARY, "--port",         "0",    "--port-file", portFile.c_str(),
                          "--mseed",    HALOD_DEMO_MSEED, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(
        posix_spawn(&pid, HALOD_BINARY, &actions, nullptr, const_cast<char **>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int port = readPortFile(portFile);
    EXPECT_GT(port, 0);
    EXPECT_TRUE(catalogueWorks(port));
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Tells a program that returned by itself from one killed by the signal; only in the first
    // case does the exit status below mean anything.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    unlink(portFile.c_str());

    // The second run never gets as far as serving, so no signal is sent and waitpid simply waits
    // for it to give up. Its standard error is discarded to keep the expected message out of the
    // test output.
    const char *bad[] = {HALOD_BINARY, "--order", "sideways", nullptr};
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&pid, HALOD_BINARY, &actions, nullptr, const_cast<char **>(bad), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 2);
}
