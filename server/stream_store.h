#pragma once
// The streams halod serves: miniSEED files read once at start and synthetic streams generated on
// demand. Each stream is a list of continuous segments in time order; gaps between segments are
// kept. The set is built before the server starts and only read afterwards, so every client
// thread can use it without a lock. A live stream (a growing synthetic stream or a replayed
// recording) holds the same segments from the start and releases their samples as its clock
// reaches them: what it holds at a time is computed from that time, never stored.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/release_clock.h"
#include "server/stream_name.h"
#include "server/synthetic.h"
#include "server/vex_records.h"

struct HalodSegment {
    double begin = 0;             ///< time of the first sample
    int64_t count = 0;            ///< number of samples
    std::vector<int32_t> samples; ///< the samples; empty for a synthetic stream
};

/// Samples of the one segment of a growing synthetic stream: at the highest rate (32767 per
/// second) nearly a thousand years of them, longer than anybody will serve one.
inline constexpr int64_t HALOD_LIVE_SAMPLES = 1000000000000000;

/// A synthetic stream as given on the command line: samples at rate from begin up to (not
/// including) end, or, when live, from begin on without end, each released once the wall clock
/// has reached its time.
struct HalodSyntheticSpec {
    std::string sta, cha, loc;
    double rate = 0;
    double begin = 0;
    double end = 0;    ///< unused when live
    bool live = false; ///< END was "now": the stream grows with the wall clock
};

class HalodStream {
public:
    HalodName name;
    std::string network;
    double rate = 0; ///< samples per second
    HalodSrate srate;
    std::vector<HalodSegment> segments;
    std::shared_ptr<const HalodSynthetic> synthetic; ///< set: samples are generated
    std::optional<HalodReleaseClock> live;           ///< set: samples come due with this clock

    /// Time of sample i of a segment.
    double sampleTime(const HalodSegment &seg, int64_t i) const;
    /// Time of the oldest sample held (for a live stream: that it will hold once it comes due).
    double oldest() const;
    /// Time of the newest sample held; for a live stream, of the newest released at the
    /// wall-clock time now, and one interval before the oldest while none is.
    double newest(double now = halodWallClock()) const;
    /// How many leading samples of a segment are released at the wall-clock time now: all of
    /// them for a stream that isn't live, else those whose time the stream's clock has reached.
    int64_t dueCount(const HalodSegment &seg, double now) const;
    /// Copies or generates samples first .. first + n - 1 of a segment into out.
    void fill(const HalodSegment &seg, int64_t first, size_t n, int32_t *out) const;
    /// The samples of a segment with begin <= t <= end, as the first and last index; end
    /// HALOD_TIME_FOREVER has no bound. A sample within a hundredth of an interval (plus a
    /// microsecond) of a bound counts as inside, so that a client resuming at the time of its
    /// last sample plus one interval gets the next sample despite rounding. False when none.
    bool window(const HalodSegment &seg, double begin, double end, int64_t *first,
                int64_t *last) const;
};

/// Reads miniSEED files into streams, one per station, channel and location, with records merged
/// into continuous segments. Streams that can't be served (no samples, text samples, a sample
/// rate out of range) are left out with a note in warnings. False with the reason in error when a
/// file can't be read.
bool halodLoadMseed(const std::vector<std::string> &files, std::vector<HalodStream> *streams,
                    std::string *error, std::vector<std::string> *warnings);

/// Adds a synthetic stream; false with the reason in error when its name is taken or its rate or
/// times are unusable.
bool halodAddSynthetic(const HalodSyntheticSpec &spec, std::vector<HalodStream> *streams,
                       std::string *error);

/// Sorts streams by station, channel and location.
void halodSortStreams(std::vector<HalodStream> *streams);
