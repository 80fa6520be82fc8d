#pragma once
// Where fetched samples go: text lines on a stream, or miniSEED records in a file. The fetch loop
// hands every packet over as 32-bit samples with its first sample's time and sample interval.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "files/mseed_encoding.h"
#include "vex/stream_name.h"

class SampleSink {
public:
    virtual ~SampleSink() = default;
    /// Takes n samples, the first at tofs, one every interval seconds. False with the reason in
    /// error() when they can't be written.
    virtual bool write(const VEX_STREAM_NAME &name, double tofs, double interval,
                       const int32_t *samples, size_t n) = 0;
    /// Writes whatever is still buffered. A miniSEED file replaces the named file when the fetch
    /// is complete or brought samples; otherwise that file is left as it was. False on failure.
    virtual bool finish(bool complete) = 0;
    const std::string &error() const { return error_; }
    /// The network code of the streams written from now on (none at first): miniSEED records
    /// carry it and keep streams of different networks apart; text lines have no place for it.
    void setNetwork(std::string network) { network_ = std::move(network); }

protected:
    std::string error_;
    std::string network_;
};

/// "STA.CHA.LOC TIME VALUE" lines on out; everyPacket: each packet's lines written and flushed
/// as it comes (as on a terminal) rather than gathered into large writes.
std::unique_ptr<SampleSink> cliTextSink(FILE *out, bool everyPacket = false);

/// miniSEED records of recordLength bytes written to path as CliOutputFile does: a regular file
/// (a link's target) is replaced when finish keeps the output, a FIFO or character device gets
/// the records as they are packed. follow: every full record written and flushed at once, into
/// the named file itself (CliOutputFile's inPlace). Null with the reason in error when path
/// can't be opened.
std::unique_ptr<SampleSink> cliMseedSink(const std::string &path, int recordLength,
                                         CliEncoding encoding, std::string *error,
                                         bool follow = false);
