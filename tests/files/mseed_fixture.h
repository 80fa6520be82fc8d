#pragma once
// miniSEED records for the reading tests, packed by libmseed, and the files they are put in.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libmseed.h>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct RecordSpec {
    const char *network = "XX";
    const char *station = "AAA";
    const char *location = "00";
    const char *channel = "HHZ";
    double rate = 100.0;
    hptime_t start = 0; ///< microseconds since 1970
    int8_t encoding = DE_STEIM2;
    int reclen = 512;
};

inline void AppendRecord(char *record, int reclen, void *user) {
    auto *out = static_cast<Bytes *>(user);
    out->insert(out->end(), record, record + reclen);
}

/// The records libmseed packs of samples (as type 'i', or 'f' or 'a' for those encodings).
inline Bytes PackRecords(const RecordSpec &spec, const std::vector<int32_t> &samples) {
    MSRecord *msr = msr_init(nullptr);
    std::snprintf(msr->network, sizeof msr->network, "%s", spec.network);
    std::snprintf(msr->station, sizeof msr->station, "%s", spec.station);
    std::snprintf(msr->location, sizeof msr->location, "%s", spec.location);
    std::snprintf(msr->channel, sizeof msr->channel, "%s", spec.channel);
    msr->starttime = spec.start;
    msr->samprate = spec.rate;
    msr->reclen = spec.reclen;
    msr->encoding = spec.encoding;
    msr->byteorder = 1;
    // The fixed header holds tenths of milliseconds; blockette 1001 the microseconds.
    blkt_1001_s b1001 = {};
    if (spec.start % 100 != 0)
        msr_addblockette(msr, reinterpret_cast<char *>(&b1001), sizeof b1001, 1001, 0);
    std::vector<int32_t> ints = samples;
    std::vector<float> floats(samples.begin(), samples.end());
    std::string text(samples.size(), 'x');
    if (spec.encoding == DE_FLOAT32) {
        msr->sampletype = 'f';
        msr->datasamples = floats.data();
    } else if (spec.encoding == DE_ASCII) {
        msr->sampletype = 'a';
        msr->datasamples = text.data();
    } else {
        msr->sampletype = 'i';
        msr->datasamples = ints.data();
    }
    msr->numsamples = int64_t(samples.size());
    Bytes out;
    int64_t packed = 0;
    EXPECT_GT(msr_pack(msr, AppendRecord, &out, &packed, 1, 0), 0);
    EXPECT_EQ(packed, int64_t(samples.size()));
    msr->datasamples = nullptr;
    msr_free(&msr);
    return out;
}

/// A noisy random walk of n samples, different for each seed.
inline std::vector<int32_t> Walk(size_t n, uint32_t seed, int32_t step = 200) {
    std::vector<int32_t> v(n);
    uint32_t state = seed * 2654435761u + 1;
    int32_t value = int32_t(seed) * 1000;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        value += int32_t(state >> 16) % (2 * step + 1) - step;
        v[i] = value;
    }
    return v;
}

/// A directory of its own for a test's files, removed with what it holds.
class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/quaver-files-XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string Path(const std::string &name) const { return path_ + "/" + name; }
    std::string Write(const std::string &name, const Bytes &bytes) const {
        const std::string path = Path(name);
        std::FILE *f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr) << path;
        if (f) {
            if (!bytes.empty()) {
                EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
            }
            std::fclose(f);
        }
        return path;
    }

private:
    std::string path_;
};

inline Bytes Join(const std::vector<Bytes> &parts) {
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
