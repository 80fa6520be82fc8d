// The -CONFIG- settings, the gain entries, the server list and the column widths in the file.

#include "settings/column_widths.h"
#include "settings/server_list.h"
#include "settings/settings.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "temp_dir.h"

namespace {

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.Path().empty());
        m_file = m_dir.File("quaver.ini");
        g_serverName = "localhost";
        g_serverPort = kDefaultServerPort;
        g_timeFormat = TimeFormat::MonthDayYear;
        g_outputByteOrder = 0;
    }
    void TearDown() override { SetUp(); }
    const char *File() const { return m_file.c_str(); }

    TempDir m_dir;
    std::string m_file;
};

TEST_F(SettingsFile, MissingKeysKeepTheStartValues) {
    LoadConfigSettings(File());
    EXPECT_EQ(g_serverName, "localhost");
    EXPECT_EQ(g_serverPort, 39136);
    EXPECT_EQ(g_timeFormat, TimeFormat::MonthDayYear);
    double begin = -1, end = -1;
    LoadTimeSettings(&begin, &end, File());
    EXPECT_EQ(begin, 0.0);
    EXPECT_EQ(end, 0.0);
    EXPECT_TRUE(LoadGainSettings(File()).empty());
    EXPECT_FALSE(std::filesystem::exists(m_file)) << "reading creates no file";
}

TEST_F(SettingsFile, ConfigValuesReachTheProcessWideValues) {
    WriteWhole(m_file, "[-config-]\nserver = halo.example.org\nport=16022\ntimeformat=2\n");
    LoadConfigSettings(File());
    EXPECT_EQ(g_serverName, "halo.example.org");
    EXPECT_EQ(g_serverPort, 16022);
    EXPECT_EQ(g_timeFormat, TimeFormat::TimeDayMonthYear);

    WriteWhole(m_file, "[-CONFIG-]\nSERVER=\nPORT=\nTIMEFORMAT=1\n");
    LoadConfigSettings(File());
    EXPECT_EQ(g_serverName, "halo.example.org") << "an empty SERVER keeps the name";
    EXPECT_EQ(g_serverPort, 16022) << "an empty PORT keeps the port";
    EXPECT_EQ(g_timeFormat, TimeFormat::YearDayOfYear);

    WriteWhole(m_file, "[-CONFIG-]\nPORT=none\n");
    LoadConfigSettings(File());
    EXPECT_EQ(g_serverPort, 0);
}

// A port the file can't mean must not reach some other port (104672 cut to 16 bits is 39136):
// it reads as 0, which the next connection refuses.
TEST_F(SettingsFile, APortOutsideTheTcpRangeReadsAsNoPort) {
    const struct {
        const char *stored;
        int port;
    } cases[] = {
        {"104672", 0},        {"70000", 0}, {"65536", 0},     {"0", 0},         {"-1", 0},
        {"99999999999", 0},   {"1", 1},     {"65535", 65535}, {"39136", 39136}, {"16022xyz", 16022},
        {"\"16022\"", 16022}, {"x16022", 0}};
    for (const auto &c : cases) {
        WriteWhole(m_file, std::string("[-CONFIG-]\nPORT=") + c.stored + "\n");
        g_serverPort = 12345;
        LoadConfigSettings(File());
        EXPECT_EQ(g_serverPort, c.port) << c.stored;
    }
}

TEST_F(SettingsFile, AnUnknownTimeFormatReadsAsTheFirstAndStaysInTheFile) {
    const std::string text = "[-CONFIG-]\nTIMEFORMAT=7\n";
    WriteWhole(m_file, text);
    g_timeFormat = TimeFormat::YearDayOfYear;
    LoadConfigSettings(File());
    EXPECT_EQ(g_timeFormat, TimeFormat::MonthDayYear);
    EXPECT_EQ(ReadWhole(m_file), text);

    g_serverPort = 4000;
    g_outputByteOrder = 1;
    g_timeFormat = TimeFormat::TimeDayMonthYear;
    SaveOptionSettings(File());
    EXPECT_EQ(ReadWhole(m_file), "[-CONFIG-]\nTIMEFORMAT=2\nPORT=4000\nOUTPUTBYTEORDER=1\n");
}

