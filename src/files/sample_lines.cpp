#include "files/sample_lines.h"

#include <cstring>

#include "files/decimal_text.h"

namespace {

// Inlined into the line loops: they call it for every sample.
[[gnu::always_inline]] inline char *writeValue(int32_t value, char *p) {
    *p++ = ' ';
    p = cliDecimal(value, p);
    *p++ = '\n';
    return p;
}

} // namespace

void CliSampleLines::setLabel(std::string_view label) {
    label_.assign(label).append(1, ' ');
    makeHead();
}

void CliSampleLines::makeHead() {
    head_.assign(label_).append(stamps_.date(), stamps_.dateLength());
    headLength_ = head_.size();
    if (head_.size() < kLongHead)
        head_.resize(kLongHead, '\0');
}

size_t CliSampleLines::write(double tofs, double interval, const int32_t *samples, size_t first,
                             size_t n, char *out) {
    char *p = out;
    size_t next = first;
    const size_t end = first + n;
    // Each run ends at a line that kept a new date, whose head may take another block size.
    while (next < end) {
        if (headLength_ <= kShortHead)
            p = writeRun<kShortHead>(tofs, interval, samples, &next, end, p);
        else if (headLength_ <= kLongHead)
            p = writeRun<kLongHead>(tofs, interval, samples, &next, end, p);
        else
            p = writeRun<0>(tofs, interval, samples, &next, end, p);
    }
    return size_t(p - out);
}

// The label and the stamp of a time off the kept day, through utilFormatIsoTime, which keeps
// that time's date for the heads that follow.
char *CliSampleLines::writeOther(double t, char *p) {
    std::memcpy(p, label_.data(), label_.size());
    p += label_.size();
    p += stamps_.writeOther(t, p);
    makeHead();
    return p;
}

// The lines from samples[*next] until end or a line off the kept day, after which *next is the
// sample that follows. kBlock: the head is copied as a block of that constant size (a few
// moves, not a call), or by its length when 0.
template <size_t kBlock>
char *CliSampleLines::writeRun(double tofs, double interval, const int32_t *samples, size_t *next,
                               size_t end, char *p) {
    for (size_t i = *next; i < end; ++i) {
        const double t = tofs + double(i) * interval;
        int64_t seconds = 0;
        int64_t micro = 0;
        if (!CliTimeStamps::split(t, &seconds, &micro) || !stamps_.onDay(seconds)) {
            p = writeValue(samples[i], writeOther(t, p));
            *next = i + 1;
            return p;
        }
        std::memcpy(p, head_.data(), kBlock == 0 ? headLength_ : kBlock);
        p += headLength_;
        stamps_.writeClock(seconds, micro, p);
        p = writeValue(samples[i], p + CliTimeStamps::kClockLength);
    }
    *next = end;
    return p;
}
