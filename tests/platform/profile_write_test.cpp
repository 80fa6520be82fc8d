// Writing: creation, replacement in place, deletion, and a file that survives every edit.

#include "platform/profile.h"

#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

namespace {

// Checks that WritePrivateProfileString changes just what was asked for and leaves the rest of the
// file alone, also when it fails or competes with another writer. Tests seed m_file with exact
// bytes, write through Write, and compare the whole file, so a stray change anywhere shows. Cases
// that need a second writer or a process-wide limit run in children started by Spawn and collected
// by WaitExit. EntriesInDir then tells whether a temporary file was left in the directory.
class ProfileWrite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        m_file = m_dir.File("quaver.ini");
    }
    bool Write(const char *section, const char *key, const char *value) {
        return WritePrivateProfileString(section, key, value, m_file.c_str());
    }
    // The writers' lock file stays beside the settings and is not counted.
    size_t EntriesInDir() const {
        size_t n = 0;
        for (const auto &e : std::filesystem::directory_iterator(m_dir.Path()))
            n += e.path().extension() != ".lock";
        return n;
    }

    TempDir m_dir;
    std::string m_file;
};

TEST_F(ProfileWrite, FirstWriteCreatesTheFileInTheExampleLayout) {
    EXPECT_FALSE(std::filesystem::exists(m_file));
    EXPECT_TRUE(Write("-STATIONS-", "N", "1"));
    EXPECT_TRUE(Write("-STATIONS-", "STATION0", "STA1"));
    EXPECT_TRUE(Write("STA1", "N", "2"));
    // The blanks are stored as given, although a read would trim them away.
    EXPECT_TRUE(Write("STA1", "CH0.LCODE", "  "));
    // The lower-case n finds the existing N: its value is replaced where it stands, and the
    // spelling in the file is kept.
    EXPECT_TRUE(Write("-STATIONS-", "n", "3"));
    EXPECT_EQ(ReadWhole(m_file), "[-STATIONS-]\nN=3\nSTATION0=STA1\n[STA1]\nN=2\nCH0.LCODE=  \n");
    EXPECT_EQ(EntriesInDir(), 1u) << "no temporary file may stay behind";
}

TEST_F(ProfileWrite, DeletingAMissingKeyCreatesNoFile) {
    // A null value asks for deletion. When there is nothing to delete, that counts as success and
    // must not create an empty file.
    EXPECT_TRUE(Write("S", "k", nullptr));
    EXPECT_TRUE(Write("S", nullptr, nullptr));
    EXPECT_FALSE(std::filesystem::exists(m_file));
}

TEST_F(ProfileWrite, CommentsOrderAndUnknownSectionsSurviveByteForByte) {
    const std::string before = "; Quaver settings, edited by hand\r\n"
                               "\r\n"
                               "[-CONFIG-]\r\n"
                               "  Server = old.example.org   ; stays a value\r\n"
                               "PORT=39136\r\n"
                               "\r\n"
                               "; gains for the AMP: menu\r\n"
                               "[GAIN]\r\n"
                               "gain0 = x2\r\n"
                               "gain1=/10\r\n"
                               "[Somebody Else]\r\n"
                               "opaque line without equals\r\n"
                               "key=value";
    WriteWhole(m_file, before);
    // The line is rewritten as name=value with the file's own spelling of the key. Its indentation
    // goes, and so does the text after the ';', which was part of the old value and not a comment.
    EXPECT_TRUE(Write("-config-", "SERVER", "new.example.org"));
    // A new key goes behind PORT, ahead of the blank line and the comment that lead up to [GAIN],
    // so that comment stays with its section.
    EXPECT_TRUE(Write("-CONFIG-", "TIMEFORMAT", "1"));
    EXPECT_TRUE(Write("GAIN", "GAIN0", "x2"));         // same value: the line keeps its blanks
    EXPECT_TRUE(Write("Somebody Else", "added", "1")); // after an unterminated last line
    // An unknown section is added at the end, with the CR LF line ends the file already uses.
    EXPECT_TRUE(Write("Columns Width", "Width", "60,60,60,60,195,195"));
    const std::string after = "; Quaver settings, edited by hand\r\n"
                              "\r\n"
                              "[-CONFIG-]\r\n"
                              "Server=new.example.org\r\n"
                              "PORT=39136\r\n"
                              "TIMEFORMAT=1\r\n"
                              "\r\n"
                              "; gains for the AMP: menu\r\n"
                              "[GAIN]\r\n"
                              "gain0 = x2\r\n"
                              "gain1=/10\r\n"
                              "[Somebody Else]\r\n"
                              "opaque line without equals\r\n"
                              "key=value\r\n"
                              "added=1\r\n"
                              "[Columns Width]\r\n"
                              "Width=60,60,60,60,195,195\r\n";
    EXPECT_EQ(ReadWhole(m_file), after);
}

