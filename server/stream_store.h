#pragma once
// The streams halod serves: miniSEED files read once at start and synthetic streams generated on
// demand. Each stream is a list of continuous segments in time order; gaps between segments are
// kept. The set is built before the server starts and only read afterwards, so every client
// thread can use it without a lock.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/stream_name.h"
#include "server/synthetic.h"
#include "server/vex_records.h"

struct HalodSegment {
    double begin = 0;             ///< time of the first sample
    int64_t count = 0;            ///< number of samples
    std::vector<int32_t> samples; ///< the samples; empty for a synthetic stream
};

/// A synthetic stream as given on the command line: samples at rate from begin up to (not
/// including) end.
struct HalodSyntheticSpec {
    std::string sta, cha, loc;
    double rate = 0;
    double begin = 0;
    double end = 0;
};

class HalodStream {
public:
    HalodName name;
    std::string network;
    double rate = 0; ///< samples per second
    HalodSrate srate;
    std::vector<HalodSegment> segments;
    std::shared_ptr<const HalodSynthetic> synthetic; ///< set: samples are generated

    /// Time of sample i of a segment.
    double sampleTime(const HalodSegment &seg, int64_t i) const;
    /// Time of the oldest sample held.
    double oldest() const;
    /// Time of the newest sample held.
    double newest() const;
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
