#include "files/mseed_streams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Rates that differ by less than this part are one rate, as miniSEED readers take them.
constexpr double kRateTolerance = 1e-4;

std::string RateText(double rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", rate);
    return text;
}

} // namespace

void CMseedStreams::BeginFile(uint64_t size) {
    m_fileSize = size;
    for (Stream &stream : m_streams)
        stream.fileSamples = 0;
}

CMseedStreams::Stream &CMseedStreams::Find(const MseedRecordSamples &record) {
    std::string key = std::string(record.network) + '\0' + record.station + '\0' + record.location +
                      '\0' + record.channel;
    const auto [it, added] = m_index.try_emplace(std::move(key), m_streams.size());
    if (added) {
        Stream &stream = m_streams.emplace_back();
        stream.trace =
            std::make_unique<CTrace>(record.station, record.channel, record.location, record.rate);
        stream.trace->m_network = record.network;
    }
    return m_streams[it->second];
}

// The samples go straight into the trace's arena. Before a stream's arena would need a new
// block, it reserves one for what the stream's share of the file so far says the rest of the
// file holds: a file of one stream then lands in one or two blocks, and a file of many
// interleaved streams in a few per stream. Room reserved beyond what comes is never touched,
// so it costs address space, not memory.
void CMseedStreams::MakeRoom(Stream &stream, const MseedRecordSamples &record) {
    SampleArena &arena = stream.trace->Arena();
    if (arena.Room() >= record.count)
        return;
    const uint64_t read = record.offset + record.length;
    const uint64_t rest = m_fileSize > read ? m_fileSize - read : 0;
    const double share = double(stream.fileSamples + record.count) / double(read);
    arena.Reserve(record.count + size_t(share * double(rest)));
}

bool CMseedStreams::Add(const MseedRecordSamples &record) {
    Stream &stream = Find(record);
    CTrace &trace = *stream.trace;
    if (!stream.rateNoted &&
        std::fabs(record.rate - trace.m_sampleRate) > kRateTolerance * trace.m_sampleRate) {
        stream.rateNoted = true;
        m_problems.Record(record.offset, std::string(record.network) + "." + record.station + "." +
                                             record.location + "." + record.channel + " at " +
                                             RateText(record.rate) +
                                             " samples/s; the stream's first rate " +
                                             RateText(trace.m_sampleRate) + " is kept");
    }
    MakeRoom(stream, record);
    if (!trace.AddSamples(record.begin, record.end, record.samples, record.count)) {
        m_problems.Record(record.offset, "no memory for its samples");
        return false;
    }
    stream.fileSamples += record.count;
    m_samples += record.count;
    return true;
}

std::vector<std::unique_ptr<CTrace>> CMseedStreams::Finish() {
    std::vector<std::unique_ptr<CTrace>> traces;
    traces.reserve(m_streams.size());
    for (Stream &stream : m_streams) {
        auto &segments = stream.trace->m_segments;
        std::stable_sort(segments.begin(), segments.end(),
                         [](const auto &a, const auto &b) { return a->m_begin < b->m_begin; });
        traces.push_back(std::move(stream.trace));
    }
    m_streams.clear();
    m_index.clear();
    return traces;
}
