// miniSEED output through libmseed. Each stream keeps a trace group; libmseed merges a packet
// into the trace it continues (within half a sample) or starts a new trace after a gap. Full
// records are packed as samples accumulate, so memory stays bounded however long the fetch;
// finish packs the rest. Steim-2 stores differences of at most 30 bits: a stream whose samples
// jump further is flushed and continues in int32 records.

#include <cerrno>
#include <cmath>
#include <cstring>
#include <libmseed.h>
#include <vector>

#include "cli/cli_text.h"
#include "cli/output_file.h"
#include "cli/sample_sink.h"

namespace {

constexpr int64_t kPackEvery = 1 << 16; // samples buffered per stream before packing
constexpr int64_t kSteim2Max = (int64_t(1) << 29) - 1;
constexpr int64_t kSteim2Min = -(int64_t(1) << 29);

struct GroupFree {
    void operator()(MSTraceGroup *g) const { mst_freegroup(&g); }
};
using GroupPtr = std::unique_ptr<MSTraceGroup, GroupFree>;

struct MsrFree {
    void operator()(MSRecord *m) const {
        m->datasamples = nullptr; // borrowed from the caller
        msr_free(&m);
    }
};
using MsrPtr = std::unique_ptr<MSRecord, MsrFree>;

struct StreamOut {
    VEX_STREAM_NAME name;
    GroupPtr group;
    int encoding = DE_STEIM2;
    bool haveLast = false;
    int32_t last = 0;
    int64_t buffered = 0;
};

void copyField(char *dst, const char *src) {
    // libmseed's fields hold 10 characters; VEX fields are shorter and blank-padded.
    std::string s(src);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    std::strncpy(dst, s.c_str(), 10);
    dst[10] = '\0';
}

class MseedSink : public SampleSink {
public:
    MseedSink(std::string path, int recordLength, CliEncoding encoding)
        : path_(std::move(path)), recordLength_(recordLength),
          encoding_(encoding == CliEncoding::Steim2 ? DE_STEIM2 : DE_INT32) {}

    bool open(std::string *error) {
        if (!out_.open(path_, error))
            return false;
        fp_ = out_.stream();
        return true;
    }

    bool write(const VEX_STREAM_NAME &name, double tofs, double interval, const int32_t *samples,
               size_t n) override {
        if (n == 0)
            return true;
        StreamOut &s = stream(name);
        if (s.encoding == DE_STEIM2 && !fitsSteim2(s, samples, n)) {
            if (!pack(s, true))
                return false;
            s.group.reset(mst_initgroup(nullptr));
            s.encoding = DE_INT32;
        }
        MsrPtr msr(msr_init(nullptr));
        if (!msr || !s.group) {
            error_ = "out of memory";
            return false;
        }
        copyField(msr->station, name.sta);
        copyField(msr->channel, name.chn);
        copyField(msr->location, name.loc);
        msr->dataquality = 'D';
        msr->starttime = hptime_t(std::llround(tofs * HPTMODULUS));
        msr->samprate = std::isfinite(interval) && interval > 0 ? 1.0 / interval : 0.0;
        msr->datasamples = const_cast<int32_t *>(samples);
        msr->numsamples = int64_t(n);
        msr->samplecnt = int64_t(n);
        msr->sampletype = 'i';
        if (mst_addmsrtogroup(s.group.get(), msr.get(), 0, -1.0, -1.0) == nullptr) {
            error_ = "cannot add the samples of " + cliStreamText(name) + " to a trace";
            return false;
        }
        s.haveLast = true;
        s.last = samples[n - 1];
        s.buffered += int64_t(n);
        return s.buffered < kPackEvery || pack(s, false);
    }

    bool finish(bool complete) override {
        bool ok = error_.empty();
        for (StreamOut &s : streams_)
            ok = ok && pack(s, true);
        // Whatever arrived is kept, even after a failure later on; a failed fetch that brought
        // nothing leaves an existing file alone.
        if (!complete && records_ == 0) {
            out_.discard();
            return ok;
        }
        std::string error;
        if (!out_.commit(&error)) {
            if (ok)
                error_ = error;
            return false;
        }
        return ok;
    }

private:
    StreamOut &stream(const VEX_STREAM_NAME &name) {
        for (StreamOut &s : streams_)
            if (vexStreamMatch(&s.name, &name))
                return s;
        StreamOut &s = streams_.emplace_back();
        s.name = name;
        s.group.reset(mst_initgroup(nullptr));
        s.encoding = encoding_;
        return s;
    }

    static bool fitsSteim2(const StreamOut &s, const int32_t *samples, size_t n) {
        int64_t prev = s.haveLast ? s.last : samples[0];
        for (size_t i = 0; i < n; ++i) {
            const int64_t d = int64_t(samples[i]) - prev;
            if (d > kSteim2Max || d < kSteim2Min)
                return false;
            prev = samples[i];
        }
        return true;
    }

    static void onRecord(char *record, int length, void *self) {
        auto *sink = static_cast<MseedSink *>(self);
        if (std::fwrite(record, 1, size_t(length), sink->fp_) != size_t(length))
            sink->writeFailed_ = true;
        ++sink->records_;
    }

    // Packs each trace through a template record that carries blockette 1001, so that start
    // times keep their microseconds (the plain header holds tenths of milliseconds).
    bool pack(StreamOut &s, bool flush) {
        if (!s.group)
            return true;
        s.buffered = 0;
        for (MSTrace *t = s.group->traces; t != nullptr; t = t->next) {
            if (t->numsamples > 0 && !packTrace(s, t, flush))
                return false;
            s.buffered += t->numsamples;
        }
        return true;
    }

    bool packTrace(const StreamOut &s, MSTrace *t, bool flush) {
        MsrPtr tmpl(msr_init(nullptr));
        blkt_1001_s b1001 = {};
        if (!tmpl || msr_addblockette(tmpl.get(), reinterpret_cast<char *>(&b1001), sizeof b1001,
                                      1001, 0) == nullptr) {
            error_ = "out of memory";
            return false;
        }
        std::memcpy(tmpl->network, t->network, sizeof tmpl->network);
        std::memcpy(tmpl->station, t->station, sizeof tmpl->station);
        std::memcpy(tmpl->location, t->location, sizeof tmpl->location);
        std::memcpy(tmpl->channel, t->channel, sizeof tmpl->channel);
        tmpl->dataquality = t->dataquality;
        tmpl->starttime = t->starttime;
        tmpl->samprate = t->samprate;
        tmpl->sampletype = t->sampletype;
        int64_t packed = 0;
        const int rc = mst_pack(t, &MseedSink::onRecord, this, recordLength_, int8_t(s.encoding), 1,
                                &packed, flush ? 1 : 0, 0, tmpl.get());
        if (rc < 0) {
            error_ = "cannot pack the samples of " + cliStreamText(s.name) + " into records";
            return false;
        }
        if (writeFailed_) {
            error_ = "cannot write " + path_ + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }

    std::string path_;
    CliOutputFile out_;
    FILE *fp_ = nullptr; ///< out_'s stream
    int recordLength_;
    int encoding_;
    std::vector<StreamOut> streams_;
    uint64_t records_ = 0;
    bool writeFailed_ = false;
};

} // namespace

std::unique_ptr<SampleSink> cliMseedSink(const std::string &path, int recordLength,
                                         CliEncoding encoding, std::string *error) {
    auto sink = std::make_unique<MseedSink>(path, recordLength, encoding);
    if (!sink->open(error))
        return nullptr;
    return sink;
}
