#pragma once
// One client connection of halod, served on its own thread: the handshake, then requests until
// the client leaves. A query is answered with its records and an end frame; a data request with
// its acknowledgment, the packets of one stream after another (those of live streams last, as
// they come due) and alert 2 "request complete", after which the connection is closed. Frames
// the server can't make sense of end the connection with alert 10 ("illegal frame received") or
// 11 ("unexpected frame data"); they never reach beyond this connection. While the session waits
// for a request, each frame must arrive whole within the connection's time-out, counted from the
// start of the wait, so that a silent or trickling client can't keep its place; once data flows
// the client only has to keep reading.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include "server/client_frame.h"
#include "server/halod_config.h"
#include "server/packet_encode.h"
#include "server/stream_store.h"
#include "server/vex_records.h"
#include "transport/weft.h"

/// What every session of one server reads; the counters are shared between sessions.
struct HalodShared {
    const HalodConfig &config;
    const std::vector<HalodStream> &streams;
    LOGIO *log;
    const std::atomic<bool> &stopping;     ///< sessions wind down, data requests get alert 9
    std::atomic<uint64_t> dataRequests{0}; ///< data requests begun; the first gets the faults
};

/// One request entry matched to one stream, with its times resolved.
struct HalodWork {
    const HalodStream *stream = nullptr;
    HalodTwind ack; ///< as echoed: the stream's name, resolved begin and end (-4 kept)
};

/// Expands request entries against the streams: wildcards, special times (-2 oldest, -3 newest,
/// -1 unset: oldest as begin and newest as end, -4 as begin: newest; for a live stream the
/// newest released at the wall-clock time now). A stream is served once, for the first entry
/// that matches it with an end not before its begin.
std::vector<HalodWork> halodResolveRequest(const std::vector<HalodTwind> &entries,
                                           const std::vector<HalodStream> &streams,
                                           double now = halodWallClock());

/// How far the entry of a live stream has been served: the segment and the sample to send next.
struct HalodLiveCursor {
    const HalodWork *work = nullptr;
    size_t seg = 0;
    int64_t next = -1; ///< -1: not yet placed at the window's first sample of the segment
    bool done = false; ///< every sample of the window is out and its end has come
};

class HalodSession {
public:
    HalodSession(HalodShared &shared, WEFT_HANDLE *wh);

    /// Serves the connection until the client leaves, the request is complete, a fault ends it
    /// or the server stops. The handle stays the caller's to close.
    void run();
    /// Reads the client's handshake and answers it with alert 5 "too many active connections".
    void refuseBusy();

private:
    using Clock = std::chrono::steady_clock;

    bool readFrame(HalodClientFrame *frame, bool *wellFormed);
    bool fillInput(Clock::time_point until, uint32_t timeoutMs);
    bool handshake(const HalodClientFrame &frame, bool wellFormed);
    bool handleFrame(const HalodClientFrame &frame, bool wellFormed, bool *done);
    void serveData();
    bool serveWork(const HalodWork &work);
    bool followLive(std::vector<HalodLiveCursor> &cursors);
    bool serveDue(HalodLiveCursor *cursor, double now, double *wake);
    bool packetAllowed();
    int64_t sendPacket(const HalodStream &stream, const HalodSegment &seg, int64_t index,
                       int64_t last);
    const int32_t *samplesAt(const HalodStream &stream, const HalodSegment &seg, int64_t index,
                             size_t want);
    bool faultDue();
    bool injectMalformed(const std::vector<HalodWork> &work);
    void sendBrokenFrame(const uint8_t *payload, size_t len);
    bool idle(int64_t ms);
    bool alert(uint32_t code);
    void alertAndClose(uint32_t code);
    void closeGracefully();
    bool sent(bool ok);

    HalodShared &shared_;
    const HalodConfig &config_;
    WEFT_HANDLE *wh_;
    Clock::time_point lastSend_;
    int64_t packets_ = 0;
    bool faults_ = false;

    // The data request as received.
    uint32_t format_ = 1, compress_ = 1, policy_ = 2;
    std::vector<HalodTwind> entries_;
    bool seqnoSeen_ = false;

    HalodSampleFormat sampleFormat_;
    std::vector<uint8_t> payload_;
    // Samples of the current segment from index bufFirst_, reused across packets.
    std::vector<int32_t> samples_;
    const HalodSegment *bufSeg_ = nullptr;
    int64_t bufFirst_ = 0;
    size_t bufCount_ = 0;
    // Bytes received from the client and not yet used: at most one frame and a bit of the next.
    uint8_t input_[HALOD_MAX_CLIENT_FRAME];
    size_t inputLen_ = 0;
};
