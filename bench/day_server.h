#pragma once
// The day the load benches fetch: 12 synthetic channels at 100 samples/s over one whole UTC day,
// served by an in-process halod on a loopback port started once for the whole run, with its log
// dropped, and the channels as the selection dialog would hand them over, every one ticked.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "display/channel_set.h"
#include "server/halod_server.h"

inline constexpr int kChannels = 12;
inline constexpr double kRate = 100.0;
inline constexpr double kT0 = 1700006400.0; // a whole day in UTC
inline constexpr double kDay = 86400.0;

/// A log that drops every line.
inline LOGIO *QuietLog() {
    static LOGIO log;
    static bool ready = logioInit(
        &log, nullptr, [](const char *) {}, "bench");
    (void)ready;
    logioSetThreshold(&log, 3);
    return &log;
}

inline std::string StationName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "ST%02d", i);
    return name;
}

struct DayServer {
    DayServer() {
        HalodConfig config;
        config.port = 0;
        config.log = QuietLog();
        for (int i = 0; i < kChannels; ++i) {
            HalodSyntheticSpec spec;
            spec.sta = StationName(i);
            spec.cha = "HHZ";
            spec.loc = "00";
            spec.rate = kRate;
            spec.begin = kT0;
            spec.end = kT0 + kDay;
            config.synthetic.push_back(spec);
            channels.push_back({StationName(i), "HHZ", "00", kRate, true});
        }
        server = std::make_unique<HalodServer>(config);
        port = server->start();
    }
    ~DayServer() { server->stop(); }

    std::unique_ptr<HalodServer> server;
    int port = -1;
    std::vector<ChannelChoice> channels; ///< every channel ticked
};

/// The server of the run, started at the first call.
inline DayServer &DayOfStreams() {
    static DayServer s;
    return s;
}
