// Reading: defaults, case, blanks, cutting to the buffer, integers.

#include "platform/profile.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/profile_cache.h"

#include "temp_dir.h"

namespace {

// Checks how settings text is read through GetPrivateProfileString and GetPrivateProfileInt, how
// the parsed form gives its text back, and when a cached parse may be reused. The fixture hands
// each test a fresh directory; a test writes raw bytes to m_file and reads them back by path,
// mostly through Get, so a change between two reads has to be noticed by the reading code itself.
// SetTimes and HourAgo set file times by hand, which lets the cache tests run without waiting.
class ProfileRead : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        m_file = m_dir.File("quaver.ini");
    }
    // The buffer is filled with '#' first, so a missing terminator or a wrong returned length
    // shows up as a mismatch with strlen. Pass a size from 1 to 256: with 0 nothing would be
    // terminated and strlen would run on over the '#' bytes.
    std::string Get(const char *section, const char *key, const char *def, size_t size = 64) {
        char buf[256];
        std::memset(buf, '#', sizeof buf);
        const size_t n = GetPrivateProfileString(section, key, def, buf, size, m_file.c_str());
        EXPECT_EQ(n, std::strlen(buf));
        return buf;
    }

    TempDir m_dir;
    std::string m_file;
};

TEST_F(ProfileRead, MissingFileSectionOrKeyGivesTheTrimmedDefault) {
    EXPECT_EQ(Get("-CONFIG-", "SERVER", "  fallback\t "), "fallback");
    EXPECT_EQ(Get("-CONFIG-", "SERVER", "   "), "");
    EXPECT_EQ(Get("-CONFIG-", "SERVER", nullptr), "");
    EXPECT_EQ(GetPrivateProfileInt("-CONFIG-", "PORT", 39136, m_file.c_str()), 39136);

    WriteWhole(m_file, "[A]\nk=1\n");
    EXPECT_EQ(Get("B", "k", "d"), "d");
    EXPECT_EQ(Get("A", "j", "d"), "d");
    EXPECT_EQ(GetPrivateProfileInt("A", "j", -7, m_file.c_str()), -7);
}

TEST_F(ProfileRead, NamesMatchWithoutCaseAndValuesLoseTheirBlanks) {
    WriteWhole(m_file, "; comment=not a key\n"
                       "[ -Config- ]\n"
                       "  Server =  halo.example.org  \n"
                       "LCODE=  \n"
                       "eq=a=b\n"
                       "server=second occurrence is ignored\n"
                       "[GAIN]\r\n"
                       "gain0=x2\r\n");
    // The blanks inside the brackets are not part of the section name, and the first of the two
    // server lines wins.
    EXPECT_EQ(Get("-CONFIG-", "SERVER", ""), "halo.example.org");
    EXPECT_EQ(Get("-config-", "server", ""), "halo.example.org");
    EXPECT_EQ(Get("-CONFIG-", "LCODE", "  "), "");
    // Only the first '=' splits the line, so the rest stays in the value.
    EXPECT_EQ(Get("-CONFIG-", "eq", ""), "a=b");
    EXPECT_EQ(Get("gain", "GAIN0", ""), "x2");
    // The comment line holds an '=' too, but its leading ';' keeps it from becoming a key.
    EXPECT_EQ(Get("-CONFIG-", "; comment", "none"), "none");
}

TEST_F(ProfileRead, ValuesAndDefaultsAreCutToTheBuffer) {
    WriteWhole(m_file, "[S]\nname=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n");
    // A size of 16 leaves room for 15 characters and the terminator, so the value ends at O. A
    // default is cut the same way: size 5 keeps "0123".
    EXPECT_EQ(Get("S", "name", "", 16), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(Get("S", "name", "", 1), "");
    EXPECT_EQ(Get("S", "missing", "0123456789", 5), "0123");
    char buf[4] = {'x', 'x', 'x', 'x'};
    // Called directly and not through Get, since with size 0 not even a terminator may be written
    // and the buffer has to stay as it was.
    EXPECT_EQ(GetPrivateProfileString("S", "name", "", buf, 0, m_file.c_str()), 0u);
    EXPECT_EQ(buf[0], 'x');
}

TEST_F(ProfileRead, IntegersAreTheLeadingDecimalNumber) {
    // An empty value (c) gives the default 5, while text without leading digits (b) gives 0.
    // Numbers beyond the range of int stop at its limits and do not wrap.
    WriteWhole(m_file, "[S]\na=12abc\nb=abc\nc=\nd= -42 \ne=99999999999\nf=-99999999999\ng=+7\n");
    const struct {
        const char *key;
        int expected;
    } cases[] = {{"a", 12},      {"b", 0},       {"c", 5}, {"d", -42},
                 {"e", INT_MAX}, {"f", INT_MIN}, {"g", 7}};
    for (const auto &c : cases)
        EXPECT_EQ(GetPrivateProfileInt("S", c.key, 5, m_file.c_str()), c.expected) << c.key;
}

TEST_F(ProfileRead, AnUnreadableFileReadsAsMissing) {
    // A directory at the settings path exists but cannot be read as a file. Permission bits would
    // be a weaker setup, because root reads past them.
    std::filesystem::create_directory(m_file);
    EXPECT_EQ(Get("S", "k", "def"), "def");
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 3, m_file.c_str()), 3);
}

