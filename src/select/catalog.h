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
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings.h"

struct VEX_CNF_REPORT;
struct VEX_SOH_REPORT;

inline constexpr const char *kStationsSection = "-STATIONS-";
/// Station names, channel codes and location codes are at most this long in the catalogue.
inline constexpr size_t kCatalogCodeLen = 15;
/// The location code that stands for a blank one.
inline constexpr const char *kBlankLocation = "  ";
/// Connection attempts a server query makes before it gives up, so that a server that is not
/// there ends the query instead of keeping the user waiting.
inline constexpr uint32_t kQueryConnectAttempts = 3;
/// The pause between those attempts unless the catalogue is told otherwise.
inline constexpr uint32_t kQueryRetryDelayMs = 10000;

/// Why the last server query of a catalogue failed, for the words the user is shown.
struct CQueryFailure {
    enum class Cause {
        None,        ///< the query succeeded, or none has run
        Cancelled,   ///< the cancel flag ended it
        Unreachable, ///< no connection: the name did not resolve, the port number is out of
                     ///< range, or every connect attempt failed
        Handshake,   ///< the server took the connection but did not complete the handshake
        Reply,       ///< connected, but the request or the reply failed
    };

    /// The reason, with the number of attempts when there were several: "connection refused by
    /// 127.0.0.1:5555 (3 attempts)". Empty when no reason is known (Cancelled, Reply, None).
    std::string Text() const;

    Cause cause = Cause::None;
    std::string server; ///< the server asked, as the caller named it
    int port = 0;
    std::string reason;    ///< what went wrong, naming the server (Unreachable, Handshake)
    uint32_t attempts = 0; ///< connection attempts made (Unreachable, Handshake)
};

/// Receives the text of every failed connection attempt of a query as it happens ("connection
/// refused by 127.0.0.1:5555, retrying in 10 s, attempt 1"), on the thread that runs the query.
using QueryAttemptListener = std::function<void(const std::string &text)>;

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
    /// another thread); the catalogue is then unchanged and LastQueryFailure says why. A server
    /// that cannot be reached is given kQueryConnectAttempts attempts; onFailedAttempt hears of
    /// each failed one. The catalogue must not be used by other threads while the query runs.
    bool QueryCatalog(const std::string &server, int port,
                      const std::atomic<bool> *cancel = nullptr,
                      const QueryAttemptListener &onFailedAttempt = {});
    /// QueryCatalog on g_serverName:g_serverPort.
    bool QueryCatalog(const std::atomic<bool> *cancel = nullptr);
    /// Stores the data spans of the state-of-health list of server:port in the known channels;
    /// records naming no catalogue channel are ignored. False when the query failed or was
    /// cancelled; every channel then keeps its span and LastQueryFailure says why. Connection
    /// attempts as QueryCatalog.
    bool QueryDataSpans(const std::string &server, int port,
                        const std::atomic<bool> *cancel = nullptr,
                        const QueryAttemptListener &onFailedAttempt = {});
    /// QueryDataSpans on g_serverName:g_serverPort.
    bool QueryDataSpans(const std::atomic<bool> *cancel = nullptr);
    /// Why the last query failed; cause None after a success.
    const CQueryFailure &LastQueryFailure() const { return m_lastQueryFailure; }
    /// The pause between connection attempts of later queries (kQueryRetryDelayMs unless set).
    void SetRetryDelayMs(uint32_t ms) { m_retryDelayMs = ms; }
    uint32_t RetryDelayMs() const { return m_retryDelayMs; }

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
    CQueryFailure m_lastQueryFailure;
    uint32_t m_retryDelayMs = kQueryRetryDelayMs;
};
