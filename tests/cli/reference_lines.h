#pragma once
// The text sink's lines as quaver-cli wrote them sample by sample before its formatter of its
// own: every time through utilFormatIsoTime, every value through std::to_chars. The fast lines
// must be these, byte for byte.

#include <charconv>
#include <cstdint>
#include <string>

#include "util/iso_time.h"

namespace clitest {

inline std::string referenceLines(const std::string &label, double tofs, double interval,
                                  const int32_t *samples, size_t n) {
    std::string out;
    char time[UTIL_ISO_TIME_LEN];
    char value[16];
    for (size_t i = 0; i < n; ++i) {
        const size_t tlen = utilFormatIsoTime(tofs + double(i) * interval, time);
        const auto [end, ec] = std::to_chars(value, value + sizeof value, samples[i]);
        out.append(label).append(1, ' ').append(time, tlen).append(1, ' ');
        out.append(value, end).append(1, '\n');
    }
    return out;
}

} // namespace clitest