TEST_F(ProfileRead, HandEditedFilesReadAsTheyWereMeant) {
    const struct {
        const char *text;
        const char *section, *key;
        const char *expected;
    } cases[] = {
        // One pair of matching quotes around the whole value is not part of it.
        {"[-CONFIG-]\nSERVER=\"halo.example.org\"\n", "-CONFIG-", "SERVER", "halo.example.org"},
        {"[S]\nk = 'two words' \n", "S", "k", "two words"},
        {"[S]\nk=\" padded \"\n", "S", "k", " padded "},
        {"[S]\nk=\"\"\n", "S", "k", ""},
        {"[S]\nk=\"mixed'\n", "S", "k", "\"mixed'"},
        {"[S]\nk=\"\n", "S", "k", "\""},
        {"[S]\nk=\"a\" and \"b\"\n", "S", "k", "a\" and \"b"},
        {"[S]\nk=say \"hi\"\n", "S", "k", "say \"hi\""},
        // A UTF-8 byte-order mark does not hide the first section.
        {"\xEF\xBB\xBF[-CONFIG-]\nSERVER=h\n", "-CONFIG-", "SERVER", "h"},
        // A lone CR ends a line as LF and CR LF do.
        {"[A]\rk=1\r[B]\rk=2\r", "A", "k", "1"},
        {"[A]\rk=1\r[B]\rk=2", "B", "k", "2"},
        {"[A]\r\nk=1\r[B]\nk=2\r\n", "B", "k", "2"},
    };
    for (const auto &c : cases) {
        WriteWhole(m_file, c.text);
        EXPECT_EQ(Get(c.section, c.key, "missing"), c.expected) << c.text;
    }
    WriteWhole(m_file, "\xEF\xBB\xBF[-CONFIG-]\rPORT=\"16022\"\r");
    // The quotes have to come off before the number is read; otherwise the text would start with a
    // quote instead of a digit and give 0, as "abc" does.
    EXPECT_EQ(GetPrivateProfileInt("-CONFIG-", "PORT", 0, m_file.c_str()), 16022);
}

TEST_F(ProfileRead, ParsedTextGivesTheSameBytesBack) {
    const char *const texts[] = {
        "",
        "\xEF\xBB\xBF",
        "no section\r\r\n\n[A]\rk=1",
        "\xEF\xBB\xBF[A]\r\nk=\"v\"\n[]\n[a]\nk=2\r",
        "[A\n=x\n;c\r\n",
    };
    for (const char *text : texts) {
        // Broken headers, stray line ends and a lone byte-order mark must come back unchanged,
        // because a write has to keep whatever it does not edit.
        const CProfileFile profile = CProfileFile::FromText(text);
        EXPECT_EQ(profile.Text(), text);
    }
    const CProfileFile profile = CProfileFile::FromText("[A]\nk=1\n[b]\n[a]\n[B]\n");
    // Names that differ only in case are listed once, in the spelling and the order of their first
    // appearance.
    EXPECT_EQ(profile.SectionNames(), (std::vector<std::string>{"A", "b"}));
}

// Sets the modification (and access) time of path.
void SetTimes(const std::string &path, const timespec &modified) {
    const timespec times[2] = {modified, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec HourAgo() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    t.tv_sec -= 3600;
    return t;
}

TEST_F(ProfileRead, AnUnchangedFileIsParsedOnce) {
    WriteWhole(m_file, "[S]\nk=1\n");
    // With a change time well in the past, a later edit could not carry the same stamp by
    // accident, so the second read may reuse the first parse.
    SetTimes(m_file, HourAgo());
    const auto first = ReadProfileCached(m_file);
    EXPECT_EQ(ReadProfileCached(m_file), first) << "the parse is shared while nothing changes";
    EXPECT_EQ(Get("S", "k", ""), "1");
}

TEST_F(ProfileRead, ReadsSeeEveryChangeOnDisk) {
    // Edited in place just after a read, same size, the modification time kept: file systems
    // stamp times in coarse steps, so this is what an edit in the same step looks like.
    WriteWhole(m_file, "[S]\nk=1\n");
    struct stat st {};
    // The time is taken before the first read so that it can be put back after the edit.
    ASSERT_EQ(::stat(m_file.c_str(), &st), 0);
    EXPECT_EQ(Get("S", "k", ""), "1");
    WriteWhole(m_file, "[S]\nk=2\n");
    // Size, inode and modification time now equal those of the first version. What still differs
    // is the content and the inode's change time, which utimensat cannot set back.
    SetTimes(m_file, st.st_mtim);
    EXPECT_EQ(Get("S", "k", ""), "2");

    // Edited in place long after the last change, another size.
    const timespec old = HourAgo();
    SetTimes(m_file, old);
    EXPECT_EQ(Get("S", "k", ""), "2");
    WriteWhole(m_file, "[S]\nk=22\n");
    EXPECT_EQ(Get("S", "k", ""), "22");

    // Replaced by another file of the same size and time: another inode.
    SetTimes(m_file, old);
    EXPECT_EQ(Get("S", "k", ""), "22");
    const std::string other = m_dir.File("other.ini");
    WriteWhole(other, "[S]\nk=44\n");
    SetTimes(other, old);
    // Both files are 9 bytes long and carry the same modification time, so a check of size and
    // time alone would still return 22.
    ASSERT_EQ(std::rename(other.c_str(), m_file.c_str()), 0);
    EXPECT_EQ(Get("S", "k", ""), "44");

    // Written through the functions, and removed.
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "55", m_file.c_str()));
    EXPECT_EQ(Get("S", "k", ""), "55");
    std::filesystem::remove(m_file);
    EXPECT_EQ(Get("S", "k", "gone"), "gone");
}

} // namespace
