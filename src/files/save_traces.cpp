#include "files/save_traces.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "display/trace.h"
#include "files/output_file.h"
#include "files/sample_sink.h"

namespace {

// A sample this close to an end of the view, in samples, lies on it: times carried as doubles
// put a sample meant to be on the edge a rounding error to either side.
constexpr double kEdgeSamples = 1e-6;

// The samples of one segment inside the view: the first and the count.
struct SegmentPart {
    size_t first = 0;
    size_t count = 0;
};

double IntervalOf(const CTrace &trace, const CTraceSegment &segment) {
    if (trace.m_sampleRate > 0.0 && std::isfinite(trace.m_sampleRate))
        return 1.0 / trace.m_sampleRate;
    return segment.m_count > 1 ? (segment.m_end - segment.m_begin) / (segment.m_count - 1) : 0.0;
}

SegmentPart InsideView(const CTraceSegment &segment, double interval, TimeWindow view) {
    if (segment.m_count <= 0)
        return {};
    const double n = double(segment.m_count);
    double first = 0.0;
    double last = n - 1.0;
    if (interval > 0.0) {
        first = std::max(0.0, std::ceil((view.begin - segment.m_begin) / interval - kEdgeSamples));
        last = std::min(last, std::floor((view.end - segment.m_begin) / interval + kEdgeSamples));
    } else if (segment.m_begin < view.begin || segment.m_begin > view.end) {
        return {};
    }
    if (!(first <= last)) // NaN from a view that is not set, too
        return {};
    return {size_t(first), size_t(last - first) + 1};
}

VEX_STREAM_NAME NameOf(const CTrace &trace) {
    VEX_STREAM_NAME name;
    std::strncpy(name.sta, trace.m_station.c_str(), sizeof name.sta - 1);
    std::strncpy(name.chn, trace.m_channel.c_str(), sizeof name.chn - 1);
    std::strncpy(name.loc, trace.m_location.c_str(), sizeof name.loc - 1);
    return name;
}

// Hands the samples of the displayed traces inside view to sink (network and name first);
// counts them in *samples.
bool WriteTraces(SampleSink &sink, TraceList traces, const CDisplayList &display, TimeWindow view,
                 uint64_t *samples, std::string *error) {
    for (int p = 0; p < display.GetCount(); ++p) {
        const CTrace *trace = DisplayedTrace(traces, display, p);
        if (trace == nullptr)
            continue;
        sink.setNetwork(trace->m_network);
        const VEX_STREAM_NAME name = NameOf(*trace);
        for (const auto &segment : trace->m_segments) {
            const double interval = IntervalOf(*trace, *segment);
            const SegmentPart part = InsideView(*segment, interval, view);
            if (part.count == 0)
                continue;
            const double begin = segment->m_begin + double(part.first) * interval;
            if (!sink.write(name, begin, interval, segment->m_samples + part.first, part.count)) {
                *error = sink.error();
                return false;
            }
            *samples += part.count;
        }
    }
    return true;
}

const char *const kNothingToSave = "the view holds no samples of the displayed traces";

} // namespace

bool SaveTracesAsMseed(TraceList traces, const CDisplayList &display, TimeWindow view,
                       const std::string &path, std::string *error) {
    std::unique_ptr<SampleSink> sink =
        cliMseedSink(path, kSavedRecordLength, CliEncoding::Steim2, error);
    if (!sink)
        return false;
    uint64_t samples = 0;
    const bool written = WriteTraces(*sink, traces, display, view, &samples, error);
    // Without samples nothing is packed, and the sink leaves the file alone.
    if (!sink->finish(written && samples > 0)) {
        if (written)
            *error = sink->error();
        return false;
    }
    if (written && samples == 0)
        *error = kNothingToSave;
    return written && samples > 0;
}

bool SaveTracesAsText(TraceList traces, const CDisplayList &display, TimeWindow view,
                      const std::string &path, std::string *error) {
    CliOutputFile out;
    if (!out.open(path, error))
        return false;
    std::unique_ptr<SampleSink> sink = cliTextSink(out.stream());
    uint64_t samples = 0;
    if (!WriteTraces(*sink, traces, display, view, &samples, error))
        return false;
    if (!sink->finish(true)) {
        *error = sink->error();
        return false;
    }
    if (samples == 0) {
        *error = kNothingToSave;
        return false;
    }
    return out.commit(error);
}
