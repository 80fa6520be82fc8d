// fetch -o's records byte for byte against the miniSEED writer quaver-cli had before its traces
// kept their own samples: libmseed's trace group holding the samples, packed by mst_pack every
// 65536 samples of a stream through a new template with blockette 1001. The same packets must
// make the same file, gaps, packets that go before a trace, jumps that need int32 records and
// packets without a rate included.

#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <libmseed.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cli_support.h"
#include "files/sample_sink.h"

using namespace clitest;

namespace {

// The writer as it was, records into a string.
class OldMseedWriter {
public:
    OldMseedWriter(int recordLength, int encoding)
        : recordLength_(recordLength), encoding_(encoding) {}
    ~OldMseedWriter() {
        for (Stream &s : streams_)
            mst_freegroup(&s.group);
    }

    // Needs at least one sample, as samples[0] and samples[n - 1] are read. The group copies the
    // samples; pack makes records of them later.
    void write(const VEX_STREAM_NAME &name, double tofs, double interval, const int32_t *samples,
               size_t n) {
        Stream &s = stream(name);
        // Steim2 can't hold this packet, so what the stream already has goes out first, flushed as
        // Steim2, and a new group starts for int32. The stream stays int32 to its end, since
        // nothing sets the encoding back.
        if (s.encoding == DE_STEIM2 && !fitsSteim2(s, samples, n)) {
            pack(s, true);
            mst_freegroup(&s.group);
            s.group = mst_initgroup(nullptr);
            s.encoding = DE_INT32;
        }
        MSRecord *msr = msr_init(nullptr);
        copyField(msr->station, name.sta);
        copyField(msr->channel, name.chn);
        copyField(msr->location, name.loc);
        msr->dataquality = 'D';
        // libmseed counts time in microseconds, so a fraction of 0.069539 s is 69539 ticks,
        // rounded to the nearest.
        msr->starttime = hptime_t(std::llround(tofs * HPTMODULUS));
        // An infinite, NaN, zero or negative interval becomes rate 0; 0.01 becomes 100 samples/s
        // and 3.0 a third.
        msr->samprate = std::isfinite(interval) && interval > 0 ? 1.0 / interval : 0.0;
        msr->datasamples = const_cast<int32_t *>(samples);
        msr->numsamples = msr->samplecnt = int64_t(n);
        msr->sampletype = 'i';
        // Tolerances of -1.0 ask for libmseed's defaults, half a sample period in time: a packet
        // that meets a trace's end or start within that joins it, and one after a gap begins
        // another trace.
        EXPECT_NE(mst_addmsrtogroup(s.group, msr, 0, -1.0, -1.0), nullptr);
        // The record only borrowed the caller's samples; msr_free would free them.
        msr->datasamples = nullptr;
        msr_free(&msr);
        s.haveLast = true;
        s.last = samples[n - 1];
        s.buffered += int64_t(n);
        // With packets of 333 this is first reached at the 197th, with 65601 samples. Only full
        // records go out then; the rest wait in the trace.
        if (s.buffered >= 1 << 16)
            pack(s, false);
    }

    std::string finish() {
        for (Stream &s : streams_)
            pack(s, true);
        return records_;
    }

private:
    struct Stream {
        VEX_STREAM_NAME name;
        MSTraceGroup *group;
        int encoding;
        bool haveLast = false;
        int32_t last = 0;
        int64_t buffered = 0;
    };

    // Strips the blanks that pad a name, so a location of two blanks becomes empty. The
    // destination must hold 11 bytes, ten characters and the terminator.
    static void copyField(char *dst, const char *src) {
        std::string s(src);
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        std::strncpy(dst, s.c_str(), 10);
        dst[10] = '\0';
    }

