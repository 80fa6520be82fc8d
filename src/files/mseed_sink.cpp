// miniSEED output through libmseed. Each stream keeps its traces (CliMseedTraces): libmseed
// merges a packet into the trace it continues (within half a sample) or starts a new trace after
// a gap. Full records are packed as samples accumulate, so memory stays bounded however long the
// fetch; finish packs the rest. The records of one packing go out in one write. Steim-2 stores
// differences of at most 30 bits: a stream whose samples jump further is flushed and continues
// in int32 records. A followed fetch writes into the file itself rather than a file put in place
// at the end, and packs and flushes the full records after every packet, so that a reader of the
// file sees whole records while the fetch goes on; finish adds the partial last records.
// Otherwise the records go to a writer thread in buffers of a quarter megabyte, so that the
// kernel copies one buffer while the next is packed: for int32 records the copy costs as much as
// the packing.

#include <cerrno>
#include <cmath>
#include <cstring>
#include <libmseed.h>
#include <vector>

#include "files/mseed_traces.h"
#include "files/output_file.h"
#include "files/sample_sink.h"
#include "files/stream_text.h"
#include "files/stream_writer.h"

namespace {

constexpr int64_t kPackEvery = 1 << 16; // samples held per stream before packing
constexpr int64_t kSteim2Max = (int64_t(1) << 29) - 1;
constexpr int64_t kSteim2Min = -(int64_t(1) << 29);
// The writer thread's rotation, as for text: buffers that stay near in cache.
constexpr size_t kWriterBufferBytes = size_t(256) << 10;
constexpr size_t kWriterBuffers = 4;

struct MsrFree {
    void operator()(MSRecord *m) const {
        m->datasamples = nullptr;
        msr_free(&m);
    }
};
using MsrPtr = std::unique_ptr<MSRecord, MsrFree>;

struct StreamOut {
    VEX_STREAM_NAME name;
    std::string network;
    std::string label; ///< cliStreamText of name
    MsrPtr packet;     ///< the stream's names, filled in with each packet's span
    CliMseedTraces traces;
    int8_t encoding = DE_STEIM2;
    bool haveLast = false;
    int32_t last = 0;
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
    MseedSink(std::string path, int recordLength, CliEncoding encoding, bool follow)
        : path_(std::move(path)), recordLength_(recordLength),
          encoding_(encoding == CliEncoding::Steim2 ? DE_STEIM2 : DE_INT32), follow_(follow) {}

    bool open(std::string *error) {
        if (!out_.open(path_, error, follow_))
            return false;
        fp_ = out_.stream();
        if (!follow_) {
            writer_ = std::make_unique<CliStreamWriter>(fp_, kWriterBufferBytes, kWriterBuffers);
            buffer_ = writer_->exchange(nullptr, 0);
        }
        return true;
    }

    bool write(const VEX_STREAM_NAME &name, double tofs, double interval, const int32_t *samples,
               size_t n) override {
        if (n == 0)
            return true;
        StreamOut *s = stream(name);
        if (s != nullptr && s->encoding == DE_STEIM2 && !fitsSteim2(*s, samples, n)) {
            if (!pack(*s, true))
                return false;
            s->traces = CliMseedTraces();
            s->encoding = DE_INT32;
        }
        if (s == nullptr || !s->traces.ready()) {
            error_ = "out of memory";
            return false;
        }
        MSRecord *msr = s->packet.get();
        msr->starttime = hptime_t(std::llround(tofs * HPTMODULUS));
        msr->samprate = std::isfinite(interval) && interval > 0 ? 1.0 / interval : 0.0;
        msr->numsamples = int64_t(n);
        msr->samplecnt = int64_t(n);
        if (!s->traces.add(msr, samples)) {
            error_ = "cannot add the samples of " + s->label + " to a trace";
            return false;
        }
        s->haveLast = true;
        s->last = samples[n - 1];
        return (!follow_ && s->traces.held() < kPackEvery) || pack(*s, false);
    }

    bool finish(bool complete) override {
        bool ok = error_.empty();
        for (StreamOut &s : streams_)
            ok = ok && pack(s, true);
        ok = ok && drain();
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
    StreamOut *stream(const VEX_STREAM_NAME &name) {
        for (StreamOut &s : streams_)
            if (vexStreamMatch(&s.name, &name) && s.network == network_)
                return &s;
        MsrPtr packet(msr_init(nullptr));
        if (!packet)
            return nullptr;
        copyField(packet->network, network_.c_str());
        copyField(packet->station, name.sta);
        copyField(packet->channel, name.chn);
        copyField(packet->location, name.loc);
        packet->dataquality = 'D';
        packet->sampletype = 'i';
        StreamOut &s = streams_.emplace_back();
        s.name = name;
        s.network = network_;
        s.label = cliStreamText(name);
        s.packet = std::move(packet);
        s.encoding = int8_t(encoding_);
        return &s;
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
        ++sink->records_;
        if (!sink->writer_) {
            sink->packed_.insert(sink->packed_.end(), record, record + length);
            return;
        }
        if (sink->used_ + size_t(length) > sink->writer_->bufferBytes()) {
            sink->buffer_ = sink->writer_->exchange(std::move(sink->buffer_), sink->used_);
            sink->used_ = 0;
        }
        std::memcpy(sink->buffer_.get() + sink->used_, record, size_t(length));
        sink->used_ += size_t(length);
    }

    // Packs the stream's traces and writes their records (or hands them to the writer).
    bool pack(StreamOut &s, bool flush) {
        packed_.clear();
        if (!s.traces.pack(recordLength_, s.encoding, flush, &MseedSink::onRecord, this, s.label,
                           &error_))
            return false;
        if (writer_)
            return !writer_->failed() || failed(writer_->error());
        if (packed_.empty()) // a followed stream's packets fill a record only now and then
            return true;
        if (std::fwrite(packed_.data(), 1, packed_.size(), fp_) != packed_.size() ||
            std::fflush(fp_) != 0)
            return failed(errno);
        return true;
    }

    // Hands the last buffer to the writer and waits until everything is written.
    bool drain() {
        if (!writer_)
            return true;
        buffer_ = writer_->exchange(std::move(buffer_), used_);
        used_ = 0;
        return writer_->drain() || failed(writer_->error());
    }

    bool failed(int error) {
        error_ = "cannot write " + path_ + ": " + std::strerror(error);
        return false;
    }

    std::string path_;
    CliOutputFile out_;
    FILE *fp_ = nullptr; ///< out_'s stream
    int recordLength_;
    int encoding_;
    bool follow_; ///< records out as soon as they are full, into the file itself
    std::vector<StreamOut> streams_;
    std::vector<char> packed_; ///< a followed fetch's records of the packing under way
    std::unique_ptr<CliStreamWriter>
        writer_;                     ///< the thread that writes the records, unless follow_
    CliStreamWriter::Buffer buffer_; ///< the writer's buffer being filled
    size_t used_ = 0;                ///< bytes of buffer_ filled
    uint64_t records_ = 0;
};

} // namespace

std::unique_ptr<SampleSink> cliMseedSink(const std::string &path, int recordLength,
                                         CliEncoding encoding, std::string *error, bool follow) {
    auto sink = std::make_unique<MseedSink>(path, recordLength, encoding, follow);
    if (!sink->open(error))
        return nullptr;
    return sink;
}
