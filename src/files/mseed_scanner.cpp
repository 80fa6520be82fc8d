/*
 * Turns a file's bytes, given in pieces, into decoded samples for CMseedStreams and texts for
 * CMseedProblems. Feed judges the header at its position, then asks for more bytes, opens a skip
 * or hands a whole record to Decode, which unpacks it into the shared m_msr. A skip can outlast
 * one piece, so its state stays in members until a valid header or EndFile closes it. Each file
 * needs BeginFile, Feed and EndFile in that order; the record count and the cancelled flag carry
 * over between files.
 */
#include "files/mseed_scanner.h"

#include <cmath>
#include <cstring>
#include <libmseed.h>
#include <mutex>
#include <string>

namespace {

constexpr size_t kFixedHeader = 48;
constexpr size_t kSteimFrame = 64;

void DropMessage(char *) {}

// libmseed prints what it finds wrong with a record on standard error. Every such record
// becomes a problem of the read instead, so its messages are dropped, for the whole process:
// the library's log is global.
void SilenceLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { ms_loginit(DropMessage, nullptr, DropMessage, nullptr); });
}

// Builds the value unsigned, since a top byte of 0x80 or more does not fit a signed shift.
int32_t Read32(const uint8_t *p, bool big) {
    const uint32_t v =
        big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
            : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    return int32_t(v);
}

bool IsSteim(uint8_t encoding) {
    return encoding == DE_STEIM1 || encoding == DE_STEIM2;
}

} // namespace

CMseedScanner::CMseedScanner(CMseedStreams &streams, CMseedProblems &problems)
    : m_streams(streams), m_problems(problems) {
    SilenceLibraryLog();
}

CMseedScanner::~CMseedScanner() {
    msr_free(&m_msr);
}

void CMseedScanner::BeginFile() {
    m_sawRecord = false;
    m_skipping = false;
    m_fileEnd = 0;
}

size_t CMseedScanner::Feed(const uint8_t *data, size_t size, uint64_t offset, bool atEnd,
                           const std::atomic<bool> *cancel) {
    // Set before the loop because SkipToRecord and EndFile work out file offsets from it.
    m_fileEnd = offset + size;
    size_t pos = 0;
    while (pos < size) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            m_cancelled = true;
            break;
        }
        const uint8_t *record = data + pos;
        const size_t rest = size - pos;
        const uint64_t at = offset + pos;
        if (m_skipping) {
            pos += SkipToRecord(record, rest, atEnd);
            if (m_skipping) // no header yet: all of it was skipped, or its tail must come again
                return pos;
            continue;
        }
        MseedHeader header;
        const MseedHeaderCheck check = ParseMseedHeader(record, rest, &header);
        if (check == MseedHeaderCheck::NeedMore) {
            if (!atEnd)
                return pos;
            m_problems.Record(at, "truncated: " + std::to_string(rest) +
                                      " bytes, not a whole record header");
            return size;
        }
        if (check != MseedHeaderCheck::Valid) {
            // A header without a length still counts as a record seen, which keeps EndFile from
            // replacing the file's problems with the one for no records.
            m_sawRecord = m_sawRecord || check == MseedHeaderCheck::NoLength;
            StartSkip(at, check == MseedHeaderCheck::NoLength
                              ? "a record header without a blockette 1000 giving its length"
                              : "no miniSEED record header");
            // The byte at pos has been judged, so the search starts one further on while the
            // skip's start stays put: a bad byte at 1000 and a valid header at 1512 give 512 bytes
            // skipped.
            ++pos;
            continue;
        }
        m_sawRecord = true;
        // Nothing of a record is used until one piece holds all of it, so the caller must be able
        // to offer up to 1 MiB at once.
        if (header.length > rest) {
            if (!atEnd)
                return pos;
            m_problems.Record(at, "truncated: the record is " + std::to_string(header.length) +
                                      " bytes, " + std::to_string(rest) + " left in the file");
            return size;
        }
        if (const uint32_t next = NextRecordWithin(record, header)) {
            m_problems.Record(at, "declares " + std::to_string(header.length) +
                                      " bytes, but the next record starts " + std::to_string(next) +
                                      " bytes in");
            pos += next;
            continue;
        }
        Decode(record, header, at);
        pos += header.length;
    }
    return pos;
}

// Keeps only the pointer, so reason must outlive the skip, as string literals do.
void CMseedScanner::StartSkip(uint64_t offset, const char *reason) {
    m_skipping = true;
    m_skipStart = offset;
    m_skipReason = reason;
}

// Looks for the next record header byte by byte: records normally follow one another, but a
// file cut and joined, or a record of a wrong length, leaves them anywhere.
size_t CMseedScanner::SkipToRecord(const uint8_t *data, size_t size, bool atEnd) {
    for (size_t i = 0; i < size; ++i) {
        MseedHeader header;
        const MseedHeaderCheck check = ParseMseedHeader(data + i, size - i, &header);
        if (check == MseedHeaderCheck::Valid) {
            // The data ends where the piece ends, so the bytes left give the offset: with
            // m_fileEnd 5096, size 600 and i = 100, the header is at 5096 - 500 = 4596.
            EndSkip(m_fileEnd - (size - i));
            return i;
        }
        // The next piece may complete this header, so the search stops here with the skip still
        // open; at the end of the file such bytes are passed over like the rest.
        if (check == MseedHeaderCheck::NeedMore && !atEnd)
            return i;
    }
    return size;
}

void CMseedScanner::EndSkip(uint64_t offset) {
    m_skipping = false;
    m_problems.Record(m_skipStart, std::string(m_skipReason) + "; " +
                                       std::to_string(offset - m_skipStart) + " bytes skipped");
}

