#include "platform/profile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

namespace {

std::string TrimBlanks(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

} // namespace

std::string ProfileString(const CProfileFile &profile, const char *section, const char *key,
                          const char *def, size_t size)
{
    if (size == 0)
        return {};
    std::string value;
    if (section == nullptr || key == nullptr || !profile.Lookup(section, key, &value))
        value = TrimBlanks(def == nullptr ? "" : def);
    if (value.size() > size - 1)
        value.resize(size - 1);
    return value;
}

int ProfileAtoi(const std::string &text)
{
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    long long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        return INT_MAX;
    return static_cast<int>(n);
}

int ProfileInt(const CProfileFile &profile, const char *section, const char *key, int def)
{
    std::string value;
    if (section == nullptr || key == nullptr || !profile.Lookup(section, key, &value) ||
        value.empty())
        return def;
    return ProfileAtoi(value);
}

size_t GetPrivateProfileString(const char *section, const char *key, const char *def, char *buf,
                               size_t size, const char *file)
{
    if (buf == nullptr || size == 0)
        return 0;
    CProfileFile profile;
    if (file != nullptr)
        profile.Read(file); // an unreadable file reads as an empty one: the defaults apply
    const std::string value = ProfileString(profile, section, key, def, size);
    std::memcpy(buf, value.c_str(), value.size() + 1);
    return value.size();
}

int GetPrivateProfileInt(const char *section, const char *key, int def, const char *file)
{
    CProfileFile profile;
    if (file != nullptr)
        profile.Read(file);
    return ProfileInt(profile, section, key, def);
}

bool WritePrivateProfileString(const char *section, const char *key, const char *value,
                               const char *file)
{
    if (section == nullptr || file == nullptr || *file == '\0') {
        errno = EINVAL;
        return false;
    }
    CProfileFile profile;
    if (!profile.Read(file))
        return false;
    bool ok = true;
    if (key == nullptr)
        ok = profile.DeleteSection(section);
    else if (value == nullptr)
        ok = profile.DeleteKey(section, key);
    else
        ok = profile.Set(section, key, value);
    if (!ok)
        return false;
    return !profile.Modified() || profile.Commit(file);
}
