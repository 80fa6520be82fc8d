/*
 * Exercises the logging functions through each place a line can go: a standard stream, a file or a
 * callback. FdCapture and TempCwd divert streams and files to temporary places so the output can
 * be read back, and isLine then checks the stamp's shape, the tag and the message. Collected takes
 * the callback route, where the text arrives without stamp or tag and can be compared directly.
 */
#include "util/logio.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sends everything written to fd 1 or 2 into a temporary file until text() is called.
class FdCapture {
public:
    explicit FdCapture(FILE *stream) : stream_(stream), fd_(fileno(stream)) {
        // Text buffered earlier must reach the old destination, not the capture.
        fflush(stream_);
        char name[] = "/tmp/logio_capture_XXXXXX";
        int tmp = mkstemp(name);
        path_ = name;
        saved_ = dup(fd_);
        dup2(tmp, fd_);
        // fd_ now refers to the same open file, so this second descriptor is not needed.
        close(tmp);
    }
    ~FdCapture() { restore(); }
    FdCapture(const FdCapture &) = delete;
    FdCapture &operator=(const FdCapture &) = delete;

    std::string text() {
        // Ends the capture first, which also flushes the stream, so the file is complete when
        // read. Later output goes to the real stream again.
        restore();
        return readFile(path_);
    }

private:
    void restore() {
        // saved_ doubles as the "still diverted" mark, so the destructor does nothing after text()
        // has run.
        if (saved_ < 0)
            return;
        // Has to come before dup2: text still buffered would otherwise land in the original stream
        // and be missing from the file.
        fflush(stream_);
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
    }
    FILE *stream_;
    int fd_;
    int saved_ = -1;
    std::string path_;
};

// A private directory that is also the current directory while the object lives.
class TempCwd {
public:
    TempCwd() {
        // mkdtemp replaces the X's in place, so the name must be a writable array.
        char name[] = "/tmp/logio_dir_XXXXXX";
        dir_ = mkdtemp(name);
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    ~TempCwd() {
        // Step out before deleting, so the process isn't left in a directory that no longer
        // exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    TempCwd(const TempCwd &) = delete;
    TempCwd &operator=(const TempCwd &) = delete;
    const fs::path &dir() const { return dir_; }

private:
    fs::path dir_;
    fs::path old_;
};

// True when text is exactly one line: local time "%Y:%j-%H:%M:%S", a blank, the tag with this
// process's and the given thread's ids, a blank, the message and the newline.
bool isLine(const std::string &text, const std::string &prefix, pid_t tid, const std::string &msg) {
    // A 'd' stands for any digit and the other characters for themselves, so the test doesn't
    // depend on the clock. The stamp takes 18 characters, its blank included.
    const std::string shape = "dddd:ddd-dd:dd:dd ";
    if (text.size() < shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i])
            return false;
    }
    std::string tag = prefix + "[" + std::to_string(getpid()) + ":" + std::to_string(tid) + "]";
    // Comparing the whole remainder makes a second line or stray text fail as well.
    return text.substr(shape.size()) == tag + " " + msg + "\n";
}

// Splits a file's text into lines, each keeping its newline.
std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // For "a\n\nb" this yields "a\n" and "\n"; the unterminated "b" is added after the loop.
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl + 1 - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// The callback captures this, so the object must stay where it was constructed for as long as log
// is used.
struct Collected {
    std::vector<std::string> lines;
    LOGIO log;
    explicit Collected(const char *prefix = "test") {
        logioInit(
            &log, nullptr, [this](const char *text) { lines.emplace_back(text); }, prefix);
    }
};

TEST(LogioNull, FailuresGoToStandardOutputAndDebugIsDropped) {
    FdCapture out(stdout);
    logioMsg(nullptr, 6, "%s: delay %lu msec", "weftConnect", 10000UL);
    logioMsg(nullptr, 7, "%s: connection closed", "weftClose");
    // isLine accepts a single line only, so the check below also proves that the level 7 message
    // was dropped.
    std::string text = out.text();
    EXPECT_TRUE(isLine(text, "logioMsg", gettid(), "weftConnect: delay 10000 msec")) << text;
}

