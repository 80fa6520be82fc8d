#pragma once
// The traces a read builds: one per stream (network, station, location, channel), in the order
// the streams first appear, each record's samples one segment of its trace.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "display/trace.h"
#include "files/mseed_problems.h"

/// The samples of one decoded record and where it came from.
struct MseedRecordSamples {
    const char *network = "";
    const char *station = "";
    const char *location = "";
    const char *channel = "";
    double rate = 0.0;
    double begin = 0.0; ///< time of the first sample
    double end = 0.0;   ///< time of the last sample
    const int32_t *samples = nullptr;
    size_t count = 0;
    uint64_t offset = 0; ///< the record's offset in its file
    uint32_t length = 0; ///< and its length
};

class CMseedStreams {
public:
    explicit CMseedStreams(CMseedProblems &problems) : m_problems(problems) {}

    /// Starts the records of a file of size bytes.
    void BeginFile(uint64_t size);
    /// Adds the record's samples to its stream's trace; false, with a problem, when they
    /// could not be stored.
    bool Add(const MseedRecordSamples &record);
    /// The traces, each one's segments in time order (records of one begin in file order).
    std::vector<std::unique_ptr<CTrace>> Finish();

    uint64_t Samples() const { return m_samples; }

private:
    struct Stream {
        std::unique_ptr<CTrace> trace;
        uint64_t fileSamples = 0; ///< samples of the current file
        bool rateNoted = false;
    };

    Stream &Find(const MseedRecordSamples &record);
    void MakeRoom(Stream &stream, const MseedRecordSamples &record);

    CMseedProblems &m_problems;
    std::unordered_map<std::string, size_t> m_index;
    std::vector<Stream> m_streams;
    uint64_t m_fileSize = 0;
    uint64_t m_samples = 0;
};
