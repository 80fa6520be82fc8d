/*
 * Converts times and sample rates to text and back, leaving the time rules to the shared ISO
 * helpers.
 */
#include "cli/cli_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "util/iso_time.h"

std::string cliTimeText(double t) {
    char buf[UTIL_ISO_TIME_LEN];
    return std::string(buf, utilFormatIsoTime(t, buf));
}

bool cliParseTime(const char *text, double *t) {
    return utilParseIsoTime(text, UtilIsoTimeRules{}, t);
}

std::string cliRateText(double interval) {
    const double rate = 1.0 / interval;
    char buf[64];
    // No terminator is written, so end bounds the string: interval 0.05 gives "20".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rate);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

std::string cliSrateText(VEX_SRATE srate) {
    // The reciprocal is tested as well, because a tiny subnormal interval is positive and finite
    // yet its rate overflows to infinity.
    const double interval = vexSampleInterval(srate);
    // A zero code, or a zero multiplier, gives no rate at all: show what the record says.
    if (std::isfinite(interval) && interval > 0 && std::isfinite(1.0 / interval))
        return cliRateText(interval);
    return "srate(" + std::to_string(srate.factor) + "," + std::to_string(srate.multiplier) + ")";
}
