#include "steim2_records.h"

#include <cstring>
#include <libmseed.h>
#include <vector>

namespace {

void appendRecord(char *record, int reclen, void *user) {
    auto *out = static_cast<Steim2Records *>(user);
    out->bytes.insert(out->bytes.end(), record, record + reclen);
    ++out->count;
}

} // namespace

Steim2Records packSteim2(const std::vector<int32_t> &samples) {
    Steim2Records out;
    MSRecord *msr = msr_init(nullptr);
    std::strcpy(msr->network, "XX");
    std::strcpy(msr->station, "BENCH");
    std::strcpy(msr->location, "00");
    std::strcpy(msr->channel, "HHZ");
    msr->starttime = ms_timestr2hptime(const_cast<char *>("2010-02-27T00:00:00"));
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
    if (msr_pack(msr, appendRecord, &out, &packed, 1, 0) < 0)
        out = Steim2Records{};
    else
        out.samples = size_t(packed);
    msr->datasamples = nullptr; // the samples belong to the caller
    msr_free(&msr);
    return out;
}

size_t unpackSteim2(const Steim2Records &records,
                    void (*sink)(const int32_t *samples, size_t n, void *user), void *user) {
    MSRecord *msr = nullptr;
    size_t total = 0;
    char *record = const_cast<char *>(records.bytes.data());
    for (size_t r = 0; r < records.count; ++r, record += kSteim2RecordLength) {
        if (msr_unpack(record, kSteim2RecordLength, &msr, 1, 0) != MS_NOERROR ||
            msr->sampletype != 'i') {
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