bool CMseedScanner::EndFile() {
    // An open skip is reported first, since m_problems.EndFile then adds the counts or drops the
    // file's lines.
    if (m_skipping)
        EndSkip(m_fileEnd);
    m_problems.EndFile(m_sawRecord, "holds no miniSEED records");
    return m_sawRecord;
}

// A record header at a record length's worth of bytes inside the record means that the length
// it declares is wrong: the record is left out, and reading goes on at the header found.
uint32_t CMseedScanner::NextRecordWithin(const uint8_t *data, const MseedHeader &header) const {
    // Record lengths are powers of two, so one declaring 4096 bytes is probed at 128, 256, 512,
    // 1024 and 2048, and the nearest valid header wins. A header cut off by the declared end does
    // not count.
    for (uint32_t inside = MINRECLEN; inside < header.length; inside *= 2) {
        MseedHeader next;
        if (ParseMseedHeader(data + inside, header.length - inside, &next) ==
            MseedHeaderCheck::Valid)
            return inside;
    }
    return 0;
}

bool CMseedScanner::Check(const MseedHeader &header, uint64_t offset) {
    const std::string encoding = "(encoding " + std::to_string(header.encoding) + ")";
    switch (header.encoding) {
    case DE_INT16:
    case DE_INT32:
    case DE_STEIM1:
    case DE_STEIM2:
        break;
    case DE_ASCII:
        m_problems.Record(offset, "text " + encoding + ", no samples");
        return false;
    case DE_FLOAT32:
    case DE_FLOAT64:
        m_problems.Record(offset, "floating-point samples " + encoding +
                                      " are not read: traces hold integers");
        return false;
    default:
        m_problems.Record(offset, "unknown encoding " + std::to_string(header.encoding));
        return false;
    }
    // Must precede the subtraction below, which would wrap for an offset past the length.
    if (header.dataOffset < kFixedHeader || header.dataOffset >= header.length) {
        m_problems.Record(offset, "data offset " + std::to_string(header.dataOffset) +
                                      " outside the record");
        return false;
    }
    const size_t bytes = header.length - header.dataOffset;
    // A 512-byte record with data at 64 has 448 bytes: room for 112 int32 samples, or for 7
    // Steim-2 frames of 105, which is 735.
    if (header.samples > MseedSampleCapacity(header.encoding, bytes)) {
        m_problems.Record(offset, "claims " + std::to_string(header.samples) +
                                      " samples, more than its " + std::to_string(bytes) +
                                      " bytes of data hold");
        return false;
    }
    return true;
}

// The last word of a Steim record's first frame but one is the value of its last sample: a
// corrupt difference anywhere shows there.
bool CMseedScanner::CheckSteim(const uint8_t *data, const MseedHeader &header, uint64_t offset) {
    static_assert(kSteimFrame >= 12);
    // Check has found room for at least one sample, hence a whole 64-byte frame, so bytes 8 to 11
    // of the data lie inside the record.
    const int32_t last = Read32(data + header.dataOffset + 8, header.bigEndianData);
    const auto *samples = static_cast<const int32_t *>(m_msr->datasamples);
    // The index is valid because Decode has already matched numsamples to a nonzero header count.
    if (samples[m_msr->numsamples - 1] == last)
        return true;
    m_problems.Record(offset, std::string("corrupt Steim-") +
                                  (header.encoding == DE_STEIM1 ? "1" : "2") +
                                  " data: the last sample does not match the record's check");
    return false;
}

void CMseedScanner::Decode(const uint8_t *data, const MseedHeader &header, uint64_t offset) {
    if (header.samples == 0)
        return; // a record without samples (an event or log record) has nothing to show
    if (!Check(header, offset))
        return;
    // libmseed does not write to the record; its interface is older than const.
    const int rc = msr_unpack(reinterpret_cast<char *>(const_cast<uint8_t *>(data)),
                              int(header.length), &m_msr, 1, 0);
    if (rc != MS_NOERROR) {
        m_problems.Record(offset, std::string("cannot decode: ") + ms_errorstr(rc));
        return;
    }
    // Settles that the buffer holds integers, in the number declared, before CheckSteim and the
    // code below read it as int32_t.
    if (m_msr->sampletype != 'i' || m_msr->numsamples != header.samples || !m_msr->datasamples) {
        m_problems.Record(offset, "decoded " + std::to_string(m_msr->numsamples) + " of " +
                                      std::to_string(header.samples) + " samples");
        return;
    }
    if (IsSteim(header.encoding) && !CheckSteim(data, header, offset))
        return;
    const double rate = m_msr->samprate;
    // Written as a negation so that NaN fails as well; the rate is a divisor below.
    if (!(rate > 0.0) || !std::isfinite(rate)) {
        m_problems.Record(offset, "no sample rate");
        return;
    }
    if (m_msr->starttime == HPTERROR) {
        m_problems.Record(offset, "no valid start time");
        return;
    }
    MseedRecordSamples samples;
    samples.network = m_msr->network;
    samples.station = m_msr->station;
    samples.location = m_msr->location;
    samples.channel = m_msr->channel;
    samples.rate = rate;
    samples.begin = double(m_msr->starttime) / HPTMODULUS;
    // The end is the time of the last sample, not one interval later: 100 samples at 100 per
    // second from 10.0 end at 10.99.
    samples.end = samples.begin + double(m_msr->numsamples - 1) / rate;
    // Points into the buffer that the next decode reuses, so the samples must be taken within Add.
    samples.samples = static_cast<const int32_t *>(m_msr->datasamples);
    samples.count = size_t(m_msr->numsamples);
    samples.offset = offset;
    samples.length = header.length;
    if (m_streams.Add(samples))
        ++m_records;
}
