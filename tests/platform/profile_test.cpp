// Reading: defaults, case, blanks, cutting to the buffer, integers.

#include "platform/profile.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

class ProfileRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        m_file = m_dir.File("quaver.ini");
    }
    std::string Get(const char *section, const char *key, const char *def, size_t size = 64)
    {
        char buf[256];
        std::memset(buf, '#', sizeof buf);
        const size_t n = GetPrivateProfileString(section, key, def, buf, size, m_file.c_str());
        EXPECT_EQ(n, std::strlen(buf));
        return buf;
    }

    TempDir m_dir;
    std::string m_file;
};

TEST_F(ProfileRead, MissingFileSectionOrKeyGivesTheTrimmedDefault)
{
    EXPECT_EQ(Get("-CONFIG-", "SERVER", "  fallback\t "), "fallback");
    EXPECT_EQ(Get("-CONFIG-", "SERVER", "   "), "");
    EXPECT_EQ(Get("-CONFIG-", "SERVER", nullptr), "");
    EXPECT_EQ(GetPrivateProfileInt("-CONFIG-", "PORT", 39136, m_file.c_str()), 39136);

    WriteWhole(m_file, "[A]\nk=1\n");
    EXPECT_EQ(Get("B", "k", "d"), "d");
    EXPECT_EQ(Get("A", "j", "d"), "d");
    EXPECT_EQ(GetPrivateProfileInt("A", "j", -7, m_file.c_str()), -7);
}

TEST_F(ProfileRead, NamesMatchWithoutCaseAndValuesLoseTheirBlanks)
{
    WriteWhole(m_file, "; comment=not a key\n"
                       "[ -Config- ]\n"
                       "  Server =  halo.example.org  \n"
                       "LCODE=  \n"
                       "eq=a=b\n"
                       "server=second occurrence is ignored\n"
                       "[GAIN]\r\n"
                       "gain0=x2\r\n");
    EXPECT_EQ(Get("-CONFIG-", "SERVER", ""), "halo.example.org");
    EXPECT_EQ(Get("-config-", "server", ""), "halo.example.org");
    EXPECT_EQ(Get("-CONFIG-", "LCODE", "  "), "");
    EXPECT_EQ(Get("-CONFIG-", "eq", ""), "a=b");
    EXPECT_EQ(Get("gain", "GAIN0", ""), "x2");
    EXPECT_EQ(Get("-CONFIG-", "; comment", "none"), "none");
}

TEST_F(ProfileRead, ValuesAndDefaultsAreCutToTheBuffer)
{
    WriteWhole(m_file, "[S]\nname=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n");
    EXPECT_EQ(Get("S", "name", "", 16), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(Get("S", "name", "", 1), "");
    EXPECT_EQ(Get("S", "missing", "0123456789", 5), "0123");
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetPrivateProfileString("S", "name", "", buf, 0, m_file.c_str()), 0u);
    EXPECT_EQ(buf[0], 'x');
}

TEST_F(ProfileRead, IntegersAreTheLeadingDecimalNumber)
{
    WriteWhole(m_file, "[S]\na=12abc\nb=abc\nc=\nd= -42 \ne=99999999999\nf=-99999999999\ng=+7\n");
    const struct {
        const char *key;
        int expected;
    } cases[] = {{"a", 12}, {"b", 0}, {"c", 5}, {"d", -42}, {"e", INT_MAX}, {"f", INT_MIN},
                 {"g", 7}};
    for (const auto &c : cases)
        EXPECT_EQ(GetPrivateProfileInt("S", c.key, 5, m_file.c_str()), c.expected) << c.key;
}

TEST_F(ProfileRead, AnUnreadableFileReadsAsMissing)
{
    std::filesystem::create_directory(m_file);
    EXPECT_EQ(Get("S", "k", "def"), "def");
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 3, m_file.c_str()), 3);
}

} // namespace
