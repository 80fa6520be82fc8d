#include "select/catalog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/profile.h"

CCatalogChannel *CCatalogStation::AddChannel(const std::string &code, const std::string &location,
                                             double samplesPerSecond, double dataBegin,
                                             double dataEnd, bool selected) {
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

CCatalogChannel *CCatalogStation::FindChannel(const std::string &key) const {
    const auto it = m_channels.find(key);
    return it == m_channels.end() ? nullptr : it->second.get();
}

int CCatalogStation::CountSelectedChannels() const {
    return static_cast<int>(std::count_if(m_channels.begin(), m_channels.end(),
                                          [](const auto &c) { return c.second->m_selected != 0; }));
}

std::vector<CCatalogChannel *> CCatalogStation::ChannelsInOrder() const {
    std::vector<CCatalogChannel *> channels;
    channels.reserve(m_channels.size());
    for (const auto &c : m_channels)
        channels.push_back(c.second.get());
    std::sort(
        channels.begin(), channels.end(),
        [](const CCatalogChannel *a, const CCatalogChannel *b) { return a->m_index < b->m_index; });
    return channels;
}

CStationCatalog::CStationCatalog(std::string file) : m_file(std::move(file)) {
    Load();
}

void CStationCatalog::Clear() {
    m_stations.clear();
}

CCatalogStation *CStationCatalog::FindStation(const std::string &name) const {
    const auto it = m_stations.find(name);
    return it == m_stations.end() ? nullptr : it->second.get();
}

int CStationCatalog::CountSelectedChannels() const {
    int n = 0;
    for (const auto &s : m_stations)
        n += s.second->CountSelectedChannels();
    return n;
}

void CStationCatalog::AddChannel(const std::string &station, const std::string &code,
                                 const std::string &location, double samplesPerSecond) {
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
                              const std::string &prefix, int limit) {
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

std::string Numbered(const char *prefix, int n, const char *suffix = "") {
    return prefix + std::to_string(n) + suffix;
}

// What a section name matches in the file: trimmed, in lower case.
std::string SectionKey(const std::string &name) {
    const auto first = name.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    std::string key = name.substr(first, name.find_last_not_of(" \t") - first + 1);
    for (char &c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// The table of contents' key, after "STATION<k>", naming a station's section when that is not
// the station's name; and the longest section name it may hold.
constexpr const char *kSectionSuffix = ".Section";
constexpr size_t kSectionNameLen = 63;

// Sections match without case, station names with it: of stations whose names differ only in
// case, the first in map order has the section of its name, every other one a section of its
// own, name + "~" + n, named in the table of contents under "STATION<k>.Section".
std::vector<std::string> StationSections(const std::vector<const CCatalogStation *> &stations) {
    std::set<std::string> names;
    for (const CCatalogStation *station : stations)
        names.insert(SectionKey(station->m_name));
    std::set<std::string> given;
    std::vector<std::string> sections;
    for (const CCatalogStation *station : stations) {
        // A made-up name must not be the name of another station either.
        const auto isFree = [&](const std::string &section, bool own) {
            const std::string key = SectionKey(section);
            return given.count(key) == 0 && (own || names.count(key) == 0);
        };
        std::string section = station->m_name;
        for (int n = 2; !isFree(section, n == 2); ++n)
            section = station->m_name + "~" + std::to_string(n);
        given.insert(SectionKey(section));
        sections.push_back(std::move(section));
    }
    return sections;
}

void LoadStation(const CProfileFile &profile, const std::string &section,
                 CCatalogStation *station) {
    constexpr size_t kBuf = kCatalogCodeLen + 1;
    const char *sec = section.c_str();
    const int channels = ProfileInt(profile, sec, "N", 0);
    for (const int j : NumberedKeys(profile, section, "CH", channels)) {
        const std::string code = ProfileString(profile, sec, Numbered("CH", j).c_str(), "", kBuf);
        if (code.empty())
            continue; // a slot without a code names no stream
        const std::string rate =
            ProfileString(profile, sec, Numbered("CH", j, ".SpS").c_str(), "", kBuf);
        std::string location =
            ProfileString(profile, sec, Numbered("CH", j, ".LCODE").c_str(), kBlankLocation, kBuf);
        if (location.empty())
            location = kBlankLocation;
        const bool selected =
            ProfileInt(profile, sec, Numbered("CH", j, ".Selected").c_str(), 0) != 0;
        station->AddChannel(code, location, std::atof(rate.c_str()), 0.0, 0.0, selected);
    }
}

void SaveStation(CProfileFile &profile, const std::string &section,
                 const CCatalogStation &station) {
    const auto channels = station.ChannelsInOrder();
    profile.Set(section, "N", std::to_string(channels.size()));
    profile.Set(section, "Selected", station.m_selected ? "1" : "0");
    // Numbered by position, so that the keys stay CH0 .. CH(N-1) even when a replaced channel
    // left a gap in the indexes.
    int m = 0;
    for (const CCatalogChannel *channel : channels) {
        char rate[512];
        std::snprintf(rate, sizeof rate, "%.4f", channel->m_samplesPerSecond);
        profile.Set(section, Numbered("CH", m), channel->m_code);
        profile.Set(section, Numbered("CH", m, ".SpS"), rate);
        profile.Set(section, Numbered("CH", m, ".LCODE"), channel->m_location);
        profile.Set(section, Numbered("CH", m, ".Selected"), channel->m_selected ? "1" : "0");
        ++m;
    }
}

} // namespace

void CStationCatalog::Load() {
    // A missing or unreadable file is an empty catalogue.
    const auto shared = ReadPrivateProfile(m_file.c_str());
    const CProfileFile &profile = *shared;
    const int count = ProfileInt(profile, kStationsSection, "N", 0);
    Clear();
    for (const int i : NumberedKeys(profile, kStationsSection, "STATION", count)) {
        const std::string key = Numbered("STATION", i);
        const std::string name =
            ProfileString(profile, kStationsSection, key.c_str(), "", kCatalogCodeLen + 1);
        if (name.empty())
            continue;
        const std::string section =
            ProfileString(profile, kStationsSection, (key + kSectionSuffix).c_str(), name.c_str(),
                          kSectionNameLen + 1);
        auto station = std::make_unique<CCatalogStation>(
            name, ProfileInt(profile, section.c_str(), "Selected", 0) != 0);
        LoadStation(profile, section, station.get());
        m_stations[name] = std::move(station);
    }
}

bool CStationCatalog::Save() const {
    // A station whose name cannot head a section of its own is not saved at all, so that the
    // table of contents never names a section that is missing.
    std::vector<const CCatalogStation *> stations;
    for (const auto &s : m_stations)
        if (CProfileFile::IsValidSectionName(s.first))
            stations.push_back(s.second.get());
    const std::vector<std::string> sections = StationSections(stations);
    return UpdatePrivateProfile(m_file.c_str(), [&](CProfileFile &profile) {
        profile.Set(kStationsSection, "N", std::to_string(stations.size()));
        for (size_t k = 0; k < stations.size(); ++k) {
            const std::string key = Numbered("STATION", static_cast<int>(k));
            profile.Set(kStationsSection, key, stations[k]->m_name);
            // A section named after the station needs no entry; a stale one would mislead.
            if (sections[k] == stations[k]->m_name)
                profile.DeleteKey(kStationsSection, key + kSectionSuffix);
            else
                profile.Set(kStationsSection, key + kSectionSuffix, sections[k]);
            SaveStation(profile, sections[k], *stations[k]);
        }
        return true;
    });
}
