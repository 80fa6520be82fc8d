#pragma once
// The time stamps of quaver-cli's text lines, byte for byte the text utilFormatIsoTime gives,
// written for one sample after another without its calendar arithmetic. The date of the day
// written last is kept, and the hours, minutes and seconds of the second written last: a time
// on that day needs only the digits that changed, from its whole seconds and microseconds
// rounded as utilFormatIsoTime rounds them. Any other time goes through utilFormatIsoTime
// itself, whose text gives the date of the day that follows.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "files/decimal_text.h"
#include "util/iso_time.h"

class CliTimeStamps {
public:
    /// Length of the clock, "HH:MM:SS.ffffffZ", that follows the date.
    static constexpr size_t kClockLength = 16;
    /// Room for the date: "YYYY-MM-DDT", longer for years beyond four digits.
    static constexpr size_t kDateRoom = 32;
    /// Bytes write may store at its destination.
    static constexpr size_t kRoom = UTIL_ISO_TIME_LEN + kDateRoom;

    /// Writes the time stamp of t at p (kRoom bytes), without a terminator; returns its length.
    size_t write(double t, char *p) {
        int64_t seconds = 0;
        int64_t micro = 0;
        if (!split(t, &seconds, &micro) || !onDay(seconds))
            return writeOther(t, p);
        std::memcpy(p, date_, kDateRoom); // whole: a constant length is a few moves
        writeClock(seconds, micro, p + dateLength_);
        return dateLength_ + kClockLength;
    }

    /// Writes the time stamp of t at p (kRoom bytes) through utilFormatIsoTime and keeps its
    /// date when it has one; returns its length.
    size_t writeOther(double t, char *p);

    /// The whole seconds and microseconds of t as utilFormatIsoTime has them: the floor of t,
    /// and the rest times 1e6 rounded half away from zero, carried into the seconds at 10^6.
    /// False for the times it writes as "-".
    static bool split(double t, int64_t *seconds, int64_t *micro) {
        return splitBits(t, seconds, micro) || splitDouble(t, seconds, micro);
    }

    /// True when the whole seconds lie on the day whose date is kept.
    bool onDay(int64_t seconds) const { return uint64_t(seconds - dayFirst_) < kSecondsPerDay; }
    /// The kept date, "YYYY-MM-DDT", dateLength() bytes (kDateRoom readable).
    const char *date() const { return date_; }
    size_t dateLength() const { return dateLength_; }

    /// Writes "HH:MM:SS.ffffffZ" (kClockLength bytes) at p for whole seconds on the kept day and
    /// microseconds.
    void writeClock(int64_t seconds, int64_t micro, char *p) {
        if (seconds != second_)
            keepSecond(seconds);
        std::memcpy(p, hms_, sizeof hms_);
        const auto us = uint32_t(micro);
        cliStoreWord(p + 8, uint64_t('.') | uint64_t(cliThreeDigits(us / 1000)) << 8 |
                                uint64_t(cliThreeDigits(us % 1000)) << 32 | uint64_t('Z') << 56);
    }

private:
    static constexpr uint64_t kSecondsPerDay = 86400;
    static constexpr double kMaxSeconds = 1e15; // utilFormatIsoTime's bound for dates

    // split from the bits of t, for 2^13 <= t < 2^46: t is m * 2^-f with an integer m of 53
    // bits and 7 <= f <= 39, so its floor is m >> f and its rest r = m mod 2^f times 2^-f. The
    // rest times 1e6 is r * 15625 * 2^(6-f), below 2^53 with that f and so the exact product
    // the double multiplication gives; rounding it half up (it is positive) is adding
    // 2^(f-7) and shifting by f - 6.
    static bool splitBits(double t, int64_t *seconds, int64_t *micro) {
        const auto bits = std::bit_cast<uint64_t>(t);
        const int f = 1075 - int(bits >> 52); // a negative t has the sign bit: f far outside
        if (unsigned(f - 7) > 39 - 7)
            return false;
        const uint64_t m = (bits & ((uint64_t(1) << 52) - 1)) | uint64_t(1) << 52;
        uint64_t whole = m >> f;
        const uint64_t rest = m & ((uint64_t(1) << f) - 1);
        uint64_t us = (rest * 15625 + (uint64_t(1) << (f - 7))) >> (f - 6);
        if (us >= 1000000) {
            us -= 1000000;
            ++whole;
        }
        *seconds = int64_t(whole);
        *micro = int64_t(us);
        return true;
    }

    // split in doubles for every other time, as utilFormatIsoTime computes it but with the
    // floor and the rounding done by integer conversion.
    static bool splitDouble(double t, int64_t *seconds, int64_t *micro) {
        if (!(t >= -kMaxSeconds && t <= kMaxSeconds)) // NaN too
            return false;
        auto whole = int64_t(t); // toward zero, exact: t is far below 2^53
        if (double(whole) > t)
            --whole;
        const double scaled = (t - double(whole)) * 1e6; // in [0, 1e6]
        auto m = int64_t(scaled);
        m += int64_t(scaled - double(m) >= 0.5); // exact: scaled and m within a factor of two
        if (m >= 1000000) {
            m -= 1000000;
            ++whole;
        }
        *seconds = whole;
        *micro = m;
        return true;
    }

    void keepSecond(int64_t seconds);

    int64_t dayFirst_ = INT64_MIN / 2; ///< first second of the day date_ holds; none yet
    char date_[kDateRoom] = {};
    size_t dateLength_ = 0;
    int64_t second_ = INT64_MIN; ///< the second hms_ holds
    char hms_[8] = {};           ///< "HH:MM:SS"
};