TEST_F(ProfileWrite, NullValueDeletesAKeyAndNullKeyEverySectionOfTheName) {
    WriteWhole(m_file, "[KEO SERVERS]\nserver1=a\nserver2=b\n[Other]\nx=1\n"
                       "[keo servers]\nserver3=c\n");
    // Removing the last key leaves the empty [Other] header in place.
    EXPECT_TRUE(Write("Other", "X", nullptr));
    EXPECT_EQ(ReadWhole(m_file), "[KEO SERVERS]\nserver1=a\nserver2=b\n[Other]\n"
                                 "[keo servers]\nserver3=c\n");
    // Both spellings of the section go, each with its keys, while [Other] between them stays.
    EXPECT_TRUE(Write("KEO SERVERS", nullptr, nullptr));
    EXPECT_EQ(ReadWhole(m_file), "[Other]\n");
    char buf[16];
    EXPECT_EQ(
        GetPrivateProfileString("KEO SERVERS", "server3", "", buf, sizeof buf, m_file.c_str()), 0u);
}

TEST_F(ProfileWrite, TextThatWouldBreakTheLayoutIsRefusedAndChangesNothing) {
    WriteWhole(m_file, "[A]\nk=1\n");
    // Each row would read back as something else: a line break starts a new line or even a
    // section, a ']' ends the section name early, an '=' moves the split between key and value, a
    // leading ';' or '[' turns the key into a comment or a header, and a blank name is empty once
    // trimmed.
    const struct {
        const char *section, *key, *value;
    } cases[] = {{"A", "k", "1\n[-CONFIG-]"},
                 {"A", "k", "x\ry"},
                 {"A]", "k", "v"},
                 {"A\nB", "k", "v"},
                 {"A", "a=b", "v"},
                 {"A", ";k", "v"},
                 {"A", "[k", "v"},
                 {"  ", "k", "v"},
                 {"A", " ", "v"}};
    for (const auto &c : cases) {
        // Cleared in each round, so that EINVAL has to come from this call and not from the row
        // before.
        errno = 0;
        EXPECT_FALSE(Write(c.section, c.key, c.value)) << c.section << "/" << c.key;
        EXPECT_EQ(errno, EINVAL);
    }
    EXPECT_EQ(ReadWhole(m_file), "[A]\nk=1\n");
}

TEST_F(ProfileWrite, AFailedWriteLosesNothing) {
    // The settings path names a directory: nothing can be read, so nothing may be written.
    std::filesystem::create_directory(m_file);
    // The file inside shows afterwards that the directory was neither replaced nor emptied.
    WriteWhole(m_file + "/inside", "keep");
    EXPECT_FALSE(Write("S", "k", "v"));
    EXPECT_EQ(ReadWhole(m_file + "/inside"), "keep");

    // Missing parent directories are not created; the write just fails.
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", m_dir.File("no/such/dir.ini").c_str()));
    EXPECT_FALSE(WritePrivateProfileString(nullptr, "k", "v", m_file.c_str()));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", ""));
}

TEST_F(ProfileWrite, ReplacingKeepsPermissionsAndSymbolicLinks) {
    const std::string real = m_dir.File("real.ini");
    WriteWhole(real, "[A]\nk=1\n");
    // 0640 is neither the 0600 that mkstemp gives nor the 0644 a new file usually gets, so it is
    // seen at the end only if the writer carries the old mode over.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    std::filesystem::create_symlink(real, m_file);
    // The write has to go through the link and replace its target; replacing the path itself would
    // turn the link into a plain file and leave real.ini with the old value.
    EXPECT_TRUE(Write("A", "k", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_file));
    EXPECT_EQ(ReadWhole(real), "[A]\nk=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The two entries are the link and its target.
    EXPECT_EQ(EntriesInDir(), 2u);
}

// Runs body in a child process and returns its exit status (-1 when it did not exit normally).
// The alarm ends a child that hangs.
template <typename Body> pid_t Spawn(Body body) {
    // The child leaves through _exit and so never returns into the test, whose teardown would
    // delete the directory the parent still uses. Only the low 8 bits of the body's result reach
    // the parent, so keep it between 0 and 255.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(120);
        ::_exit(body());
    }
    return pid;
}