// The worker of the load cycle and the user-interface thread both log through the null handle,
// each call with a handle and a lock of its own: their lines must still come out whole.
TEST(LogioNull, LinesFromTwoThreadsStayWhole) {
    constexpr int kLines = 2000;
    FdCapture out(stdout);
    pid_t tids[2] = {};
    auto writer = [&tids](int k) {
        // Each thread writes its own element, and both are joined before the array is read.
        tids[k] = gettid();
        for (int i = 0; i < kLines; ++i)
            logioMsg(nullptr, 6, "writer %d line %d", k, i);
    };
    std::thread first(writer, 0), second(writer, 1);
    first.join();
    second.join();
    const std::vector<std::string> lines = linesOf(out.text());
    ASSERT_EQ(lines.size(), size_t(2 * kLines));
    // Each line is one writer's next message, whole.
    int next[2] = {0, 0};
    for (const std::string &line : lines) {
        bool whole = false;
        // How the writers interleave is unknown, so either may own the line, but next[k] insists
        // on each writer's own order. With the count of 4000 above, no message can be lost,
        // repeated or out of turn.
        for (int k = 0; k < 2 && !whole; ++k) {
            const std::string msg =
                "writer " + std::to_string(k) + " line " + std::to_string(next[k]);
            if (isLine(line, "logioMsg", tids[k], msg)) {
                ++next[k];
                whole = true;
            }
        }
        ASSERT_TRUE(whole) << "mixed line: " << line;
    }
}

