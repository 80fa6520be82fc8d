#pragma once
// The traces in memory: one CTrace per displayed channel, holding the samples loaded (the view
// window and what the trace model holds around it, display/trace_model.h) as one CTraceSegment
// per received packet, in arrival order, never merged or sorted; only the segments of a fetch of
// what lies before the samples held go in front of them, so that time order is kept.
//
// Sample storage. A day of a dozen 100 Hz channels is about 100 M samples, all replaced on every
// full reload. Allocating one array per packet would touch 400 MB of fresh memory per load and pay
// a page fault per 4 KiB. Instead each trace owns a SampleArena (display/sample_arena.h): segments
// point into its large blocks, ClearSegments forgets the segments but keeps the blocks the last
// load used, and the next load writes into the same memory; a first load reserves its blocks
// from the expected count and has them faulted in off the reader (display/load_storage.h). So a
// segment does not own m_samples: the pointer is valid while its trace lives and until the
// trace's next ClearSegments. The arena returns its memory when the trace is destroyed.
//
// A segment's m_count is the number of samples actually stored behind m_samples, whatever the
// packet claimed: a segment whose samples could not be stored never enters a trace.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/sample_arena.h"

struct VEX_GENERIC_TS;

/// A rectangle in the trace window with y counted upward from the bottom edge of the client area.
struct LiftedRect {
    int32_t left = 0;
    int32_t right = 0;
    int32_t lower = 0;
    int32_t upper = 0;
};

/// The samples of one packet, widened to 32 bits, and the packet's time span.
class CTraceSegment {
public:
    CTraceSegment() = default;
    CTraceSegment(const CTraceSegment &) = delete;
    CTraceSegment &operator=(const CTraceSegment &) = delete;
    virtual ~CTraceSegment() = default;

    /// Takes the times, names and samples of a decoded packet (16-bit samples sign-extended,
    /// 32-bit copied), storing the samples in arena. Returns false, with no samples kept
    /// (m_count 0), when arena has no room, or when the packet does not carry nsamp host-order
    /// samples of type 2 or 3 within its nbytes.
    bool Fill(const VEX_GENERIC_TS *packet, SampleArena &arena);

protected:
    /// Fill with the samples stored where allocate(count) says (null: no room).
    template <class Allocate> bool FillWith(const VEX_GENERIC_TS *packet, Allocate allocate);

public:
    char m_station[48] = {};
    char m_channel[32] = {};
    char m_location[40] = {};
    double m_begin = 0.0;         ///< time of the first sample, seconds since 1970
    double m_end = 0.0;           ///< the packet's time of the last sample
    int32_t m_count = 0;          ///< samples stored behind m_samples
    int32_t *m_samples = nullptr; ///< into the trace's arena; null while m_count is 0
};

/// A segment whose samples live in memory of its own rather than in a trace's arena. Live data
/// keeps a trace's newest samples and lets its oldest segments go one by one, which an arena,
/// whose runs are all forgotten together, cannot do.
class COwnedSegment : public CTraceSegment {
public:
    /// As CTraceSegment::Fill, with the samples in the segment's own memory.
    bool Fill(const VEX_GENERIC_TS *packet);

private:
    std::unique_ptr<int32_t[]> m_storage;
};

/// Labels name the lag of a live trace's newest sample once it is this far behind now ...
inline constexpr double kLateLabelSeconds = 30.0;
/// ... and a trace that has received nothing for this long is late.
inline constexpr double kLateChannelSeconds = 60.0;

/// One displayed channel: its identity, rate, amplitude window, layout and loaded segments.
class CTrace {
public:
    /// Copies the codes and the rate; amplitude windows start at -3000 .. 3000.
    CTrace(std::string station, std::string channel, std::string location, double sampleRate);
    CTrace(const CTrace &) = delete;
    CTrace &operator=(const CTrace &) = delete;
    virtual ~CTrace() = default;

    /// Deletes every segment; their sample memory is kept for the next load.
    void ClearSegments();
    /// Appends a segment filled from a decoded packet, whatever its begin time. Returns false,
    /// keeping no segment, when the samples could not be stored (see CTraceSegment::Fill).
    bool AddSegment(const VEX_GENERIC_TS *packet);
    /// Appends a segment of count samples copied into the arena, spanning begin .. end (the
    /// times of its first and last sample), with the trace's codes. Returns false, keeping no
    /// segment, when count is 0 or above INT32_MAX or the arena has no room.
    bool AddSamples(double begin, double end, const int32_t *samples, size_t count);

    /// The store the segments' samples live in.
    SampleArena &Arena() { return m_arena; }

    LiftedRect m_plotRect;
    LiftedRect m_bandRect;
    /// The network code of a trace read from a file; empty for a server's traces, whose names
    /// carry none.
    std::string m_network;
    std::string m_station;
    std::string m_channel;
    std::string m_location;
    double m_sampleRate;
    int32_t m_ampMin = -3000;
    int32_t m_ampMax = 3000;
    int32_t m_baseMin = -3000;
    int32_t m_baseMax = 3000;
    /// While live data is followed: seconds between now and the trace's newest sample, shown
    /// in its label once it passes kLateLabelSeconds; negative otherwise.
    double m_liveLag = -1.0;
    /// While live data is followed: nothing has arrived for kLateChannelSeconds, and the label
    /// is drawn in the late colour.
    bool m_late = false;
    std::vector<std::unique_ptr<CTraceSegment>> m_segments;

private:
    void ReserveSegmentSlot();

    SampleArena m_arena;
};
