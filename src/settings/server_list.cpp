/*
 * Holds the list in memory as a fixed array ordered by position. AddHead and RemoveAt shift slots
 * there; only Load and Save touch the file, so edits last once Save succeeds.
 */
#include "settings/server_list.h"

#include <algorithm>

#include "platform/profile.h"

CServerList::CServerList(std::string section, std::string keyPrefix, std::string file)
    : m_section(std::move(section)), m_keyPrefix(std::move(keyPrefix)), m_file(std::move(file)) {}

bool CServerList::AddHead(const std::string &name) {
    // The last slot is not searched: a name found only there is dropped by the shift and returns
    // at the head.
    if (std::find(m_slots.begin(), m_slots.end() - 1, name) != m_slots.end() - 1)
        return false;
    std::move_backward(m_slots.begin(), m_slots.end() - 1, m_slots.end());
    m_slots[0] = name;
    return true;
}

void CServerList::RemoveAt(int i) {
    if (i < 0 || i >= kSlots)
        return;
    // For i = 29 this moves nothing, and only the clear acts.
    std::move(m_slots.begin() + i + 1, m_slots.end(), m_slots.begin() + i);
    m_slots[kSlots - 1].clear();
}

void CServerList::Load() {
    const auto profile = ReadPrivateProfile(m_file.c_str());
    for (int i = 0; i < kSlots; ++i)
        m_slots[static_cast<size_t>(i)] =
            ProfileString(*profile, m_section.c_str(), KeyOf(i).c_str(), "", 4096);
}

bool CServerList::Save() const {
    // One replacement of the file: the old section never disappears without the new one.
    return UpdatePrivateProfile(m_file.c_str(), [this](CProfileFile &profile) {
        // Otherwise a slot emptied since the last save would keep its old key.
        profile.DeleteSection(m_section);
        for (int i = 0; i < kSlots; ++i) {
            const std::string &slot = m_slots[static_cast<size_t>(i)];
            if (!slot.empty())
                profile.Set(m_section, KeyOf(i), slot); // a name that can't be stored is left out
        }
        return true;
    });
}

const std::string &CServerList::Slot(int i) const {
    // Static, so the returned reference outlives the call.
    static const std::string empty;
    return i >= 0 && i < kSlots ? m_slots[static_cast<size_t>(i)] : empty;
}
