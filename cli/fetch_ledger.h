#pragma once
// What a fetch received, stream by stream, so that packets refused on the way are judged by what
// they held rather than counted as lost. A server may send a broken packet among good ones whose
// samples arrive anyway (in a packet before or after it); only the samples of a refused packet
// that no delivered packet brought, within the requested window and for a stream the request
// names, are missing.
//
// Spans are sample times from a packet's tofs to its tols. A stream's spans are kept merged, so a
// fetch that arrives in order holds one span per stream however many packets it takes.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vex/packet.h"
#include "vex/stream_name.h"

/// A run of missing samples of one stream, first and last sample time.
struct CliMissingSpan {
    std::string stream; ///< as cliStreamText writes it
    double first = 0;
    double last = 0;
};

class CliFetchLedger {
public:
    /// patterns: the streams asked for ('*' and '?' allowed), best as the server acknowledged
    /// them; begin, end: the window.
    CliFetchLedger(std::vector<VEX_STREAM_NAME> patterns, double begin, double end);

    /// Notes the samples of a delivered packet. True when they add samples not delivered before
    /// (the fetch made progress); a packet without samples or one repeating what came adds none.
    bool delivered(const VEX_GENERIC_TS &packet);
    /// Notes a refused packet by its header.
    void refused(const VEX_GENERIC_TS &header);
    /// Notes a refused frame too short to hold a packet header.
    void unreadable() { ++unreadable_; }

    /// What the refusals of one stream came to.
    struct StreamReport {
        std::string stream;
        uint64_t refused = 0;             ///< packets refused
        uint64_t unplaced = 0;            ///< of them, without a usable time span
        std::vector<CliMissingSpan> gaps; ///< samples they held that no packet delivered
    };
    /// One report per requested stream with refusals, in the order the streams first appeared.
    std::vector<StreamReport> reports() const;
    /// Refused packets of streams the request does not name, and the first such stream.
    uint64_t refusedElsewhere() const { return elsewhere_; }
    const std::string &firstElsewhere() const { return firstElsewhere_; }
    /// Refused frames too short to hold a header (they carry no samples).
    uint64_t refusedUnreadable() const { return unreadable_; }
    /// True when some refused packet's samples are missing or can't be placed in time.
    bool lost() const;

private:
    // Merged spans of sample times, first -> last, with the step that makes two spans adjacent.
    struct Spans {
        std::map<double, double> runs;
        void add(double first, double last, double step);
        /// The parts of first .. last not covered, as first and last sample times.
        std::vector<std::pair<double, double>> uncovered(double first, double last,
                                                         double step) const;
    };
    struct Stream {
        std::string text;
        double step = 0;        ///< the sample interval of its delivered packets; 0 until known
        double refusedStep = 0; ///< that of its refused packets, used until step is known
        Spans delivered;
        Spans refused;
        uint64_t refusedCount = 0;
        uint64_t unplaced = 0;
    };
    Stream &stream(const VEX_STREAM_NAME &name);
    bool requested(const VEX_STREAM_NAME &name) const;
    static double stepOf(const Stream &s);

    std::vector<VEX_STREAM_NAME> patterns_;
    double begin_;
    double end_;
    std::map<std::string, size_t> index_; // stream key -> position in streams_
    std::vector<Stream> streams_;
    uint64_t elsewhere_ = 0;
    std::string firstElsewhere_;
    uint64_t unreadable_ = 0;
};
