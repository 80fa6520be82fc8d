/*
 * Reads settings through a shared cached parse and writes them through a locked read, edit and
 * commit. The GetPrivateProfile functions fetch the file and leave the rules for defaults,
 * trimming and number parsing to ProfileString and ProfileInt. Writes go through
 * UpdatePrivateProfile, which reads the file itself instead of using the cached copy.
 */
#include "platform/profile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "platform/profile_cache.h"
#include "platform/profile_lock.h"

namespace {

std::string TrimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

} // namespace

std::string ProfileString(const CProfileFile &profile, const char *section, const char *key,
                          const char *def, size_t size) {
    // Must come before size - 1 is computed, which would wrap for 0. The size counts the
    // terminator, so a size of 5 keeps at most four characters.
    if (size == 0)
        return {};
    std::string value;
    if (section == nullptr || key == nullptr || !profile.Lookup(section, key, &value))
        value = TrimBlanks(def == nullptr ? "" : def);
    if (value.size() > size - 1)
        value.resize(size - 1);
    return value;
}

int ProfileAtoi(const std::string &text) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-')
        negative = text[i++] == '-';
    long long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        // Capping at INT_MAX + 1 after each digit keeps n far from overflowing however long the
        // number is. The extra one lets "-2147483648" come out exactly, while "3000000000" stops
        // at 2147483648 and is returned as INT_MAX.
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        return INT_MAX;
    return static_cast<int>(n);
}

int ProfileInt(const CProfileFile &profile, const char *section, const char *key, int def) {
    std::string value;
    if (section == nullptr || key == nullptr || !profile.Lookup(section, key, &value) ||
        value.empty())
        return def;
    // Text without a leading number gives 0, not def: "abc" yields 0.
    return ProfileAtoi(value);
}

std::shared_ptr<const CProfileFile> ReadPrivateProfile(const char *file) {
    if (file == nullptr || *file == '\0')
        return std::make_shared<const CProfileFile>();
    // An unreadable file reads as an empty one: the defaults apply.
    return ReadProfileCached(file);
}

size_t GetPrivateProfileString(const char *section, const char *key, const char *def, char *buf,
                               size_t size, const char *file) {
    if (buf == nullptr || size == 0)
        return 0;
    const std::string value = ProfileString(*ReadPrivateProfile(file), section, key, def, size);
    // ProfileString has cut the value to size - 1, so the terminator fits too. The value is a
    // separate string, so def may even point into buf.
    std::memcpy(buf, value.c_str(), value.size() + 1);
    return value.size();
}

int GetPrivateProfileInt(const char *section, const char *key, int def, const char *file) {
    return ProfileInt(*ReadPrivateProfile(file), section, key, def);
}

bool UpdatePrivateProfile(const char *file, const std::function<bool(CProfileFile &)> &edit) {
    if (file == nullptr || *file == '\0') {
        errno = EINVAL;
        return false;
    }
    // Taken before the read and held until the function returns, after Commit; otherwise another
    // writer's change made in between would be overwritten.
    CProfileLock lock;
    if (!lock.Acquire(file))
        return false;
    CProfileFile profile;
    if (!profile.Read(file) || !edit(profile))
        return false;
    // An edit that changed nothing succeeds without replacing the file.
    return !profile.Modified() || profile.Commit(file);
}

bool WritePrivateProfileString(const char *section, const char *key, const char *value,
                               const char *file) {
    if (section == nullptr) {
        errno = EINVAL;
        return false;
    }
    return UpdatePrivateProfile(file, [&](CProfileFile &profile) {
        // The key is tested before the value, so a null key deletes the section even when a value
        // is given.
        if (key == nullptr)
            return profile.DeleteSection(section);
        if (value == nullptr)
            return profile.DeleteKey(section, key);
        return profile.Set(section, key, value);
    });
}
