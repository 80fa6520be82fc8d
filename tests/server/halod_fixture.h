#pragma once
// Runs halod in-process on an ephemeral loopback port with its log collected, and gathers what a
// raw client receives for a request.

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "raw_client.h"
#include "server/halod_server.h"
#include "util/logio.h"

/// Log lines collected instead of printed.
class CollectedLog {
public:
    CollectedLog() {
        logioInit(
            &log, nullptr,
            [this](const char *text) {
                std::lock_guard<std::mutex> guard(lock_);
                lines_.push_back(text);
            },
            "halod");
        logioSetThreshold(&log, 7);
    }
    bool contains(const std::string &part) {
        std::lock_guard<std::mutex> guard(lock_);
        for (const std::string &l : lines_)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
    LOGIO log;

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

struct RunningServer {
    explicit RunningServer(HalodConfig config) {
        config.port = 0;
        config.log = &collected.log;
        server = std::make_unique<HalodServer>(config);
        port = server->start();
        EXPECT_GT(port, 0) << server->error();
    }
    ~RunningServer() { server->stop(); }
    CollectedLog collected;
    std::unique_ptr<HalodServer> server;
    int port = -1;
};

/// What a data request brought back.
struct Reply {
    std::vector<RawFrame> ack; ///< 1004, 1005, 1006, 1007... up to and including the type-0 end
    std::vector<RawEntry> entries;
    std::vector<RawPacket> packets;
    std::vector<RawFrame> frames; ///< everything after the acknowledgment
    int heartbeats = 0;
    int64_t alert = -1; ///< the final alert, -1 when the connection ended without one
    bool badPacket = false;

    uint32_t ackValue(size_t i) const {
        const std::vector<uint8_t> &p = ack.at(i).payload;
        return p.size() == 4
                   ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                   : 0xffffffff;
    }
};

/// Receives the acknowledgment and then frames until an alert, the end of the connection or
/// maxFrames.
inline Reply readReply(RawClient &client, size_t maxFrames = 1000000) {
    Reply r;
    RawFrame f;
    while (client.recv(&f)) {
        r.ack.push_back(f);
        if (f.type == 1007) {
            RawEntry e;
            EXPECT_TRUE(rawDecodeEntry(f, &e));
            r.entries.push_back(e);
        }
        if (f.type == 0 || f.type == 100)
            break;
    }
    if (!r.ack.empty() && r.ack.back().type == 100) {
        r.alert = rawAlertCode(r.ack.back());
        return r;
    }
    while (r.frames.size() < maxFrames && client.recv(&f)) {
        r.frames.push_back(f);
        if (f.type == 101)
            ++r.heartbeats;
        if (f.type == 1012) {
            RawPacket p;
            if (rawDecodePacket(f, &p))
                r.packets.push_back(p);
            else
                r.badPacket = true;
        }
        if (f.type == 100) {
            r.alert = rawAlertCode(f);
            break;
        }
    }
    return r;
}

/// Connects, sends the request and reads the reply.
inline Reply request(int port, const std::vector<RawEntry> &entries, uint32_t compress = 2,
                     uint32_t policy = 2, size_t maxFrames = 1000000) {
    RawClient client;
    EXPECT_TRUE(client.connect(port));
    EXPECT_TRUE(client.sendRequest(entries, compress, policy));
    return readReply(client, maxFrames);
}

/// All samples of the packets in arrival order.
inline std::vector<int32_t> allSamples(const Reply &r) {
    std::vector<int32_t> out;
    for (const RawPacket &p : r.packets)
        out.insert(out.end(), p.samples.begin(), p.samples.end());
    return out;
}

/// Waits up to 20 s for a condition, checking every 10 ms.
template <class Pred> bool eventually(Pred pred) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