TEST_F(SettingsFile, TimesReadWithTheirFractionAndSaveAsWholeSeconds) {
    WriteWhole(m_file, "[-CONFIG-]\nTIMEBEG=12.7\nTIMEEND=nan\n");
    double begin = -1, end = 500;
    LoadTimeSettings(&begin, &end, File());
    EXPECT_EQ(begin, 12.7);
    EXPECT_EQ(end, 500) << "a time the caller gave is not replaced";
    end = -1;
    LoadTimeSettings(&begin, &end, File());
    EXPECT_EQ(end, 0.0) << "a time that is not a number reads as 0";

    SaveTimeSettings(12.7, 1189000000.9, File());
    EXPECT_EQ(ReadWhole(m_file), "[-CONFIG-]\nTIMEBEG=12\nTIMEEND=1189000000\n");
    SaveTimeSettings(-1, 5, File());
    SaveTimeSettings(5, -1, File());
    EXPECT_EQ(ReadWhole(m_file), "[-CONFIG-]\nTIMEBEG=12\nTIMEEND=1189000000\n");

    g_serverName = "new.example.org";
    SaveServerSetting(File());
    char text[64];
    GetPrivateProfileString("-CONFIG-", "SERVER", "", text, sizeof text, File());
    EXPECT_STREQ(text, "new.example.org");
}

// A stored time the time fields cannot show (outside the years 0000..9999) reads as unset, as one
// that is not a number does; every time they can show, before 1970 included, is kept.
TEST_F(SettingsFile, StoredTimesOutsideTheFieldsYearsReadAsUnset) {
    const struct {
        const char *stored;
        double read;
    } cases[] = {
        {"1189000000", 1189000000.0},
        {"1e12", 0.0},
        {"-1e12", 0.0},
        {"1e15", 0.0},
        {"253402300799", 253402300799.0}, // 9999-12-31 23:59:59
        {"253402300800", 0.0},            // 10000-01-01 00:00:00
        {"-62167219200", -62167219200.0}, // 0000-01-01 00:00:00
        {"-62167219201", 0.0},            // the last second of year -1
        {"-1e10", -1e10},                 // 1653: shown, so kept
        {"inf", 0.0},
        {"-inf", 0.0},
        {"nan", 0.0},
    };
    for (const auto &c : cases) {
        WriteWhole(m_file,
                   std::string("[-CONFIG-]\nTIMEBEG=") + c.stored + "\nTIMEEND=" + c.stored + "\n");
        double begin = -1, end = -1;
        LoadTimeSettings(&begin, &end, File());
        EXPECT_EQ(begin, c.read) << c.stored;
        EXPECT_EQ(end, c.read) << c.stored;
    }
}

TEST_F(SettingsFile, SavesThatCannotWriteSayWhyAndTheUserIsToldOncePerStreak) {
    // The folder of the file is a regular file: permissions do not matter, not even to root.
    WriteWhole(m_dir.File("folder"), "");
    const std::string bad = m_dir.File("folder/quaver.ini");
    const char *file = bad.c_str();
    errno = 0;
    EXPECT_FALSE(SaveOptionSettings(file));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(SaveServerSetting(file));
    EXPECT_FALSE(SaveTimeSettings(1, 2, file));
    EXPECT_TRUE(SaveTimeSettings(-1, 2, file)) << "nothing to save";

    CSettingsSaves saves;
    saves.Add(true);
    errno = ENOTDIR;
    saves.Add(false);
    errno = EACCES;
    saves.Add(false);
    EXPECT_FALSE(saves.Ok());
    EXPECT_EQ(saves.Error(), ENOTDIR) << "the first failure is the reason";

    NoteSettingsSave(true, 0, file);
    const std::string told = NoteSettingsSave(false, ENOTDIR, file);
    EXPECT_NE(told.find("could not be saved"), std::string::npos) << told;
    EXPECT_NE(told.find(bad), std::string::npos) << told;
    EXPECT_NE(told.find(std::strerror(ENOTDIR)), std::string::npos) << told;
    EXPECT_EQ(NoteSettingsSave(false, ENOTDIR, file), "") << "once per streak";
    EXPECT_EQ(NoteSettingsSave(true, 0, file), "");
    EXPECT_NE(NoteSettingsSave(false, EACCES, file), "") << "a new streak is told again";
    NoteSettingsSave(true, 0, file);
}