TEST(LogioNull, FilteredMessageIsNeverFormatted) {
    // This style runs the test program afresh for the child, which suits a process where earlier
    // tests have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Formatting this argument as a string would fault, so a clean exit shows it was not touched.
    const char *unreadable = reinterpret_cast<const char *>(uintptr_t{16});
    // The block runs in a child process and reaches exit(0) only if both messages are dropped
    // unread: level 7 by the null handle, level 4 by a threshold of 3.
    EXPECT_EXIT(
        {
            logioMsg(nullptr, 7, "%s", unreadable);
            LOGIO log;
            logioInit(&log, "-", nullptr, nullptr);
            logioSetThreshold(&log, 3);
            logioMsg(&log, 4, "%s", unreadable);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(LogioInit, StandardStreamNamesIgnoreCase) {
    struct Case {
        const char *dest;
        FILE *stream;
    } cases[] = {{"-", stdout}, {"stdout", stdout}, {"StdOut", stdout}, {"STDERR", stderr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dest);
        LOGIO log;
        ASSERT_TRUE(logioInit(&log, c.dest, nullptr, "quaver"));
        EXPECT_STREQ(log.dest, c.dest);
        // Diverting the descriptor after logioInit works because the handle's stream still writes
        // to the same descriptor number.
        FdCapture capture(c.stream);
        logioMsg(&log, 6, "to %s", c.dest);
        std::string text = capture.text();
        EXPECT_TRUE(isLine(text, "quaver", gettid(), std::string("to ") + c.dest)) << text;
    }
}

TEST(LogioInit, SyslogAndBadArgumentsAreRefused) {
    // The last two names show that only the start counts, in either case: even "syslogd.log",
    // which could be a file, is refused.
    for (const char *dest : {"syslog", "SYSLOGD", "SysLog:local0", "syslogd.log"}) {
        SCOPED_TRACE(dest);
        LOGIO log;
        errno = 0;
        EXPECT_FALSE(logioInit(&log, dest, nullptr, nullptr));
        EXPECT_EQ(errno, EINVAL);
        FdCapture out(stdout);
        // A handle whose set-up was refused stays silent, even at the most severe level.
        logioMsg(&log, 0, "lost");
        EXPECT_EQ(out.text(), "");
    }
    LOGIO log;
    errno = 0;
    // A destination and a callback together are refused.
    EXPECT_FALSE(logioInit(
        &log, "-", [](const char *) {}, nullptr));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(logioInit(nullptr, "-", nullptr, nullptr));
    EXPECT_FALSE(logioInit(&log, "/nonexistent-quaver-dir/x.log", nullptr, nullptr));
}

TEST(LogioInit, NeitherDestinationNorCallbackMeansStandardOutput) {
    LOGIO log;
    ASSERT_TRUE(logioInit(&log, nullptr, nullptr, nullptr));
    EXPECT_STREQ(log.dest, "-");
    EXPECT_EQ(log.threshold, 6);
    EXPECT_STREQ(log.tsfmt, "%Y:%j-%H:%M:%S");
}

TEST(LogioFile, RelativeNameIsBelowTheCurrentDirectory) {
    TempCwd cwd;
    LOGIO log;
    ASSERT_TRUE(logioInit(&log, "quaver.log", nullptr, ""));
    // Asked of the system rather than taken from cwd.dir(), as the two can differ when /tmp is a
    // symbolic link.
    fs::path expected = fs::current_path() / "quaver.log";
    EXPECT_EQ(std::string(log.dest), expected.string());
    EXPECT_TRUE(fs::exists(expected)) << "the destination is test-opened";

    logioMsg(&log, 6, "first");
    // Both trailing newlines are dropped, so the file holds two lines and no blank one.
    logioMsg(&log, 6, "two lines\n\n");
    std::vector<std::string> lines = linesOf(readFile(expected));
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_TRUE(isLine(lines[0], "", gettid(), "first")) << lines[0];
    EXPECT_TRUE(isLine(lines[1], "", gettid(), "two lines")) << lines[1];

    // Nothing is kept open between lines: a removed file comes back with the next line.
    fs::remove(expected);
    logioMsg(&log, 6, "again");
    EXPECT_NE(readFile(expected).find(" again\n"), std::string::npos);
}

TEST(LogioFile, OverlongRelativeNameIsRefused) {
    LOGIO log;
    // The name alone has LOGIO_MAXPATHLEN characters, before any directory is put in front.
    std::string name(LOGIO_MAXPATHLEN, 'x');
    errno = 0;
    EXPECT_FALSE(logioInit(&log, name.c_str(), nullptr, nullptr));
    EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(LogioText, TrailingNewlinesGoAndInnerOnesStay) {
    Collected c;
    logioMsg(&c.log, 6, "two\n\n");
    logioMsg(&c.log, 6, "inner\nline\n");
    // A message of just a newline still produces a line, an empty one.
    logioMsg(&c.log, 6, "\n");
    EXPECT_EQ(c.lines, (std::vector<std::string>{"two", "inner\nline", ""}));
}

TEST(LogioText, LongMessageIsCutAt1023) {
    TempCwd cwd;
    LOGIO log;
    ASSERT_TRUE(logioInit(&log, "long.log", nullptr, "p"));
    std::string longText(2000, 'a');
    // Index 1022 is the 1023rd character, so the z must be the last to survive: 1022 a's and the
    // z.
    longText[1022] = 'z';
    logioMsg(&log, 6, "%s", longText.c_str());
    std::string line = readFile(cwd.dir() / "long.log");
    EXPECT_TRUE(isLine(line, "p", gettid(), std::string(1022, 'a') + "z")) << line;

    // The callback gets the same cut, without the stamp and tag counting towards it.
    Collected c;
    logioMsg(&c.log, 6, "%s", longText.c_str());
    ASSERT_EQ(c.lines.size(), 1U);
    EXPECT_EQ(c.lines[0].size(), 1023U);
}

TEST(LogioText, EmptyPrefixAndOtherThreads) {
    TempCwd cwd;
    LOGIO log;
    ASSERT_TRUE(logioInit(&log, "threads.log", nullptr, nullptr));
    pid_t tid = 0;
    std::thread worker([&] {
        tid = gettid();
        logioMsg(&log, 6, "from worker");
    });
    worker.join();
    // Without distinct ids the check below couldn't tell the writing thread's id from that of the
    // thread which set up the handle.
    ASSERT_NE(tid, gettid());
    std::string text = readFile(cwd.dir() / "threads.log");
    EXPECT_TRUE(isLine(text, "", tid, "from worker")) << text;
}

TEST(LogioThreshold, AcceptsOnlySyslogLevels) {
    struct Case {
        int level;
        int result;
        int after;
    } cases[] = {{-1, -1, 6}, {0, 0, 0}, {4, 4, 4}, {7, 7, 7}, {8, -1, 6}, {100, -1, 6}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.level);
        // A fresh handle for each case, so the 6 expected after a refused level is the default and
        // not left over from the case before.
        Collected c;
        EXPECT_EQ(logioSetThreshold(&c.log, k.level), k.result);
        EXPECT_EQ(c.log.threshold, k.after);
    }
    errno = 0;
    EXPECT_EQ(logioSetThreshold(nullptr, 3), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST(LogioThreshold, LevelsAtOrBelowPass) {
    Collected c;
    ASSERT_EQ(logioSetThreshold(&c.log, 4), 4);
    // Lower numbers are more severe: a threshold of 4 lets 0 to 4 through and drops 5 to 7.
    for (int level = 0; level <= 7; ++level)
        logioMsg(&c.log, level, "%d", level);
    EXPECT_EQ(c.lines, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
}

} // namespace
