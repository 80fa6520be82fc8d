#pragma once
// Framing and decoding the records of one miniSEED file, fed in pieces as the file is read.
// Each record is checked against its own header (length, encoding, sample count, data offset)
// before libmseed decodes it from exactly the bytes its length declares; a Steim record's
// decoded samples are checked against the record's own check value. What cannot be read is
// stepped over to the next record header with a problem.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "files/mseed_header.h"
#include "files/mseed_problems.h"
#include "files/mseed_streams.h"

struct MSRecord_s;

class CMseedScanner {
public:
    CMseedScanner(CMseedStreams &streams, CMseedProblems &problems);
    ~CMseedScanner();
    CMseedScanner(const CMseedScanner &) = delete;
    CMseedScanner &operator=(const CMseedScanner &) = delete;

    /// Starts a file.
    void BeginFile();
    /// Reads the records in data[0, size), which starts at the file's offset. Returns the bytes
    /// used: the rest, the start of a record not yet whole, must come again at the front of the
    /// next piece. atEnd: nothing follows, and every byte is used. Stops early, when cancel is
    /// raised, before the next record.
    size_t Feed(const uint8_t *data, size_t size, uint64_t offset, bool atEnd,
                const std::atomic<bool> *cancel);
    /// Ends the file; false when it held no record header at all.
    bool EndFile();

    bool Cancelled() const { return m_cancelled; }
    uint64_t Records() const { return m_records; }

private:
    void StartSkip(uint64_t offset, const char *reason);
    size_t SkipToRecord(const uint8_t *data, size_t size, bool atEnd);
    void EndSkip(uint64_t offset);
    uint32_t NextRecordWithin(const uint8_t *data, const MseedHeader &header) const;
    void Decode(const uint8_t *data, const MseedHeader &header, uint64_t offset);
    bool Check(const MseedHeader &header, uint64_t offset);
    bool CheckSteim(const uint8_t *data, const MseedHeader &header, uint64_t offset);

    CMseedStreams &m_streams;
    CMseedProblems &m_problems;
    MSRecord_s *m_msr = nullptr; // libmseed's decoding state, its sample buffer reused
    bool m_sawRecord = false;
    bool m_cancelled = false;
    uint64_t m_records = 0;
    // A run of bytes being stepped over: where it began, and why.
    bool m_skipping = false;
    uint64_t m_skipStart = 0;
    uint64_t m_fileEnd = 0; // the offset after the bytes fed so far
    const char *m_skipReason = "";
};
