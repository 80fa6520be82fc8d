#pragma once
// Private-profile (INI) functions with the semantics of the Windows ones Quaver's settings were
// designed around: case-insensitive section and key names, values trimmed of blanks and cut to
// the caller's buffer, the file created by the first write, a null key deleting a section and a
// null value deleting a key. Every read sees the file as it is on disk now (a parse is reused
// only while the file is unchanged, see profile_cache.h); every write replaces it atomically (see
// CProfileFile) under a lock shared by all writers of the file, in this process or another (see
// profile_lock.h), so that concurrent writes of different keys all survive.
//
// The helpers taking a CProfileFile apply the same reading rules to a file read once, for
// callers that read or write many keys in one go.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/profile_file.h"

/// Copies the value of key in section into buf, cut to size - 1 characters and terminated, or
/// def (null: empty) when the file, the section or the key is missing or unreadable. Blanks
/// around the value and the default are removed. Returns the number of characters copied; 0
/// with nothing written for a null buf or a size of 0.
size_t GetPrivateProfileString(const char *section, const char *key, const char *def, char *buf,
                               size_t size, const char *file);

/// The leading decimal integer of the value (0 when it has none), or def when the file, the
/// section or the key is missing or the value is empty. Values beyond int are clamped.
int GetPrivateProfileInt(const char *section, const char *key, int def, const char *file);

/// Creates or replaces key in section; a null key deletes the section, a null value the key.
/// The file is created when missing. False with errno when the file could not be read or
/// replaced (it is then unchanged) or a name or value cannot be stored on one line (EINVAL).
bool WritePrivateProfileString(const char *section, const char *key, const char *value,
                               const char *file);

/// Edits file in one replacement under the writers' lock: reads it, lets edit change it and
/// writes it back when something changed. False with errno when the lock, the read, edit (which
/// sets errno) or the write failed; the file is then unchanged.
bool UpdatePrivateProfile(const char *file, const std::function<bool(CProfileFile &)> &edit);

/// The whole file as the read functions see it, for reading many keys; never null.
std::shared_ptr<const CProfileFile> ReadPrivateProfile(const char *file);

/// GetPrivateProfileString on a file already read: at most size - 1 characters.
std::string ProfileString(const CProfileFile &profile, const char *section, const char *key,
                          const char *def, size_t size);
/// GetPrivateProfileInt on a file already read.
int ProfileInt(const CProfileFile &profile, const char *section, const char *key, int def);
/// The leading decimal integer of text after optional blanks and sign, as atoi reads it but
/// clamped to int instead of overflowing; 0 when there is none.
int ProfileAtoi(const std::string &text);
