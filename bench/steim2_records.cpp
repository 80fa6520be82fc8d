/*
 * Turns int32 samples into Steim-2 miniSEED records with libmseed and reads them back. Both
 * writers go through pack and differ in the record handler they pass: one gathers the records in
 * memory, the other writes them to a stdio stream. The reader steps through the gathered bytes by
 * the fixed record length, which therefore has to be the one pack used.
 */
#include "steim2_records.h"

#include <cstdio>
#include <cstring>
#include <libmseed.h>
#include <vector>

namespace {

// The bytes are copied because libmseed reuses its record buffer for the next record.
void appendRecord(char *record, int reclen, void *user) {
    auto *out = static_cast<Steim2Records *>(user);
    out->bytes.insert(out->bytes.end(), record, record + reclen);
    ++out->count;
}

struct FileSink {
    std::FILE *file;
    bool ok = true;
};

// The handler can't stop the packer, so after a failed write ok stays false and the remaining
// records are dropped.
void writeRecord(char *record, int reclen, void *user) {
    auto *sink = static_cast<FileSink *>(user);
    sink->ok = sink->ok && std::fwrite(record, size_t(reclen), 1, sink->file) == 1;
}

// Packs samples at 100 samples/s as stream XX.station.00.channel from start into Steim-2 records
// handed to handler; the samples packed, or -1.
int64_t pack(const std::vector<int32_t> &samples, const char *station, const char *channel,
             const char *start, void (*handler)(char *, int, void *), void *user) {
    MSRecord *msr = msr_init(nullptr);
    std::strcpy(msr->network, "XX");
    std::snprintf(msr->station, sizeof msr->station, "%s", station);
    std::strcpy(msr->location, "00");
    std::snprintf(msr->channel, sizeof msr->channel, "%s", channel);
    msr->starttime = ms_timestr2hptime(const_cast<char *>(start));
    msr->samprate = 100.0;
    msr->reclen = kSteim2RecordLength;
    msr->encoding = DE_STEIM2;
    msr->byteorder = 1;
    msr->sampletype = 'i';
    // The packer works on its own copy: it may move samples it has not packed yet.
    std::vector<int32_t> copy = samples;
    msr->datasamples = copy.data();
    msr->numsamples = int64_t(samples.size());
    int64_t packed = 0;
    // The 1 asks the packer to flush: without it, samples that don't fill a last record would stay
    // unpacked and the count would fall short.
    if (msr_pack(msr, handler, user, &packed, 1, 0) < 0)
        packed = -1;
    msr->datasamples = nullptr; // the copy is freed by its vector
    msr_free(&msr);
    return packed;
}

} // namespace

Steim2Records packSteim2(const std::vector<int32_t> &samples) {
    Steim2Records out;
    const int64_t packed = pack(samples, "BENCH", "HHZ", "2010-02-27T00:00:00", appendRecord, &out);
    if (packed < 0)
        return Steim2Records{};
    out.samples = size_t(packed);
    return out;
}

bool writeSteim2(std::FILE *file, const std::vector<int32_t> &samples, const char *station,
                 const char *channel) {
    FileSink sink{file};
    const int64_t packed =
        pack(samples, station, channel, "1970-01-01T00:00:00", writeRecord, &sink);
    return sink.ok && packed == int64_t(samples.size());
}

size_t unpackSteim2(const Steim2Records &records,
                    void (*sink)(const int32_t *samples, size_t n, void *user), void *user) {
    // The first unpack allocates msr and later ones reuse it, so a sink must copy samples it wants
    // to keep.
    MSRecord *msr = nullptr;
    size_t total = 0;
    char *record = const_cast<char *>(records.bytes.data());
    for (size_t r = 0; r < records.count; ++r, record += kSteim2RecordLength) {
        if (msr_unpack(record, kSteim2RecordLength, &msr, 1, 0) != MS_NOERROR ||
            msr->sampletype != 'i') {
            // Samples of earlier records have already gone to sink by now; only the returned 0
            // tells of the failure.
            total = 0;
            break;
        }
        if (sink != nullptr)
            sink(static_cast<const int32_t *>(msr->datasamples), size_t(msr->numsamples), user);
        total += size_t(msr->numsamples);
    }
    msr_free(&msr);
    return total;
}
