#include "select/catalog.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <cstdlib>

#include "platform/profile.h"


CCatalogChannel *CCatalogStation::AddChannel(const std::string &code, const std::string &location,
                                             double samplesPerSecond, double dataBegin,
                                             double dataEnd, bool selected)
{
    auto channel = std::make_unique<CCatalogChannel>();
    channel->m_samplesPerSecond = samplesPerSecond;
    channel->m_code = code;
    channel->m_location = location;
    channel->m_selected = selected ? 1 : 0;
    channel->m_dataBegin = dataBegin;
    channel->m_dataEnd = dataEnd;
    channel->m_index = m_channelCounter++;
    CCatalogChannel *added = channel.get();
    m_channels[added->Key()] = std::move(channel);
    return added;
}

CCatalogChannel *CCatalogStation::FindChannel(const std::string &key) const
{
    const auto it = m_channels.find(key);
    return it == m_channels.end() ? nullptr : it->second.get();
}

int CCatalogStation::CountSelectedChannels() const
{
    return static_cast<int>(std::count_if(m_channels.begin(), m_channels.end(),
                                          [](const auto &c) { return c.second->m_selected != 0; }));
}

std::vector<CCatalogChannel *> CCatalogStation::ChannelsInOrder() const
{
    std::vector<CCatalogChannel *> channels;
    channels.reserve(m_channels.size());
    for (const auto &c : m_channels)
        channels.push_back(c.second.get());
    std::sort(channels.begin(), channels.end(),
              [](const CCatalogChannel *a, const CCatalogChannel *b) {
                  return a->m_index < b->m_index;
              });
    return channels;
}

CStationCatalog::CStationCatalog(std::string file) : m_file(std::move(file))
{
    Load();
}

void CStationCatalog::Clear()
{
    m_stations.clear();
}

CCatalogStation *CStationCatalog::FindStation(const std::string &name) const
{
    const auto it = m_stations.find(name);
    return it == m_stations.end() ? nullptr : it->second.get();
}

int CStationCatalog::CountSelectedChannels() const
{
    int n = 0;
    for (const auto &s : m_stations)
        n += s.second->CountSelectedChannels();
    return n;
}

void CStationCatalog::AddChannel(const std::string &station, const std::string &code,
                                 const std::string &location, double samplesPerSecond)
{
    auto &slot = m_stations[station];
    if (!slot)
        slot = std::make_unique<CCatalogStation>(station);
    if (slot->FindChannel(code + "." + location) == nullptr)
        slot->AddChannel(code, location, samplesPerSecond, 0.0, 0.0, false);
}

namespace {

// The numbers n < limit of the keys spelled prefix + n (canonical decimal, any case), ascending.
// Walking the keys that exist, not every number below a count read from the file, keeps a
// damaged count from stalling the load.
std::vector<int> NumberedKeys(const CProfileFile &profile, const std::string &section,
                              const std::string &prefix, int limit)
{
    std::vector<int> numbers;
    for (const std::string &key : profile.Keys(section)) {
        if (key.size() <= prefix.size() || key.size() > prefix.size() + 10)
            continue;
        bool match = true;
        for (size_t i = 0; i < prefix.size() && match; ++i)
            match = std::toupper(static_cast<unsigned char>(key[i])) == prefix[i];
        const std::string digits = key.substr(prefix.size());
        match = match && digits.find_first_not_of("0123456789") == std::string::npos &&
                (digits.size() == 1 || digits[0] != '0');
        if (!match)
            continue;
        const long long n = std::strtoll(digits.c_str(), nullptr, 10);
        if (n < limit)
            numbers.push_back(static_cast<int>(n));
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::string Numbered(const char *prefix, int n, const char *suffix = "")
{
    return prefix + std::to_string(n) + suffix;
}

} // namespace

void CStationCatalog::Load()
{
    CProfileFile profile;
    profile.Read(m_file); // a missing or unreadable file is an empty catalogue
    const int count = ProfileInt(profile, kStationsSection, "N", 0);
    Clear();
    constexpr size_t kBuf = kCatalogCodeLen + 1;
    for (const int i : NumberedKeys(profile, kStationsSection, "STATION", count)) {
        const std::string name =
            ProfileString(profile, kStationsSection, Numbered("STATION", i).c_str(), "", kBuf);
        if (name.empty())
            continue;
        const int channels = ProfileInt(profile, name.c_str(), "N", 0);
        auto station = std::make_unique<CCatalogStation>(
            name, ProfileInt(profile, name.c_str(), "Selected", 0) != 0);
        for (const int j : NumberedKeys(profile, name, "CH", channels)) {
            const std::string code =
                ProfileString(profile, name.c_str(), Numbered("CH", j).c_str(), "", kBuf);
            if (code.empty())
                continue; // a slot without a code names no stream
            const std::string rate =
                ProfileString(profile, name.c_str(), Numbered("CH", j, ".SpS").c_str(), "", kBuf);
            std::string location = ProfileString(
                profile, name.c_str(), Numbered("CH", j, ".LCODE").c_str(), kBlankLocation, kBuf);
            if (location.empty())
                location = kBlankLocation;
            const bool selected =
                ProfileInt(profile, name.c_str(), Numbered("CH", j, ".Selected").c_str(), 0) != 0;
            station->AddChannel(code, location, std::atof(rate.c_str()), 0.0, 0.0, selected);
        }
        m_stations[name] = std::move(station);
    }
}

bool CStationCatalog::Save() const
{
    CProfileFile profile;
    if (!profile.Read(m_file))
        return false;
    // A station whose name cannot head a section of its own is not saved at all, so that the
    // table of contents never names a section that is missing.
    std::vector<const CCatalogStation *> stations;
    for (const auto &s : m_stations)
        if (CProfileFile::IsValidSectionName(s.first))
            stations.push_back(s.second.get());
    profile.Set(kStationsSection, "N", std::to_string(stations.size()));
    int k = 0;
    for (const CCatalogStation *station : stations) {
        const std::string &name = station->m_name;
        profile.Set(kStationsSection, Numbered("STATION", k++), name);
        const auto channels = station->ChannelsInOrder();
        profile.Set(name, "N", std::to_string(channels.size()));
        profile.Set(name, "Selected", station->m_selected ? "1" : "0");
        // Numbered by position, so that the keys stay CH0 .. CH(N-1) even when a replaced
        // channel left a gap in the indexes.
        int m = 0;
        for (const CCatalogChannel *channel : channels) {
            char rate[512];
            std::snprintf(rate, sizeof rate, "%.4f", channel->m_samplesPerSecond);
            profile.Set(name, Numbered("CH", m), channel->m_code);
            profile.Set(name, Numbered("CH", m, ".SpS"), rate);
            profile.Set(name, Numbered("CH", m, ".LCODE"), channel->m_location);
            profile.Set(name, Numbered("CH", m, ".Selected"), channel->m_selected ? "1" : "0");
            ++m;
        }
    }
    return !profile.Modified() || profile.Commit(m_file);
}
