#pragma once
// The channel set: every channel the display knows, grouped by station, in the order in which
// they were first added, each with the flag that says whether the user chose it for display.
// It mirrors the channels of the selection dialog when that closes with OK (handed over as a
// plain list, so that the display needs nothing of the dialog); the trace list is then
// reconciled with it (one trace per checked channel).
//
// Invariants: station codes are unique (compared exactly); within a station no two items have
// the same channel and location code compared ignoring letter case. Unchecked items stay in the
// set; they only get no trace.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// One channel as the selection hands it to the display.
struct ChannelChoice {
    std::string station;
    std::string channel;
    std::string location;
    double samplesPerSecond = 0.0;
    bool ticked = false; ///< the user chose this channel for display
};

/// One channel of a station in the channel set.
class CChannelItem {
public:
    /// Copies the four values.
    CChannelItem(std::string channel, std::string location, double sampleRate, int32_t checked)
        : m_channel(std::move(channel)), m_location(std::move(location)), m_sampleRate(sampleRate),
          m_checked(checked) {}
    virtual ~CChannelItem() = default;

    std::string m_channel;
    std::string m_location;
    double m_sampleRate;
    int32_t m_checked; ///< non-zero: the user chose this channel for display
};

/// One station of the channel set with its channels in the order first added.
class CStationEntry {
public:
    explicit CStationEntry(std::string station) : m_station(std::move(station)) {}
    virtual ~CStationEntry() = default;

    std::string m_station;
    std::vector<std::unique_ptr<CChannelItem>> m_channels;
};

/// The ordered, owned list of station entries.
class CChannelSet {
public:
    /// Deletes every station entry and its items.
    void Clear() { m_stations.clear(); }
    /// Replaces the set by the channels in the order given (a station's position is that of
    /// its first channel), checked when ticked; repeats are dropped as AddChannel does.
    void SetFromChoices(const std::vector<ChannelChoice> &channels);
    /// Adds one channel unless the station (exact) already has one with the same channel and
    /// location code (ignoring case); a new station is appended at the end.
    void AddChannel(const std::string &station, const std::string &channel,
                    const std::string &location, double sampleRate, int32_t checked);

    /// The entry of a station (exact comparison), or null.
    CStationEntry *FindStation(const std::string &station) const;
    /// Whether some item (checked or not) has exactly these codes.
    bool Contains(const std::string &station, const std::string &channel,
                  const std::string &location) const;

    std::vector<std::unique_ptr<CStationEntry>> m_stations;
};

/// Letter-case-insensitive equality of two codes (ASCII letters only, as the codes are).
bool SameCodeIgnoringCase(std::string_view a, std::string_view b);