// A failed fork arrives here as a negative pid and must not reach waitpid, where -1 means any
// child. A child ended by a signal, such as the alarm, gives -1 as well.
int WaitExit(pid_t pid) {
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_F(ProfileWrite, TwoProcessesWritingDifferentKeysLoseNothing) {
    constexpr int kKeys = 300;
    WriteWhole(m_file, "[-CONFIG-]\nSERVER=halo\n");
    // The outer lambda takes the key letter and returns the body for one child. The letter is
    // captured by value because the outer call has ended by the time the body runs.
    const auto writer = [this](char id) {
        return [this, id] {
            int failed = 0;
            for (int i = 0; i < kKeys; ++i) {
                // One child writes a0 to a299 and the other b0 to b299, so no key is written twice
                // and each one missing later is a lost update.
                const std::string key = std::string(1, id) + std::to_string(i);
                failed += !WritePrivateProfileString("KEYS", key.c_str(), "1", m_file.c_str());
            }
            return failed > 0 ? 1 : 0;
        };
    };
    const pid_t a = Spawn(writer('a'));
    // Both children are started before either is waited for; otherwise the writes would not
    // overlap and the test would prove nothing about locking.
    const pid_t b = Spawn(writer('b'));
    ASSERT_EQ(WaitExit(a), 0) << "every write reported success";
    ASSERT_EQ(WaitExit(b), 0);

    const CProfileFile profile = CProfileFile::FromText(ReadWhole(m_file));
    int missing = 0;
    for (const char id : {'a', 'b'})
        for (int i = 0; i < kKeys; ++i)
            missing += !profile.Lookup("KEYS", std::string(1, id) + std::to_string(i), nullptr);
    // A writer that read the file before the other's change and replaced it afterwards would drop
    // that key, even though both calls reported success.
    EXPECT_EQ(missing, 0);
    EXPECT_TRUE(profile.Lookup("-CONFIG-", "SERVER", nullptr));
    EXPECT_EQ(EntriesInDir(), 1u);
}

TEST_F(ProfileWrite, AWriteCutShortByTheFileSizeLimitLeavesTheOldFile) {
    const std::string before = "[-CONFIG-]\r\nSERVER=halo.example.org\r\nPORT=39136\r\n";
    WriteWhole(m_file, before);
    const std::string big(8192, 'x');
    // This runs in a child because the size limit and the ignored signal hold for the whole
    // process, and an unprivileged process cannot raise a lowered hard limit again.
    const pid_t pid = Spawn([&] {
        // Past the limit a write fails with EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        // The value alone has 8192 bytes, twice the limit, so writing the new text must fail part
        // way.
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        errno = 0;
        const bool ok = WritePrivateProfileString("-CONFIG-", "BIG", big.c_str(), m_file.c_str());
        // Success is exit code 0, meaning that the write failed with EFBIG. The error has to
        // survive any cleanup the writer does before it returns.
        return ok ? 3 : errno == EFBIG ? 0 : 4;
    });
    EXPECT_EQ(WaitExit(pid), 0) << "2: no limit, 3: the write succeeded, 4: another error";
    EXPECT_EQ(ReadWhole(m_file), before);
    EXPECT_EQ(EntriesInDir(), 1u) << "no temporary file may stay behind";
}

TEST_F(ProfileWrite, HandEditedLayoutsSurviveAWrite) {
    const struct {
        const char *before;
        const char *section, *key, *value;
        const char *after;
    } cases[] = {
        // A byte-order mark stays in front and hides nothing: the section is found, not added.
        {"\xEF\xBB\xBF[-CONFIG-]\nSERVER=old\n", "-CONFIG-", "SERVER", "new",
         "\xEF\xBB\xBF[-CONFIG-]\nSERVER=new\n"},
        // Lines ended by a lone CR are lines, and new lines end the same way.
        {"[A]\rk=1\r[B]\rk=2\r", "A", "j", "3", "[A]\rk=1\rj=3\r[B]\rk=2\r"},
        {"[A]\rk=1\r[B]\rk=2\r", "B", "k", "5", "[A]\rk=1\r[B]\rk=5\r"},
        // A quoted value that reads as the new one is left as the user wrote it.
        {"[-CONFIG-]\nSERVER=\"halo\"\n", "-CONFIG-", "SERVER", "halo",
         "[-CONFIG-]\nSERVER=\"halo\"\n"},
        {"[-CONFIG-]\nSERVER='halo'\n", "-CONFIG-", "SERVER", "other",
         "[-CONFIG-]\nSERVER=other\n"},
    };
    for (const auto &c : cases) {
        WriteWhole(m_file, c.before);
        // A write that finds nothing to change, as in the quoted case, still reports success.
        EXPECT_TRUE(Write(c.section, c.key, c.value)) << c.before;
        EXPECT_EQ(ReadWhole(m_file), c.after) << c.before;
    }
}

} // namespace
