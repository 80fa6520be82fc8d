// libFuzzer target for halod's side of a connection: the input is everything a client sends
// (handshake, queries, request settings, time-window and sequence-number entries, the closing
// frame). It is read frame by frame with halodParseClientFrame, whose verdicts must hold up (a
// frame lies within the bytes and its bound; any shorter beginning of it is Incomplete), and then
// played into a session that serves two small streams, one stored and one synthetic. The session
// must end by itself when the input ends, whatever the frames held.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "server/client_frame.h"
#include "server/halod_config.h"
#include "server/session.h"
#include "server/stream_store.h"
#include "socket_feed.h"

namespace {

std::vector<HalodStream> makeStreams() {
    std::vector<HalodStream> streams;
    std::string error;
    HalodSyntheticSpec spec{"SYN", "BHZ", "00", 1.0, 1267253400.0, 1267253700.0};
    if (!halodAddSynthetic(spec, &streams, &error))
        __builtin_trap();
    HalodStream stored;
    stored.name = halodMakeName("COLA", "LHZ", "");
    stored.rate = 1.0;
    stored.srate = halodSrateFromRate(1.0);
    HalodSegment seg;
    seg.begin = 1267253400.0;
    for (int32_t i = 0; i < 200; ++i)
        seg.samples.push_back(i % 7 == 0 ? -100000 * i : i);
    seg.count = int64_t(seg.samples.size());
    stored.segments.push_back(seg);
    streams.push_back(stored);
    halodSortStreams(&streams);
    return streams;
}

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// Each call gets a copy of exactly count bytes, so that a read past them is seen.
HalodParse parse(const uint8_t *bytes, size_t count, HalodClientFrame *frame) {
    const std::vector<uint8_t> copy(bytes, bytes + count);
    return halodParseClientFrame(copy.data(), count, frame);
}

void parseFrames(const uint8_t *data, size_t size) {
    size_t pos = 0;
    while (pos < size) {
        HalodClientFrame frame;
        const HalodParse got = parse(data + pos, size - pos, &frame);
        if (got == HalodParse::Incomplete || got == HalodParse::Illegal)
            return;
        check(frame.size > 0 && frame.size <= size - pos && frame.size <= HALOD_MAX_CLIENT_FRAME);
        // The frame's own bytes decide, not what follows them; a beginning is never judged whole.
        HalodClientFrame alone;
        check(parse(data + pos, frame.size, &alone) == got && alone.size == frame.size);
        const size_t part = frame.size - 1 - data[pos] % frame.size;
        check(parse(data + pos, part, &alone) == HalodParse::Incomplete);
        pos += frame.size;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::vector<HalodStream> streams = makeStreams();
    static HalodConfig config = [] {
        HalodConfig c;
        c.log = QuietLog();
        c.packetSamples = 64; // several packets per stream
        return c;
    }();
    static const std::atomic<bool> stopping{false};

    parseFrames(data, size);

    SocketFeed feed(data, size);
    WeftPtr wh(feed.Adopt(QuietLog()));
    HalodShared shared{config, streams, QuietLog(), stopping};
    HalodSession session(shared, wh.get());
    session.run();
    return 0;
}
