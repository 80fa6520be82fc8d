/*
 * Keeps channels grouped by station, in the order they arrive. SetFromChoices empties the set and
 * feeds each choice to AddChannel, which finds or creates the station and skips repeats. Stations
 * and channels are found by linear scans.
 */
#include "display/channel_set.h"

#include <algorithm>

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

// Sizes are compared first because std::equal reads as many characters from b as a has.
bool SameCodeIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

CStationEntry *CChannelSet::FindStation(const std::string &station) const {
    for (const auto &entry : m_stations)
        if (entry->m_station == station)
            return entry.get();
    return nullptr;
}

bool CChannelSet::Contains(const std::string &station, const std::string &channel,
                           const std::string &location) const {
    const CStationEntry *entry = FindStation(station);
    if (!entry)
        return false;
    // Exact, unlike AddChannel: once "BHZ" is stored, "bhz" at the same location is neither added
    // nor found here.
    for (const auto &item : entry->m_channels)
        if (item->m_channel == channel && item->m_location == location)
            return true;
    return false;
}

void CChannelSet::AddChannel(const std::string &station, const std::string &channel,
                             const std::string &location, double sampleRate, int32_t checked) {
    CStationEntry *entry = FindStation(station);
    if (entry) {
        // A repeat leaves the first item's sample rate and checked flag unchanged.
        for (const auto &item : entry->m_channels)
            if (SameCodeIgnoringCase(item->m_channel, channel) &&
                SameCodeIgnoringCase(item->m_location, location))
                return;
    } else {
        m_stations.push_back(std::make_unique<CStationEntry>(station));
        // Stays valid when m_stations grows, since the vector holds pointers to the entries.
        entry = m_stations.back().get();
    }
    entry->m_channels.push_back(
        std::make_unique<CChannelItem>(channel, location, sampleRate, checked));
}

void CChannelSet::SetFromChoices(const std::vector<ChannelChoice> &channels) {
    Clear();
    for (const ChannelChoice &choice : channels)
        AddChannel(choice.station, choice.channel, choice.location, choice.samplesPerSecond,
                   choice.ticked ? 1 : 0);
}
