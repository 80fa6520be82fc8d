#include "server/stream_store.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <libmseed.h>

namespace {

// mstl_free wants the address of the pointer, so it gets that of the by-value parameter.
struct TraceListDeleter {
    void operator()(MSTraceList *list) const { mstl_free(&list, 0); }
};
using TraceListPtr = std::unique_ptr<MSTraceList, TraceListDeleter>;

// Opens the file only to put the system's reason, from errno, into the error text.
bool checkReadable(const std::string &file, std::string *error) {
    FILE *fp = std::fopen(file.c_str(), "rb");
    if (!fp) {
        *error = "cannot open miniSEED file " + file + ": " + std::strerror(errno);
        return false;
    }
    std::fclose(fp);
    return true;
}

HalodStream *findStream(std::vector<HalodStream> *streams, const HalodName &name) {
    for (HalodStream &s : *streams)
        if (halodNameEqual(s.name, name))
            return &s;
    return nullptr;
}

// Converts one libmseed segment; false (with a warning) when its samples can't be served.
bool takeSegment(MSTraceSeg *seg, const std::string &label, HalodSegment *out,
                 std::vector<std::string> *warnings) {
    // The last argument lets the conversion drop fractions instead of failing on them. If it fails
    // anyway, the type stays 'f' or 'd' and the check below rejects the segment.
    if (seg->sampletype == 'f' || seg->sampletype == 'd')
        mstl_convertsamples(seg, 'i', 1);
    if (seg->sampletype != 'i' || seg->numsamples <= 0) {
        warnings->push_back(label + ": segment without integer samples left out");
        return false;
    }
    // libmseed counts time in ticks, HPTMODULUS to the second.
    out->begin = double(seg->starttime) / double(HPTMODULUS);
    out->count = seg->numsamples;
    const int32_t *data = static_cast<const int32_t *>(seg->datasamples);
    out->samples.assign(data, data + seg->numsamples);
    return true;
}

// The network is not part of the lookup, so traces that differ only in network share a stream,
// which keeps the network of the first.
void addTrace(MSTraceID *id, std::vector<HalodStream> *streams,
              std::vector<std::string> *warnings) {
    HalodName name = halodMakeName(id->station, id->channel, id->location);
    std::string label = std::string(id->srcname);
    HalodStream *stream = findStream(streams, name);
    for (MSTraceSeg *seg = id->first; seg; seg = seg->next) {
        HalodSrate srate = halodSrateFromRate(seg->samprate);
        if (srate.factor == 0) {
            warnings->push_back(label + ": sample rate " + std::to_string(seg->samprate) +
                                " can't be served, segment left out");
            continue;
        }
        if (stream && stream->rate != seg->samprate) {
            warnings->push_back(label + ": segment with a different sample rate left out");
            continue;
        }
        HalodSegment out;
        if (!takeSegment(seg, label, &out, warnings))
            continue;
        // Created only once a segment has been accepted, so a trace with nothing to serve leaves
        // no empty stream. This first segment also fixes the rate that later ones must equal.
        if (!stream) {
            streams->emplace_back();
            stream = &streams->back();
            stream->name = name;
            stream->network = id->network;
            stream->rate = seg->samprate;
            stream->srate = srate;
        }
        stream->segments.push_back(std::move(out));
    }
}

} // namespace

double HalodStream::sampleTime(const HalodSegment &seg, int64_t i) const {
    return seg.begin + double(i) / rate;
}

double HalodStream::oldest() const {
    return segments.empty() ? 0.0 : segments.front().begin;
}

double HalodStream::newest(double now) const {
    if (live) {
        // Segments lie in time order: the newest released sample is in the last one that has any.
        for (auto seg = segments.rbegin(); seg != segments.rend(); ++seg)
            if (int64_t due = dueCount(*seg, now); due > 0)
                return sampleTime(*seg, due - 1);
        return oldest() - 1.0 / rate;
    }
    double t = 0.0;
    for (const HalodSegment &seg : segments)
        t = std::max(t, sampleTime(seg, seg.count - 1));
    return t;
}

int64_t HalodStream::dueCount(const HalodSegment &seg, double now) const {
    if (!live)
        return seg.count;
    const double t = live->at(now);
    // The product rounds: the estimate is corrected against the sample times themselves, which
    // are what the packets carry and what a client compares with its clock.
    double estimate = std::clamp(std::floor((t - seg.begin) * rate), -1.0, double(seg.count - 1));
    int64_t last = int64_t(estimate);
    while (last >= 0 && sampleTime(seg, last) > t)
        --last;
    while (last + 1 < seg.count && sampleTime(seg, last + 1) <= t)
        ++last;
    return last + 1;
}

