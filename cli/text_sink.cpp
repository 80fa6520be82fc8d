// Text lines are formatted into one large buffer that goes out in writes of half a megabyte or
// more: a hundred million samples make four and a half gigabytes of text, so formatting stays
// clear of printf and the stream sees few, large writes. Lines of packets that come slowly are
// written at the first packet a tenth of a second after the last write, so that a reader sees
// them follow the fetch; on a terminal, and when the fetch follows live streams, each packet's
// lines are written as they come.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "cli/cli_text.h"
#include "cli/sample_lines.h"
#include "cli/sample_sink.h"

namespace {

constexpr size_t kBufferBytes = size_t(1) << 20;
constexpr size_t kWriteAt = size_t(1) << 19; // a packet that leaves this much buffered writes it
constexpr std::chrono::milliseconds kWriteAfter{100}; // ... and one this long after the last write

using Clock = std::chrono::steady_clock;

class TextSink : public SampleSink {
public:
    TextSink(FILE *out, bool everyPacket)
        : out_(out), eager_(everyPacket || ::isatty(::fileno(out)) == 1), buffer_(kBufferBytes) {}

    bool write(const VEX_STREAM_NAME &name, double tofs, double interval, const int32_t *samples,
               size_t n) override {
        lines_.setLabel(cliStreamText(name));
        const size_t room = lines_.room();
        for (size_t i = 0; i < n;) {
            size_t fit = (buffer_.size() - used_) / room;
            if (fit == 0) {
                if (!flush())
                    return false;
                fit = buffer_.size() / room;
            }
            const size_t k = std::min(n - i, fit);
            used_ += lines_.write(tofs, interval, samples, i, k, buffer_.data() + used_);
            i += k;
        }
        if (!eager_ && used_ < kWriteAt && Clock::now() - lastWrite_ < kWriteAfter)
            return true;
        return writeOut();
    }

    bool finish(bool) override { return writeOut() && (!std::ferror(out_) || failed()); }

private:
    // The buffer and what the stream still holds of earlier writes, out to the file.
    bool writeOut() { return flush() && (std::fflush(out_) == 0 || failed()); }

    bool flush() {
        const size_t n = used_;
        used_ = 0;
        lastWrite_ = Clock::now();
        return std::fwrite(buffer_.data(), 1, n, out_) == n || failed();
    }

    bool failed() {
        error_ = std::string("cannot write the samples: ") + std::strerror(errno);
        return false;
    }

    FILE *out_;
    bool eager_; ///< out is a terminal or every packet is to be written at once
    std::vector<char> buffer_;
    size_t used_ = 0; ///< bytes of buffer_ filled
    Clock::time_point lastWrite_ = Clock::now();
    CliSampleLines lines_;
};

} // namespace

std::unique_ptr<SampleSink> cliTextSink(FILE *out, bool everyPacket) {
    return std::make_unique<TextSink>(out, everyPacket);
}