TEST_F(SettingsFile, GainEntriesStopAtTheFirstEmptyOne) {
    WriteWhole(m_file, "[GAIN]\ngain0=x2\ngain1= /10 \ngain2=x0.5\ngain4=x100\n");
    EXPECT_EQ(LoadGainSettings(File()), (std::vector<std::string>{"x2", "/10", "x0.5"}));
}

TEST_F(SettingsFile, ColumnWidthsKeepTheirDefaultsWhereAPieceIsMissingOrZero) {
    const struct {
        const char *stored;
        std::vector<int> widths;
    } cases[] = {
        {"100,,50", {100, 0, 50, 0, 0, 0}},
        {"60,60,60,60,195,195", {60, 60, 60, 60, 195, 195}},
        {"60,60,60,60,195,195,77", {60, 60, 60, 60, 195, 195}},
        {"-5,abc,12px,70000", {0, 0, 12, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        WritePrivateProfileString(kColumnsSection, kColumnsKey, c.stored, File());
        EXPECT_EQ(LoadColumnWidths(6, kColumnsSection, kColumnsKey, File()), c.widths) << c.stored;
    }
    SaveColumnWidths({60, 61, 62, 63, 195, 196}, kColumnsSection, kColumnsKey, File());
    EXPECT_EQ(ReadWhole(m_file), "[Columns Width]\nWidth=60,61,62,63,195,196\n");
}

TEST_F(SettingsFile, ServerListAddsNewNamesAtTheHead) {
    CServerList list(kServerListSection, kServerListKey, m_file);
    for (int i = CServerList::kSlots; i-- > 0;)
        ASSERT_TRUE(list.AddHead("host" + std::to_string(i)));
    ASSERT_EQ(list.Slot(0), "host0");
    ASSERT_EQ(list.Slot(29), "host29");

    EXPECT_FALSE(list.AddHead("host3")) << "already in slot 3";
    EXPECT_FALSE(list.AddHead("host0"));
    EXPECT_EQ(list.Slot(0), "host0");
    EXPECT_EQ(list.Slot(3), "host3");

    EXPECT_TRUE(list.AddHead("HOST3")) << "names compare with case";
    EXPECT_EQ(list.Slot(0), "HOST3");
    EXPECT_EQ(list.Slot(29), "host28") << "slot 29 was dropped";

    EXPECT_TRUE(list.AddHead("host28")) << "a name only in slot 29 is added again";
    EXPECT_EQ(list.Slot(0), "host28");
    for (int i = 1; i < CServerList::kSlots; ++i)
        EXPECT_NE(list.Slot(i), "host28") << i;
}

TEST_F(SettingsFile, ServerListSavesEveryNonEmptySlotUnderItsNumber) {
    WriteWhole(m_file, "[KEO SERVERS]\nserver1=old\nserver7=stale\n[GAIN]\ngain0=x2\n");
    CServerList list(kServerListSection, kServerListKey, m_file);
    list.Load();
    EXPECT_EQ(list.Slot(0), "old");
    EXPECT_EQ(list.Slot(6), "stale");
    EXPECT_TRUE(list.AddHead("new"));
    list.RemoveAt(7); // "stale", now in slot 7
    EXPECT_EQ(list.Slot(7), "");
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(ReadWhole(m_file), "[GAIN]\ngain0=x2\n[KEO SERVERS]\nserver1=new\nserver2=old\n");

    CServerList again(kServerListSection, kServerListKey, m_file);
    again.Load();
    EXPECT_EQ(again.Slot(0), "new");
    EXPECT_EQ(again.Slot(1), "old");
    EXPECT_EQ(again.Slot(2), "");
}

} // namespace
