/*
 * Keeps the server name, port, time format and output byte order in process-wide variables and
 * moves settings between memory and a profile file named by the caller. The server, option and
 * time functions share one section, while the gains are read from a section of their own. Times
 * and gains are handed to and from the caller instead of being kept here. The save functions write
 * the variables as they stand, so a changed value must be assigned before saving.
 */
#include "select/settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/profile.h"

std::string g_serverName = "localhost";
int g_serverPort = kDefaultServerPort;
TimeFormat g_timeFormat = TimeFormat::MonthDayYear;
int g_outputByteOrder = 0;

namespace {

// A time from the file that is not a finite number would poison every conversion after it.
double ReadTime(const char *key, const char *file)
{
    char text[31];
    GetPrivateProfileString(kConfigSection, key, "0.", text, sizeof text, file);
    const double t = std::atof(text);
    return std::isfinite(t) ? t : 0.0;
}

// The fraction is lost: 12.9 is stored as "12", so a time read back can be up to a second earlier.
void WriteTime(const char *key, double t, const char *file)
{
    // Cut toward zero as a long would be, without overflowing one.
    const double whole = std::trunc(std::fmin(t, 9.2e18));
    char text[32];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(whole));
    WritePrivateProfileString(kConfigSection, key, text, file);
}

void WriteInt(const char *key, int value, const char *file)
{
    const std::string text = std::to_string(value);
    WritePrivateProfileString(kConfigSection, key, text.c_str(), file);
}

} // namespace

void LoadConfigSettings(const char *file)
{
    char text[4096];
    // An empty result keeps the name already set, so the built-in default survives a file without
    // this key.
    if (GetPrivateProfileString(kConfigSection, "SERVER", "", text, sizeof text, file) > 0)
        g_serverName = text;
    if (GetPrivateProfileString(kConfigSection, "PORT", "39136", text, sizeof text, file) > 0)
        g_serverPort = ProfileAtoi(text);
    g_timeFormat = TimeFormatFromInt(GetPrivateProfileInt(kConfigSection, "TIMEFORMAT", 0, file));
}

// A negative time means not set yet. Each end is tested on its own, so a value the caller already
// has is never replaced.
void LoadTimeSettings(double *begin, double *end, const char *file)
{
    if (*end < 0)
        *end = ReadTime("TIMEEND", file);
    if (*begin < 0)
        *begin = ReadTime("TIMEBEG", file);
}

void SaveTimeSettings(double begin, double end, const char *file)
{
    // Both ends are checked before either is written, so a bad one cannot leave half an interval
    // in the file.
    if (!(begin >= 0) || !(end >= 0) || !std::isfinite(begin) || !std::isfinite(end))
        return;
    WriteTime("TIMEEND", end, file);
    WriteTime("TIMEBEG", begin, file);
}

void SaveServerSetting(const char *file)
{
    WritePrivateProfileString(kConfigSection, "SERVER", g_serverName.c_str(), file);
}

void SaveOptionSettings(const char *file)
{
    WriteInt("PORT", g_serverPort, file);
    WriteInt("OUTPUTBYTEORDER", g_outputByteOrder, file);
    WriteInt("TIMEFORMAT", static_cast<int>(g_timeFormat), file);
}

std::vector<std::string> LoadGainSettings(const char *file)
{
    CProfileFile profile;
    profile.Read(file);
    std::vector<std::string> gains;
    for (int i = 0; i < 20; ++i) {
        const std::string key = "gain" + std::to_string(i);
        std::string value = ProfileString(profile, "GAIN", key.c_str(), "", 64);
        // Reading stops at the first gap, which keeps each index equal to its key number: with
        // gain0, gain1 and gain3 present, two values are returned.
        if (value.empty())
            break;
        gains.push_back(std::move(value));
    }
    return gains;
}