void HalodStream::fill(const HalodSegment &seg, int64_t first, size_t n, int32_t *out) const {
    if (synthetic)
        synthetic->fill(first, n, out);
    else
        std::memcpy(out, seg.samples.data() + first, n * sizeof(int32_t));
}

bool HalodStream::window(const HalodSegment &seg, double begin, double end, int64_t *first,
                         int64_t *last) const {
    // In samples, not seconds. At 100 samples per second it is 0.0101, so a begin that rounding
    // puts at position 5.00001 still selects sample 5 instead of 6.
    const double tol = 0.01 + 1e-6 * rate;
    const double count = double(seg.count);
    // Clamped in floating point first: a far-off time must not overflow the conversion.
    double lo = std::clamp(std::ceil((begin - seg.begin) * rate - tol), 0.0, count);
    // The limits make an empty result come out as first > last: a begin past the segment gives
    // first = count, above any last, and an end before it gives last = -1.
    double hi = end == HALOD_TIME_FOREVER
                    ? count - 1
                    : std::clamp(std::floor((end - seg.begin) * rate + tol), -1.0, count - 1);
    *first = int64_t(lo);
    *last = int64_t(hi);
    return *first <= *last;
}

bool halodLoadMseed(const std::vector<std::string> &files, std::vector<HalodStream> *streams,
                    std::string *error, std::vector<std::string> *warnings) {
    if (files.empty())
        return true;
    MSTraceList *raw = nullptr;
    for (const std::string &file : files) {
        if (!checkReadable(file, error)) {
            TraceListPtr discard(raw);
            return false;
        }
        // Each call adds to the same list, so a channel split over several files can join up.
        // Negative tolerances select libmseed's defaults.
        int rc = ms_readtracelist(&raw, file.c_str(), 0, -1.0, -1.0, 0, 1, 1, 0);
        if (rc != MS_NOERROR) {
            TraceListPtr discard(raw);
            *error = "cannot read miniSEED file " + file + ": " + ms_errorstr(rc);
            return false;
        }
    }
    TraceListPtr list(raw);
    if (!list || list->numtraces == 0) {
        warnings->push_back("no miniSEED records found");
        return true;
    }
    // Conversion starts after the last file has been read, so a failed load leaves streams
    // unchanged.
    for (MSTraceID *id = list->traces; id; id = id->next)
        addTrace(id, streams, warnings);
    // Segments of one stream may come from several traces, and oldest relies on the earliest being
    // in front.
    for (HalodStream &s : *streams)
        std::sort(s.segments.begin(), s.segments.end(),
                  [](const HalodSegment &a, const HalodSegment &b) { return a.begin < b.begin; });
    return true;
}

bool halodAddSynthetic(const HalodSyntheticSpec &spec, std::vector<HalodStream> *streams,
                       std::string *error) {
    HalodStream stream;
    stream.name = halodMakeName(spec.sta, spec.cha, spec.loc);
    const std::string label = halodNameText(stream.name);
    if (findStream(streams, stream.name)) {
        *error = "stream " + label + " is given twice";
        return false;
    }
    stream.srate = halodSrateFromRate(spec.rate);
    if (stream.srate.factor == 0) {
        *error = "stream " + label + ": sample rate must lie between 1/32767 and 32767";
        return false;
    }
    double count = spec.live ? double(HALOD_LIVE_SAMPLES)
                             : std::ceil((spec.end - spec.begin) * spec.rate - 0.01);
    if (!(count >= 1) || count > 9e15) {
        *error = "stream " + label + ": the end must lie at least one sample after the begin";
        return false;
    }
    stream.rate = spec.rate;
    stream.segments.push_back(HalodSegment{spec.begin, int64_t(count), {}});
    stream.synthetic = std::make_shared<const HalodSynthetic>(halodHashText(label.c_str()));
    if (spec.live)
        stream.live = HalodReleaseClock{};
    streams->push_back(std::move(stream));
    return true;
}

void halodSortStreams(std::vector<HalodStream> *streams) {
    std::stable_sort(
        streams->begin(), streams->end(),
        [](const HalodStream &a, const HalodStream &b) { return halodNameLess(a.name, b.name); });
}
