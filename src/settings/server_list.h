#pragma once
// The recently used data servers, newest first: 30 slots (empty ones allowed) kept in one
// section of the settings file as server1 .. server30.

#include <array>
#include <string>

#include "settings/settings.h"

inline constexpr const char *kServerListSection = "KEO SERVERS";
inline constexpr const char *kServerListKey = "server";

class CServerList {
public:
    static constexpr int kSlots = 30;

    explicit CServerList(std::string section = kServerListSection,
                         std::string keyPrefix = kServerListKey, std::string file = kSettingsFile);
    CServerList(const CServerList &) = delete;
    CServerList &operator=(const CServerList &) = delete;

    /// Puts name into slot 0 and moves the others down, dropping slot 29. False, with nothing
    /// changed, when name already is in one of slots 0 .. 28 (exact, case-sensitive).
    virtual bool AddHead(const std::string &name);
    /// Empties slot i and moves the slots after it up; an index outside 0 .. 29 is ignored.
    virtual void RemoveAt(int i);
    /// Slot i := the key numbered i + 1, empty when missing.
    virtual void Load();
    /// Replaces the section by the non-empty slots, each under its own number. False when the
    /// file could not be written (it is then unchanged).
    virtual bool Save() const;
    virtual ~CServerList() = default;

    /// The text of slot i; empty for an index outside 0 .. 29.
    const std::string &Slot(int i) const;

private:
    std::string KeyOf(int i) const { return m_keyPrefix + std::to_string(i + 1); }

    std::string m_section;
    std::string m_keyPrefix;
    std::string m_file;
    std::array<std::string, kSlots> m_slots;
};
