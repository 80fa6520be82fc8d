#include "files/mseed_traces.h"

#include <cstdlib>
#include <cstring>

namespace {

struct MsrFree {
    void operator()(MSRecord *m) const {
        m->datasamples = nullptr; // borrowed
        m->ststate = nullptr;     // the trace's
        msr_free(&m);
    }
};
using MsrPtr = std::unique_ptr<MSRecord, MsrFree>;

} // namespace

CliMseedTraces::CliMseedTraces() : group_(mst_initgroup(nullptr)) {}

CliMseedTraces::~CliMseedTraces() = default;

CliMseedTraces::Trace *CliMseedTraces::find(const MSTrace *trace) {
    for (Trace &t : traces_)
        if (t.trace == trace)
            return &t;
    return nullptr;
}

// The group takes the packet as it always has, samples and all, into a trace whose own buffer
// is empty: it keeps the span and the sample count, and the samples move on to ours, at the
// front when the packet went before the trace. Where it went, mst_findadjacent says with the
// arguments mst_addmsrtogroup passes it (no quality match, the default tolerances).
bool CliMseedTraces::add(MSRecord *packet, const int32_t *samples) {
    if (!group_)
        return false;
    flag whence = 0;
    const MSTrace *adjacent = mst_findadjacent(
        group_.get(), &whence, 0, packet->network, packet->station, packet->location,
        packet->channel, packet->samprate, -1.0, packet->starttime, msr_endtime(packet), -1.0);
    packet->datasamples = const_cast<int32_t *>(samples);
    MSTrace *trace = mst_addmsrtogroup(group_.get(), packet, 0, -1.0, -1.0);
    packet->datasamples = nullptr;
    if (trace == nullptr)
        return false;
    // Nothing was added to a trace when the packet has no time coverage.
    const auto n = size_t(trace->numsamples);
    Trace *t = find(trace);
    if (t == nullptr)
        t = &traces_.emplace_back(Trace{trace, {}});
    const bool front = adjacent == trace && whence == 2;
    t->samples.insert(front ? t->samples.begin() : t->samples.end(), samples, samples + n);
    std::free(trace->datasamples);
    trace->datasamples = nullptr;
    trace->numsamples = 0;
    held_ += int64_t(n);
    return true;
}

bool CliMseedTraces::pack(int recordLength, int8_t encoding, bool flush,
                          void (*onRecord)(char *, int, void *), void *data,
                          const std::string &label, std::string *error) {
    // In the group's order, as mst_packgroup would.
    for (MSTrace *mst = group_ ? group_->traces : nullptr; mst != nullptr; mst = mst->next) {
        Trace *t = find(mst);
        if (t != nullptr && !t->samples.empty() &&
            !packTrace(*t, recordLength, encoding, flush, onRecord, data, label, error))
            return false;
    }
    return true;
}

// mst_pack with a template of the trace's names, quality, start, rate and type that carries
// blockette 1001, so that the start times keep their microseconds (the plain header holds
// tenths of milliseconds). Each call numbers its records from 1, as a new template does.
bool CliMseedTraces::packTrace(Trace &t, int recordLength, int8_t encoding, bool flush,
                               void (*onRecord)(char *, int, void *), void *data,
                               const std::string &label, std::string *error) {
    MSTrace *mst = t.trace;
    if (mst->ststate == nullptr)
        mst->ststate = static_cast<StreamState *>(std::calloc(1, sizeof(StreamState)));
    MsrPtr tmpl(msr_init(nullptr));
    blkt_1001_s b1001 = {};
    if (mst->ststate == nullptr || !tmpl ||
        msr_addblockette(tmpl.get(), reinterpret_cast<char *>(&b1001), sizeof b1001, 1001, 0) ==
            nullptr) {
        *error = "out of memory";
        return false;
    }
    std::memcpy(tmpl->network, mst->network, sizeof tmpl->network);
    std::memcpy(tmpl->station, mst->station, sizeof tmpl->station);
    std::memcpy(tmpl->location, mst->location, sizeof tmpl->location);
    std::memcpy(tmpl->channel, mst->channel, sizeof tmpl->channel);
    tmpl->dataquality = mst->dataquality;
    tmpl->reclen = recordLength;
    tmpl->encoding = encoding;
    tmpl->byteorder = 1;
    tmpl->starttime = mst->starttime;
    tmpl->samprate = mst->samprate;
    tmpl->datasamples = t.samples.data();
    tmpl->numsamples = int64_t(t.samples.size());
    tmpl->sampletype = mst->sampletype;
    tmpl->ststate = mst->ststate;
    int64_t packed = 0;
    const int records = msr_pack(tmpl.get(), onRecord, data, &packed, flush ? 1 : 0, 0);
    if (packed > 0) {
        mst->starttime = tmpl->starttime; // msr_pack's start of the next record
        t.samples.erase(t.samples.begin(), t.samples.begin() + packed);
        if (t.samples.empty()) // flushed: a trace a gap ended keeps no memory
            std::vector<int32_t>().swap(t.samples);
        mst->samplecnt -= packed;
        held_ -= packed;
    }
    if (records < 0) {
        *error = "cannot pack the samples of " + label + " into records";
        return false;
    }
    return true;
}
