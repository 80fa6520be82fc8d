#include "settings/settings.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/profile.h"
#include "util/logio.h"

std::string g_serverName = "localhost";
int g_serverPort = kDefaultServerPort;
TimeFormat g_timeFormat = TimeFormat::MonthDayYear;
int g_outputByteOrder = 0;

namespace {

// A time from the file that is not a number would poison every conversion after it, and one the
// time fields cannot show would put a text in them that their own check refuses, so that no
// button could leave the dialog: both read as unset.
double ReadTime(const char *key, const char *file) {
    char text[31];
    GetPrivateProfileString(kConfigSection, key, "0.", text, sizeof text, file);
    const double t = std::atof(text);
    return TimeFitsField(t) ? t : 0.0;
}

std::string TimeText(double t) {
    // Cut toward zero as a long would be, without overflowing one.
    const double whole = std::trunc(std::fmin(t, 9.2e18));
    char text[32];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(whole));
    return text;
}

bool HasLeadingInteger(const std::string &text) {
    size_t i = text.find_first_not_of(" \t");
    if (i != std::string::npos && (text[i] == '+' || text[i] == '-'))
        ++i;
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

bool g_saveFailing = false;

} // namespace

void LoadConfigSettings(const char *file) {
    char text[4096];
    if (GetPrivateProfileString(kConfigSection, "SERVER", "", text, sizeof text, file) > 0)
        g_serverName = text;
    if (GetPrivateProfileString(kConfigSection, "PORT", UTIL_DEFAULT_PORT_TEXT, text, sizeof text,
                                file) > 0) {
        g_serverPort = PortFromSetting(text);
        if (g_serverPort == 0)
            logioMsg(nullptr, 4, "LoadConfig: PORT=%s is not a port (1..65535)", text);
    }
    g_timeFormat = TimeFormatFromInt(GetPrivateProfileInt(kConfigSection, "TIMEFORMAT", 0, file));
}

void LoadTimeSettings(double *begin, double *end, const char *file) {
    if (*end < 0)
        *end = ReadTime("TIMEEND", file);
    if (*begin < 0)
        *begin = ReadTime("TIMEBEG", file);
}

int PortFromSetting(const std::string &text) {
    // Neither a number nor one out of range may lead to some other server's port: both read as
    // 0, which every connection refuses, so the user is told instead of served by a stranger.
    if (!HasLeadingInteger(text))
        return 0;
    const int port = ProfileAtoi(text);
    return port >= 1 && port <= 65535 ? port : 0;
}

bool SaveTimeSettings(double begin, double end, const char *file) {
    if (!(begin >= 0) || !(end >= 0) || !std::isfinite(begin) || !std::isfinite(end))
        return true;
    return UpdatePrivateProfile(file, [&](CProfileFile &profile) {
        return profile.Set(kConfigSection, "TIMEEND", TimeText(end)) &&
               profile.Set(kConfigSection, "TIMEBEG", TimeText(begin));
    });
}

LiveSettings LoadLiveSettings(const char *file) {
    const auto profile = ReadPrivateProfile(file);
    LiveSettings settings;
    settings.live = ProfileString(*profile, kConfigSection, "Live", "", 64) == "1";
    // Longer values are cut, which no valid one is.
    const std::string span = ProfileString(*profile, kConfigSection, "LiveSpan", "", 64);
    int seconds = 0;
    const auto [end, ec] = std::from_chars(span.data(), span.data() + span.size(), seconds);
    if (ec == std::errc() && end == span.data() + span.size() && LiveSpanInRange(seconds))
        settings.spanSeconds = seconds;
    return settings;
}

bool SaveLiveSettings(const LiveSettings &settings, const char *file) {
    return UpdatePrivateProfile(file, [&](CProfileFile &profile) {
        return profile.Set(kConfigSection, "Live", settings.live ? "1" : "0") &&
               profile.Set(kConfigSection, "LiveSpan", std::to_string(settings.spanSeconds));
    });
}

bool SaveServerSetting(const char *file) {
    return WritePrivateProfileString(kConfigSection, "SERVER", g_serverName.c_str(), file);
}

bool SaveOptionSettings(const char *file) {
    return UpdatePrivateProfile(file, [](CProfileFile &profile) {
        return profile.Set(kConfigSection, "PORT", std::to_string(g_serverPort)) &&
               profile.Set(kConfigSection, "OUTPUTBYTEORDER", std::to_string(g_outputByteOrder)) &&
               profile.Set(kConfigSection, "TIMEFORMAT",
                           std::to_string(static_cast<int>(g_timeFormat)));
    });
}

void CSettingsSaves::Add(bool ok) {
    if (ok || !m_ok)
        return;
    m_ok = false;
    m_error = errno;
}

std::string NoteSettingsSave(bool ok, int error, const char *file) {
    const bool first = !ok && !g_saveFailing;
    g_saveFailing = !ok;
    if (!first)
        return {};
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(file, ec);
    return "The settings could not be saved to " + (ec ? std::string(file) : path.string()) + ": " +
           std::strerror(error);
}

std::vector<std::string> LoadGainSettings(const char *file) {
    const auto profile = ReadPrivateProfile(file);
    std::vector<std::string> gains;
    for (int i = 0; i < 20; ++i) {
        const std::string key = "gain" + std::to_string(i);
        std::string value = ProfileString(*profile, "GAIN", key.c_str(), "", 64);
        if (value.empty())
            break;
        gains.push_back(std::move(value));
    }
    return gains;
}
