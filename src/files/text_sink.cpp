// Text lines are formatted into large buffers that go out in few, large writes: a hundred
// million samples make four and a half gigabytes of text, so formatting stays clear of printf.
// Into a regular file or a pipe, a writer thread takes each full buffer while the next one is
// formatted: the kernel's copy of the text costs about as much as its formatting, and so the two
// run side by side. Elsewhere the sink writes half a megabyte or more at a time itself. Lines of
// packets that come slowly are written at the first packet a tenth of a second after the last
// write, so that a reader sees them follow the fetch; on a terminal, and when the fetch follows
// live streams, each packet's lines are written as they come.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "files/sample_lines.h"
#include "files/sample_sink.h"
#include "files/stream_text.h"
#include "files/stream_writer.h"

namespace {

constexpr size_t kBufferBytes = size_t(1) << 20;
constexpr size_t kWriteAt = size_t(1) << 19; // a packet that leaves this much buffered writes it
constexpr std::chrono::milliseconds kWriteAfter{100}; // ... and one this long after the last write
// The writer thread's rotation. Together the buffers fit a core's second-level cache: the writer
// copies text still near in cache, where buffers of megabytes, written out of memory, cost both
// threads a third more time than the hand-overs they save (about one every 50 microseconds).
constexpr size_t kWriterBufferBytes = size_t(256) << 10;
constexpr size_t kWriterBuffers = 4;

using Clock = std::chrono::steady_clock;

// Regular files and pipes take the buffers from the writer thread; terminals and other devices
// are written by the caller.
bool writtenAside(FILE *out) {
    struct stat st;
    return ::fstat(::fileno(out), &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode));
}

class TextSink : public SampleSink {
public:
    TextSink(FILE *out, bool everyPacket)
        : out_(out), eager_(everyPacket || ::isatty(::fileno(out)) == 1) {
        if (!eager_ && writtenAside(out)) {
            writer_ = std::make_unique<CliStreamWriter>(out, kWriterBufferBytes, kWriterBuffers);
            buffer_ = writer_->exchange(nullptr, 0);
            bufferBytes_ = writer_->bufferBytes();
        } else {
            buffer_ = CliStreamWriter::Buffer(new char[kBufferBytes]);
            bufferBytes_ = kBufferBytes;
        }
    }

    bool write(const VEX_STREAM_NAME &name, double tofs, double interval, const int32_t *samples,
               size_t n) override {
        if (writer_ && writer_->failed())
            return failed(writer_->error());
        lines_.setLabel(cliStreamText(name));
        const size_t room = lines_.room();
        for (size_t i = 0; i < n;) {
            size_t fit = (bufferBytes_ - used_) / room;
            if (fit == 0) {
                if (!flush())
                    return false;
                fit = bufferBytes_ / room;
            }
            const size_t k = std::min(n - i, fit);
            used_ += lines_.write(tofs, interval, samples, i, k, buffer_.get() + used_);
            i += k;
        }
        // The writer thread takes only full buffers, but for the tenth of a second.
        const bool early = !writer_ && (eager_ || used_ >= kWriteAt);
        if (!early && Clock::now() - lastWrite_ < kWriteAfter)
            return true;
        return writeOut();
    }

    bool finish(bool) override {
        if (!writeOut())
            return false;
        if (writer_ && !writer_->drain())
            return failed(writer_->error());
        return !std::ferror(out_) || failed(errno);
    }

private:
    // The buffer and what the stream still holds of earlier writes, out to the file (the writer
    // thread flushes after each buffer).
    bool writeOut() { return flush() && (writer_ || std::fflush(out_) == 0 || failed(errno)); }

    bool flush() {
        const size_t n = used_;
        used_ = 0;
        lastWrite_ = Clock::now();
        if (writer_) {
            buffer_ = writer_->exchange(std::move(buffer_), n);
            return !writer_->failed() || failed(writer_->error());
        }
        return std::fwrite(buffer_.get(), 1, n, out_) == n || failed(errno);
    }

    bool failed(int error) {
        error_ = std::string("cannot write the samples: ") + std::strerror(error);
        return false;
    }

    FILE *out_;
    bool eager_; ///< out is a terminal or every packet is to be written at once
    std::unique_ptr<CliStreamWriter> writer_; ///< the thread that writes a file's or pipe's text
    CliStreamWriter::Buffer buffer_;
    size_t bufferBytes_ = 0;
    size_t used_ = 0; ///< bytes of buffer_ filled
    Clock::time_point lastWrite_ = Clock::now();
    CliSampleLines lines_;
};

} // namespace

std::unique_ptr<SampleSink> cliTextSink(FILE *out, bool everyPacket) {
    return std::make_unique<TextSink>(out, everyPacket);
}
