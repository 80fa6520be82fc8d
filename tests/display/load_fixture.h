#pragma once
// An in-process halod serving synthetic streams on an ephemeral loopback port, logs collected
// instead of printed, a catalogue that reads no settings file, and the checks that tell whether
// a trace holds exactly the samples the server has for a window.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "display/channel_set.h"
#include "display/trace.h"
#include "select/catalog.h"
#include "server/halod_server.h"
#include "util/logio.h"

/// A loopback port nobody listens on: connecting is refused.
inline int ClosedPort() {
    const int sd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    bind(sd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    getsockname(sd, reinterpret_cast<sockaddr *>(&addr), &length);
    close(sd);
    return ntohs(addr.sin_port);
}

/// A log whose lines are kept.
class KeptLog {
public:
    explicit KeptLog(const char *prefix) {
        logioInit(
            &log, nullptr,
            [this](const char *text) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_lines.push_back(text);
            },
            prefix);
        logioSetThreshold(&log, 7);
    }
    bool Contains(const std::string &part) const {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const std::string &line : m_lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    LOGIO log;

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

/// A synthetic stream from begin (inclusive) to end (exclusive).
inline HalodSyntheticSpec Synthetic(const char *sta, const char *cha, const char *loc, double rate,
                                    double begin, double end) {
    HalodSyntheticSpec spec;
    spec.sta = sta;
    spec.cha = cha;
    spec.loc = loc;
    spec.rate = rate;
    spec.begin = begin;
    spec.end = end;
    return spec;
}

class LoadServer {
public:
    explicit LoadServer(HalodConfig config) {
        config.port = 0;
        config.log = &m_log.log;
        m_server = std::make_unique<HalodServer>(config);
        m_port = m_server->start();
        EXPECT_GT(m_port, 0) << m_server->error();
    }
    ~LoadServer() { m_server->stop(); }

    int Port() const { return m_port; }
    HalodServer &Server() { return *m_server; }
    const KeptLog &Log() const { return m_log; }

    /// Every sample the server holds for the stream with begin <= t <= end, in time order.
    std::vector<int32_t> Expected(const char *sta, const char *cha, const char *loc, double begin,
                                  double end) const {
        std::vector<int32_t> out;
        HalodName name = halodMakeName(sta, cha, loc);
        for (const HalodStream &stream : m_server->streams()) {
            if (!halodNameEqual(stream.name, name))
                continue;
            for (const HalodSegment &seg : stream.segments) {
                int64_t first = 0, last = 0;
                if (!stream.window(seg, begin, end, &first, &last))
                    continue;
                size_t at = out.size();
                out.resize(at + size_t(last - first + 1));
                stream.fill(seg, first, size_t(last - first + 1), out.data() + at);
            }
        }
        return out;
    }

private:
    KeptLog m_log{"halod"};
    std::unique_ptr<HalodServer> m_server;
    int m_port = -1;
};

/// A station catalogue built by hand, and its channels as the selection hands them to the
/// display (as the trace window does: stations in name order, channels in the order added).
class TestCatalogue {
public:
    std::vector<ChannelChoice> Channels() const {
        std::vector<ChannelChoice> channels;
        for (const auto &[name, station] : catalog.Stations())
            for (const CCatalogChannel *channel : station->ChannelsInOrder())
                channels.push_back({name, channel->m_code, channel->m_location,
                                    channel->m_samplesPerSecond, channel->m_selected != 0});
        return channels;
    }
    void Add(const std::string &station, const std::string &code, const std::string &location,
             double sps, bool selected) {
        catalog.AddChannel(station, code, location, sps);
        catalog.FindStation(station)->FindChannel(code + "." + location)->m_selected =
            selected ? 1 : 0;
    }
    CStationCatalog catalog{"/nonexistent/quaver-load-test.ini"};
};

/// The samples of all segments of a trace, in stored order.
inline std::vector<int32_t> AllSamples(const CTrace &trace) {
    std::vector<int32_t> out;
    for (const auto &segment : trace.m_segments)
        out.insert(out.end(), segment->m_samples, segment->m_samples + segment->m_count);
    return out;
}

/// The samples of all segments of a trace in time order: segments appended by later loads may
/// lie before those already held.
inline std::vector<int32_t> SamplesInTimeOrder(const CTrace &trace) {
    std::vector<const CTraceSegment *> segments;
    for (const auto &segment : trace.m_segments)
        segments.push_back(segment.get());
    std::stable_sort(
        segments.begin(), segments.end(),
        [](const CTraceSegment *a, const CTraceSegment *b) { return a->m_begin < b->m_begin; });
    std::vector<int32_t> out;
    for (const CTraceSegment *segment : segments)
        out.insert(out.end(), segment->m_samples, segment->m_samples + segment->m_count);
    return out;
}

/// Each segment starts one sample interval after the one before ends: nothing missing, nothing
/// twice.
inline void ExpectContiguous(const CTrace &trace) {
    const double interval = 1.0 / trace.m_sampleRate;
    for (size_t k = 1; k < trace.m_segments.size(); ++k)
        EXPECT_NEAR(trace.m_segments[k]->m_begin, trace.m_segments[k - 1]->m_end + interval, 1e-6)
            << trace.m_station << " segment " << k;
}

/// Waits up to 20 s for a condition, checking every 5 ms.
template <class Pred> bool Eventually(Pred pred) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