    // Finds the stream or begins it with a group of its own. The reference points into the vector,
    // so it holds only until another stream is pushed.
    Stream &stream(const VEX_STREAM_NAME &name) {
        for (Stream &s : streams_)
            if (vexStreamMatch(&s.name, &name))
                return s;
        streams_.push_back({name, mst_initgroup(nullptr), encoding_});
        return streams_.back();
    }

    // Steim2 stores differences between samples in at most 30 bits, from -536870912 to 536870911.
    // The first difference is taken from the previous packet's last sample, and is 0 for a
    // stream's first packet. Differences are 64-bit because INT32_MAX to INT32_MIN is -4294967295.
    static bool fitsSteim2(const Stream &s, const int32_t *samples, size_t n) {
        int64_t prev = s.haveLast ? s.last : samples[0];
        for (size_t i = 0; i < n; ++i) {
            const int64_t d = int64_t(samples[i]) - prev;
            if (d > (int64_t(1) << 29) - 1 || d < -(int64_t(1) << 29))
                return false;
            prev = samples[i];
        }
        return true;
    }

    static void onRecord(char *record, int length, void *self) {
        static_cast<OldMseedWriter *>(self)->records_.append(record, size_t(length));
    }

    void pack(Stream &s, bool flush) {
        // Counted anew below from what each trace keeps: without flush a partly filled last record
        // stays behind and counts towards the next 65536.
        s.buffered = 0;
        for (MSTrace *t = s.group->traces; t != nullptr; t = t->next) {
            if (t->numsamples > 0) {
                MSRecord *tmpl = msr_init(nullptr);
                blkt_1001_s b1001 = {};
                // The fixed header's time stops at 0.0001 s; blockette 1001 carries the
                // microseconds beyond it, for 0.069539 s the last 39.
                msr_addblockette(tmpl, reinterpret_cast<char *>(&b1001), sizeof b1001, 1001, 0);
                std::memcpy(tmpl->network, t->network, sizeof tmpl->network);
                std::memcpy(tmpl->station, t->station, sizeof tmpl->station);
                std::memcpy(tmpl->location, t->location, sizeof tmpl->location);
                std::memcpy(tmpl->channel, t->channel, sizeof tmpl->channel);
                tmpl->dataquality = t->dataquality;
                tmpl->starttime = t->starttime;
                tmpl->samprate = t->samprate;
                tmpl->sampletype = t->sampletype;
                int64_t packed = 0;
                EXPECT_GE(mst_pack(t, &OldMseedWriter::onRecord, this, recordLength_,
                                   int8_t(s.encoding), 1, &packed, flush ? 1 : 0, 0, tmpl),
                          0);
                // mst_pack lends the template the trace's samples, which msr_free must not free.
                tmpl->datasamples = nullptr;
                msr_free(&tmpl);
            }
            s.buffered += t->numsamples;
        }
    }

