/*
 * Packs each run of samples into miniSEED records with libmseed and writes them to one file in the
 * order given. msr_pack hands every finished record to writeRecord, which receives the open file
 * as its user pointer.
 */
#include "mseed_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <libmseed.h>

namespace {

void writeRecord(char *record, int reclen, void *file) {
    std::fwrite(record, 1, size_t(reclen), static_cast<FILE *>(file));
}

// 11 is the size of MSRecord's code arrays; longer codes are cut.
void copyCode(char *out, const std::string &code) {
    std::snprintf(out, 11, "%s", code.c_str());
}

} // namespace

bool writeMseed(const std::string &path, const std::vector<MseedRun> &runs) {
    FILE *fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    bool ok = true;
    for (const MseedRun &run : runs) {
        MSRecord *msr = msr_init(nullptr);
        copyCode(msr->network, run.net);
        copyCode(msr->station, run.sta);
        copyCode(msr->location, run.loc);
        copyCode(msr->channel, run.cha);
        msr->starttime = hptime_t(std::llround(run.start * HPTMODULUS));
        msr->samprate = run.rate;
        msr->reclen = 512;
        msr->encoding = DE_STEIM2;
        msr->byteorder = 1;
        std::vector<int32_t> samples = run.samples;
        msr->datasamples = samples.data();
        msr->numsamples = int64_t(samples.size());
        msr->sampletype = 'i';
        int64_t packed = 0;
        // The 1 flushes the last, partly filled record. Packing comes before && ok, so later runs
        // are still written after a failure.
        ok = msr_pack(msr, writeRecord, fp, &packed, 1, 0) > 0 && ok;
        msr->datasamples = nullptr; // ours, not libmseed's to free
        msr_free(&msr);
    }
    return std::fclose(fp) == 0 && ok;
}
