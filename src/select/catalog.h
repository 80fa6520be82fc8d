#pragma once
// The station catalogue: the stations and channels the last data server reported, with the
// user's ticks and the span of data the server holds for each channel.
//
// The selection dialog owns one catalogue for as long as it is shown. The catalogue is loaded
// from the settings file when it is made, rebuilt from a server's configuration list
// (QueryCatalog), given data spans from its state-of-health list (QueryDataSpans) and saved back
// to the file. A channel is stored under its key, channel code + "." + location code, where two
// blanks stand for a blank location code. Its index orders the channels of a station as the
// server listed them; the begin and end of data are never saved.
//
// File layout (see settings.h):
//   [-STATIONS-]  N=<stations>, STATION<k>=<name>, STATION<k>.Section=<section>
//   [<section>]   N=<channels>, Selected=0|1, CH<m>=<code>, CH<m>.SpS=%.4f,
//                 CH<m>.LCODE=<location>, CH<m>.Selected=0|1
// A station's section is named after the station. Section names match without case and station
// names with it, so a station whose name differs only in case from an earlier one gets a section
// of its own (<name>~2, ...), which STATION<k>.Section names; without that key the section is
// the station's name, as in files written before.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "select/settings.h"

struct VEX_CNF_REPORT;
struct VEX_SOH_REPORT;

inline constexpr const char *kStationsSection = "-STATIONS-";
/// Station names, channel codes and location codes are at most this long in the catalogue.
inline constexpr size_t kCatalogCodeLen = 15;
/// The location code that stands for a blank one.
inline constexpr const char *kBlankLocation = "  ";

class CCatalogChannel {
public:
    /// The channel's key in its station: code + "." + location.
    std::string Key() const { return m_code + "." + m_location; }

    double m_samplesPerSecond = 0.0;
    std::string m_code;
    std::string m_location = kBlankLocation;
    int m_selected = 0;       ///< ticked in the channel list; the dialog's result
    double m_dataBegin = 0.0; ///< earliest data the server reported; 0 while unknown
    double m_dataEnd = 0.0;   ///< latest data the server reported; 0 while unknown
    int m_index = 0;          ///< position among the station's channels in the order added
};

class CCatalogStation {
public:
    using ChannelMap = std::map<std::string, std::unique_ptr<CCatalogChannel>>;

    explicit CCatalogStation(std::string name, bool selected = false)
        : m_name(std::move(name)), m_selected(selected) {}

    /// Adds a channel with the next index under its key, replacing a channel stored there.
    CCatalogChannel *AddChannel(const std::string &code, const std::string &location,
                                double samplesPerSecond, double dataBegin, double dataEnd,
                                bool selected);
    /// The channel stored under key, or null.
    CCatalogChannel *FindChannel(const std::string &key) const;
    /// Channels whose selected flag is non-zero.
    int CountSelectedChannels() const;
    /// The channels ordered by index.
    std::vector<CCatalogChannel *> ChannelsInOrder() const;
    const ChannelMap &Channels() const { return m_channels; }
    int ChannelCounter() const { return m_channelCounter; }

    std::string m_name;
    bool m_selected = false; ///< ticked in the station list: its channels are listed

private:
    int m_channelCounter = 0;
    ChannelMap m_channels;
};

class CStationCatalog {
public:
    using StationMap = std::map<std::string, std::unique_ptr<CCatalogStation>>;

    /// An empty catalogue, at once loaded from file.
    explicit CStationCatalog(std::string file = kSettingsFile);
    CStationCatalog(const CStationCatalog &) = delete;
    CStationCatalog &operator=(const CStationCatalog &) = delete;

    /// Replaces the contents with the catalogue stored in the file (empty when there is none).
    void Load();
    /// Writes the contents to the file in one replacement of it; keys of channels or stations
    /// beyond the new counts stay in the file. False when the file could not be written.
    bool Save() const;
    /// Deletes every station and channel.
    void Clear();

    /// Adds a channel of a catalogue reply unless its key is known; creates the station (not
    /// selected) when it is new.
    void AddChannel(const std::string &station, const std::string &code,
                    const std::string &location, double samplesPerSecond);

    /// Rebuilds the catalogue from the configuration list of server:port. Nothing is selected
    /// afterwards. False when the query failed or was cancelled through cancel (raised from
    /// another thread); the catalogue is then unchanged. The catalogue must not be used by other
    /// threads while the query runs.
    bool QueryCatalog(const std::string &server, int port,
                      const std::atomic<bool> *cancel = nullptr);
    /// QueryCatalog on g_serverName:g_serverPort.
    bool QueryCatalog(const std::atomic<bool> *cancel = nullptr);
    /// Stores the data spans of the state-of-health list of server:port in the known channels;
    /// records naming no catalogue channel are ignored. False when the query failed or was
    /// cancelled; every channel then keeps its span. The caller tells the user (a beep).
    bool QueryDataSpans(const std::string &server, int port,
                        const std::atomic<bool> *cancel = nullptr);
    /// QueryDataSpans on g_serverName:g_serverPort.
    bool QueryDataSpans(const std::atomic<bool> *cancel = nullptr);

    /// Replaces the catalogue by the streams of a configuration report, in report order.
    void ApplyCatalogReport(const VEX_CNF_REPORT &report);
    /// Stores the spans of a state-of-health report in the channels it names.
    void ApplyDataSpans(const VEX_SOH_REPORT &report);

    /// Selected channels over all stations, ticked or not.
    int CountSelectedChannels() const;
    /// The station of that name (exact), or null.
    CCatalogStation *FindStation(const std::string &name) const;
    const StationMap &Stations() const { return m_stations; }
    const std::string &File() const { return m_file; }

private:
    std::string m_file;
    StationMap m_stations;
};
