// Text lines are built in one buffer per packet: a hundred million samples make a few gigabytes
// of text, so formatting stays clear of printf.

#include <charconv>
#include <cstring>

#include "cli/cli_text.h"
#include "cli/sample_sink.h"
#include "util/iso_time.h"

namespace {

class TextSink : public SampleSink {
public:
    explicit TextSink(FILE *out) : out_(out) {}

    bool write(const VEX_STREAM_NAME &name, double tofs, double interval, const int32_t *samples,
               size_t n) override {
        const std::string label = cliStreamText(name);
        line_.clear();
        char time[UTIL_ISO_TIME_LEN];
        char value[16];
        for (size_t i = 0; i < n; ++i) {
            const size_t tlen = utilFormatIsoTime(tofs + double(i) * interval, time);
            const auto [end, ec] = std::to_chars(value, value + sizeof value, samples[i]);
            line_.append(label).append(1, ' ').append(time, tlen).append(1, ' ');
            line_.append(value, end).append(1, '\n');
        }
        if (std::fwrite(line_.data(), 1, line_.size(), out_) != line_.size()) {
            error_ = std::string("cannot write the samples: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    bool finish(bool) override {
        if (std::fflush(out_) != 0 || std::ferror(out_)) {
            error_ = std::string("cannot write the samples: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

private:
    FILE *out_;
    std::string line_;
};

} // namespace

std::unique_ptr<SampleSink> cliTextSink(FILE *out) {
    return std::make_unique<TextSink>(out);
}
