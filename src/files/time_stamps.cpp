/*
 * Slow path of the time stamps: writeOther caches a day's date and first second, from which
 * keepSecond derives the clock digits.
 */
#include "files/time_stamps.h"

size_t CliTimeStamps::writeOther(double t, char *p) {
    const size_t length = utilFormatIsoTime(t, p);
    int64_t seconds = 0;
    int64_t micro = 0;
    if (!split(t, &seconds, &micro) || length <= kClockLength ||
        length - kClockLength > kDateRoom || p[length - kClockLength - 1] != 'T')
        return length;
    dateLength_ = length - kClockLength;
    std::memcpy(date_, p, dateLength_);
    int64_t sod = seconds % int64_t(kSecondsPerDay);
    // The remainder truncates toward zero: second -1 gives -1, raised to 86399, so dayFirst_
    // becomes -86400, not 0.
    if (sod < 0)
        sod += int64_t(kSecondsPerDay);
    dayFirst_ = seconds - sod;
    return length;
}

void CliTimeStamps::keepSecond(int64_t seconds) {
    const auto sod = unsigned(seconds - dayFirst_);
    cliTwoDigits(hms_, sod / 3600);
    hms_[2] = ':';
    cliTwoDigits(hms_ + 3, sod / 60 % 60);
    hms_[5] = ':';
    cliTwoDigits(hms_ + 6, sod % 60);
    second_ = seconds;
}