    int recordLength_;
    int encoding_;
    std::vector<Stream> streams_;
    std::string records_;
};

struct Packet {
    VEX_STREAM_NAME name;
    double tofs;
    double interval;
    std::vector<int32_t> samples;
};

VEX_STREAM_NAME streamName(const char *sta, const char *chn, const char *loc) {
    VEX_STREAM_NAME n{};
    std::snprintf(n.sta, sizeof n.sta, "%s", sta);
    std::snprintf(n.chn, sizeof n.chn, "%s", chn);
    std::snprintf(n.loc, sizeof n.loc, "%s", loc);
    return n;
}

// A random walk, as compressible as a quiet station.
std::vector<int32_t> walk(size_t n, std::mt19937 &random, int32_t from = 0) {
    std::vector<int32_t> s(n);
    int32_t v = from;
    // Steps run from -100 to 100. The generator is shared by reference, so adding or reordering
    // calls changes the samples of the packets made after them.
    for (int32_t &x : s)
        x = v += int32_t(random() % 201) - 100;
    return s;
}

// Two streams of 100 and 40 samples/s, 300000 and 120000 samples in packets of 333 (several
// packings each), with a gap in one, a packet that goes before a trace's start, a packet of a
// third stream at a third of a sample per second and others without a usable interval, and a
// jump that needs int32 records.
std::vector<Packet> packets() {
    std::mt19937 random(27);
    std::vector<Packet> out;
    const VEX_STREAM_NAME a = streamName("COLA", "HHZ", "00");
    const VEX_STREAM_NAME b = streamName("QVR", "BHN", "  ");
    const double a0 = kT0 + 0.069539;
    const double b0 = kT0 + 0.5;
    for (size_t first = 0; first < 300000; first += 333) {
        // The first packet moved by this starts at sample 150183; 60 s is 6000 samples at this
        // rate, so a second trace begins there.
        const double gap = first >= 150000 ? 60.0 : 0.0;
        out.push_back({a, a0 + gap + double(first) * 0.01, 0.01, walk(333, random, 1000)});
        // b's first two packets come the other way round: the group puts the first before the
        // trace the second began.
        const size_t bFirst = first == 0 ? 333 : first == 333 ? 0 : first;
        if (first < 120000)
            out.push_back({b, b0 + double(bFirst) * 0.025, 0.025, walk(333, random)});
    }
    out.push_back({streamName("SLOW", "VHZ", ""), kT0, 3.0, walk(500, random)});
    out.push_back({streamName("NONE", "LHZ", "00"), kT0, INFINITY, walk(10, random)});
    out.push_back({streamName("NONE", "LHZ", "00"), kT0 + 100, 0.0, walk(10, random)});
    std::vector<int32_t> jumpy = walk(400, random);
    // The walk is at most 20000 from 0 here, so the step to INT32_MAX exceeds 536870911 and b
    // turns to int32 with this packet. The next one carries on at sample 120400, in int32 too.
    jumpy[200] = INT32_MAX;
    jumpy[201] = INT32_MIN;
    out.push_back({b, b0 + 120000 * 0.025, 0.025, jumpy});
    out.push_back({b, b0 + 120400 * 0.025, 0.025, walk(5000, random)});
    return out;
}

std::string fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Format {
    int recordLength;
    CliEncoding encoding;
};

} // namespace

TEST(CliMseedRecords, AreTheOldWritersRecordsByteForByte) {
    const std::vector<Packet> input = packets();
    for (const Format f : {Format{4096, CliEncoding::Steim2}, Format{512, CliEncoding::Steim2},
                           Format{4096, CliEncoding::Int32}, Format{512, CliEncoding::Int32}}) {
        OldMseedWriter old(f.recordLength,
                           f.encoding == CliEncoding::Steim2 ? DE_STEIM2 : DE_INT32);
        TempDir dir;
        std::string error;
        std::unique_ptr<SampleSink> sink =
            cliMseedSink(dir.path("out.mseed"), f.recordLength, f.encoding, &error);
        ASSERT_TRUE(sink) << error;
        for (const Packet &p : input) {
            old.write(p.name, p.tofs, p.interval, p.samples.data(), p.samples.size());
            ASSERT_TRUE(sink->write(p.name, p.tofs, p.interval, p.samples.data(), p.samples.size()))
                << sink->error();
        }
        ASSERT_TRUE(sink->finish(true)) << sink->error();
        const std::string want = old.finish();
        const std::string got = fileBytes(dir.path("out.mseed"));
        EXPECT_EQ(got.size(), want.size()) << f.recordLength;
        // Compared as a bool so that a failure doesn't print both files; the byte offset divided
        // by the record length gives the record, counted from 0.
        EXPECT_TRUE(got == want) << f.recordLength << ": the first difference in record "
                                 << (std::mismatch(got.begin(), got.end(), want.begin()).first -
                                     got.begin()) /
                                        f.recordLength;
        // Two empty results would also be equal; at 4096 bytes a record this asks for more than
        // 409600.
        EXPECT_GT(want.size(), size_t(100 * f.recordLength));
    }
}
