#pragma once
// The traces of one stream for the miniSEED sink. libmseed's trace group decides, as it always
// has, which trace a packet continues (within half a sample) or whether it starts a new one, and
// keeps each trace's span and sample count; the samples then move from the trace's buffer,
// empty before the packet, to one of our own that keeps its memory. The group's buffers grew by
// reallocation with every packet and shrank after every packing, so that large ones were mapped
// afresh again and again (a page fault for every 1024 samples). Packing is what mst_pack does
// with a template: msr_pack over the trace's samples, then the trace starts at the first sample
// left.

#include <cstdint>
#include <libmseed.h>
#include <memory>
#include <string>
#include <vector>

class CliMseedTraces {
public:
    CliMseedTraces();
    ~CliMseedTraces();
    CliMseedTraces(const CliMseedTraces &) = delete;
    CliMseedTraces &operator=(const CliMseedTraces &) = delete;
    CliMseedTraces(CliMseedTraces &&) = default;
    CliMseedTraces &operator=(CliMseedTraces &&) = default;

    /// False when there was no memory for the group.
    bool ready() const { return group_ != nullptr; }
    /// Adds the samples of a packet that packet describes (names, quality, start time, rate,
    /// sample count and type 'i', no samples of its own). False when the group can't take it.
    bool add(MSRecord *packet, const int32_t *samples);
    /// Samples held in all traces.
    int64_t held() const { return held_; }
    /// Packs each trace in records of recordLength bytes in encoding, handed to onRecord with
    /// data: the full records, or everything when flush. False with the reason in error, which
    /// names the stream by label.
    bool pack(int recordLength, int8_t encoding, bool flush, void (*onRecord)(char *, int, void *),
              void *data, const std::string &label, std::string *error);

private:
    struct GroupFree {
        void operator()(MSTraceGroup *g) const { mst_freegroup(&g); }
    };
    struct Trace {
        MSTrace *trace;               ///< the group's, with its span and packing state
        std::vector<int32_t> samples; ///< as many as the trace's sample count
    };

    Trace *find(const MSTrace *trace);
    bool packTrace(Trace &t, int recordLength, int8_t encoding, bool flush,
                   void (*onRecord)(char *, int, void *), void *data, const std::string &label,
                   std::string *error);

    std::unique_ptr<MSTraceGroup, GroupFree> group_;
    std::vector<Trace> traces_;
    int64_t held_ = 0;
};
