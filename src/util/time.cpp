#include "util/time.h"

#include <chrono>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "util/calendar.h"

// Whole seconds are counted in 64 bits so that times after 2038-01-19 03:14:07 format like any
// other. Calendar texts are produced for 1970-01-01 .. 9999-12-31: beyond that a four-digit year
// no longer fits the fixed widths the callers' buffers are sized for.

namespace {

constexpr double kEpoch1999 = 915148800.0;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kSecondsPerYear365 = 31536000;
constexpr std::int64_t kLastSecond = 253402300799; // 9999-12-31 23:59:59 UTC
// Durations of 100 years or more backwards would widen code 2's year field past 25 characters.
constexpr std::int64_t kFirstDurationSecond = -(100 * kSecondsPerYear365 - 1);

constexpr const char *kUnsupported = "<UNSUPPORTED FORMAT CODE>";
constexpr const char *kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char *kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// What a code gives when the time has no breakdown; widths are those of the code's normal text.
const char *blankText(int code) {
    switch (code) {
    case 0:
        return "                     ";
    case 1:
        return "                         ";
    case 2:
        return "                   ";
    case 3:
        return "                ";
    case 4:
        return "       ";
    case 5:
        return "                ";
    case 6:
        return "              ";
    case 7:
        return "                   ";
    case 8:
        return "                ";
    case 9:
        return "       ";
    default:
        return "";
    }
}

struct CivilDate {
    int year;
    int month; // 1..12
    int mday;  // 1..31
    int yday;  // 1..366
};

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Callers keep days within years 1..9999, so the year fits an int.
CivilDate civilFromDays(std::int64_t days) {
    const UtilCivilDate civil = utilCivilFromDays(days);
    CivilDate date{};
    date.year = static_cast<int>(civil.year);
    date.month = civil.month;
    date.mday = civil.day;
    date.yday = utilMonthDayToYday(date.year, date.month, date.mday);
    return date;
}

struct Breakdown {
    CivilDate date;
    int hour;
    int minute;
    int second;
    int wday; // 0 = Sunday
};

Breakdown breakDown(std::int64_t s) {
    const std::int64_t days = floorDiv(s, kSecondsPerDay);
    const auto sod = static_cast<int>(s - days * kSecondsPerDay);
    Breakdown b{};
    b.date = civilFromDays(days);
    b.hour = sod / 3600;
    b.minute = sod % 3600 / 60;
    b.second = sod % 60;
    b.wday = static_cast<int>(days + 4 - floorDiv(days + 4, 7) * 7); // 1970-01-01 was a Thursday
    return b;
}

// The formatter's breakdown of a time stamp with its fraction of a second. The seconds are a
// 32-bit float, as the texts of codes 0, 1 and 3 have always printed them.
struct SplitRecord {
    double time;
    int yearDay; // year * 1000 + day of year
    int year;
    int month;
    char monthName[4];
    int mday;
    int yday;
    int hour;
    int minute;
    float seconds;
};

SplitRecord makeSplitRecord(std::int64_t days, double secondOfDay) {
    // Rounding of secondOfDay can land exactly on the next midnight.
    if (secondOfDay >= static_cast<double>(kSecondsPerDay)) {
        ++days;
        secondOfDay -= static_cast<double>(kSecondsPerDay);
    }
    const auto whole = static_cast<int>(secondOfDay);
    const double fraction = secondOfDay - whole;
    const CivilDate date = civilFromDays(days);
    SplitRecord rec{};
    rec.year = date.year;
    rec.month = date.month;
    std::memcpy(rec.monthName, kMonthNames[date.month - 1], sizeof rec.monthName);
    rec.mday = date.mday;
    rec.yday = date.yday;
    rec.yearDay = date.year * 1000 + date.yday;
    rec.hour = whole / 3600;
    rec.minute = whole % 3600 / 60;
    rec.seconds = static_cast<float>(whole % 60 + fraction);
    return rec;
}

// t must lie within the calendar range, so that it and its day count are exact in a double.
SplitRecord splitRecord(double t) {
    auto days = static_cast<std::int64_t>(std::trunc(t / static_cast<double>(kSecondsPerDay)));
    double d = t - static_cast<double>(days * kSecondsPerDay);
    if (d < 0) {
        --days;
        d += static_cast<double>(kSecondsPerDay);
    }
    SplitRecord rec = makeSplitRecord(days, d);
    rec.time = t;
    return rec;
}

// True when t's whole seconds fit 64 bits comfortably (NaN and infinities do not).
bool wholeSecondsRepresentable(double t) {
    return std::isfinite(t) && std::fabs(t) < 9.0e15;
}

// Whole seconds truncated toward zero, and milliseconds rounded half up from the fraction.
void wholeAndMillis(double t, std::int64_t *s, int *ms) {
    *s = static_cast<std::int64_t>(t);
    const double x = (t - static_cast<double>(*s)) * 1000.0;
    *ms = static_cast<int>(x);
    if (x - *ms >= 0.5)
        ++*ms;
}

const char *formatDuration(std::int64_t s, int ms, int code, char *buf) {
    if (ms == 1000) {
        ms = 0;
        ++s;
    }
    if (s < kFirstDurationSecond || s > kLastSecond + 1)
        return blankText(code);
    const auto years = static_cast<int>(s / kSecondsPerYear365);
    const auto r = static_cast<int>(s % kSecondsPerYear365);
    const int days = r / 86400;
    const int hours = r % 86400 / 3600;
    const int minutes = r % 3600 / 60;
    const int seconds = r % 60;
    if (code == 2)
        std::snprintf(buf, UTIL_TIMETEXT_LEN, "%2.2d:%3.3d-%2.2d:%2.2d:%2.2d.%3.3d", years, days,
                      hours, minutes, seconds, ms);
    else
        std::snprintf(buf, UTIL_TIMETEXT_LEN, "%3.3d-%2.2d:%2.2d:%2.2d.%3.3d", days, hours, minutes,
                      seconds, ms);
    return buf;
}

// Codes 0, 1 and 3 print the split record's seconds to the millisecond; a value that would print
// as "60.000" is carried into the minute instead.
const char *formatSplit(double t, int code, char *buf) {
    SplitRecord rec = splitRecord(t);
    if (static_cast<double>(rec.seconds) >= 59.9995) {
        const std::int64_t next = floorDiv(static_cast<std::int64_t>(std::floor(t)), 60) * 60 + 60;
        if (next > kLastSecond)
            return blankText(code);
        const std::int64_t days = floorDiv(next, kSecondsPerDay);
        rec = makeSplitRecord(days, static_cast<double>(next - days * kSecondsPerDay));
        rec.time = t;
    }
    const double sec = rec.seconds;
    if (code == 0)
        std::snprintf(buf, UTIL_TIMETEXT_LEN, "%4.4d:%3.3d-%2.2d:%2.2d:%06.3f", rec.year, rec.yday,
                      rec.hour, rec.minute, sec);
    else if (code == 1)
        std::snprintf(buf, UTIL_TIMETEXT_LEN, "%s %2.2d, %4.4d %2.2d:%2.2d:%06.3f", rec.monthName,
                      rec.mday, rec.year, rec.hour, rec.minute, sec);
    else
        std::snprintf(buf, UTIL_TIMETEXT_LEN, "%4.4d%3.3d%2.2d%2.2d%06.3f", rec.year, rec.yday,
                      rec.hour, rec.minute, sec);
    return buf;
}

const char *formatBreakdown(std::int64_t s, int code, char *buf) {
    const Breakdown b = breakDown(s);
    const CivilDate &d = b.date;
    switch (code) {
    case 4:
        std::snprintf(buf, UTIL_TIMETEXT_LEN, "%4.4d%3.3d", d.year, d.yday);
        break;
    case 5:
        std::snprintf(buf, UTIL_TIMETEXT_LEN, "%s %2.2d/%2.2d/%4.4d", kWeekdayNames[b.wday],
                      d.month, d.mday, d.year);
        break;
    case 6:
        std::snprintf(buf, UTIL_TIMETEXT_LEN, "%4.4d%2.2d%2.2d%2.2d%2.2d%2.2d", d.year, d.month,
                      d.mday, b.hour, b.minute, b.second);
        break;
    case 7:
        std::snprintf(buf, UTIL_TIMETEXT_LEN, "%4.4d %2.2d %2.2d %2.2d %2.2d %2.2d", d.year,
                      d.month, d.mday, b.hour, b.minute, b.second);
        break;
    case 9:
        std::snprintf(buf, UTIL_TIMETEXT_LEN, "%2.2d%3.3d%2.2d", d.year - 2000, d.yday, b.hour);
        break;
    case 14:
        std::snprintf(buf, UTIL_TIMETEXT_LEN, "%02d %s %04d (%03d)", d.mday,
                      kMonthNames[d.month - 1], d.year, d.yday);
        break;
    default:
        std::snprintf(buf, UTIL_TIMETEXT_LEN, "%02d:%02d:%02d", b.hour, b.minute, b.second);
        break;
    }
    return buf;
}

} // namespace

const char *utilTimeToText(double t, int code, char *buf) {
    thread_local char ownBuffer[UTIL_TIMETEXT_LEN];
    if (buf == nullptr)
        buf = ownBuffer;
    if (code >= 1000) {
        t += kEpoch1999;
        code -= 1000;
    }
    if (code < 0 || code > 15)
        return kUnsupported;
    if (code >= 10 && code <= 13)
        return kUnsupported;
    if (!wholeSecondsRepresentable(t))
        return blankText(code);

    std::int64_t s = 0;
    int ms = 0;
    wholeAndMillis(t, &s, &ms);
    if (code == 2 || code == 8)
        return formatDuration(s, ms, code, buf);
    if (s < 0 || s > kLastSecond)
        return blankText(code);
    if (code == 0 || code == 1 || code == 3)
        return formatSplit(t, code, buf);
    return formatBreakdown(s, code, buf);
}

const char *utilTimeString(double t, int code) {
    thread_local char text[UTIL_TIMESTRING_LEN];
    char wide[UTIL_TIMETEXT_LEN];
    std::snprintf(text, sizeof text, "%s", utilTimeToText(t, code, wide));
    return text;
}

void utilSplitTime(double t, int *year, int *yday, int *hour, int *minute, int *second, int *msec) {
    int fields[6] = {};
    // Rounded down to the second so that times before 1970 break down on the calendar too.
    const double whole = std::floor(t);
    if (std::isfinite(t) && whole >= -62135596800.0 && whole <= static_cast<double>(kLastSecond)) {
        auto s = static_cast<std::int64_t>(whole);
        const double x = (t - whole) * 1000.0;
        auto ms = static_cast<int>(x);
        if (x - ms >= 0.5)
            ++ms;
        if (ms == 1000) {
            ms = 0;
            ++s;
        }
        const Breakdown b = breakDown(s);
        fields[0] = b.date.year;
        fields[1] = b.date.yday;
        fields[2] = b.hour;
        fields[3] = b.minute;
        fields[4] = b.second;
        fields[5] = ms;
    }
    int *out[6] = {year, yday, hour, minute, second, msec};
    for (int i = 0; i < 6; ++i)
        if (out[i] != nullptr)
            *out[i] = fields[i];
}

double utilComposeTime(int year, int yday, int hour, int minute, int second, int msec) {
    if (yday == 0)
        yday = 1;
    const std::int64_t days = utilDaysFromCivil(year, 1, 1) + yday - 1;
    const auto lastTerm = static_cast<float>(second + msec * 0.001);
    return static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + lastTerm;
}

int utilYdayToMonthDay(int year, int yday, int *month, int *mday) {
    int m = 1;
    while (m < 12 && yday > utilMonthLength(year, m)) {
        yday -= utilMonthLength(year, m);
        ++m;
    }
    if (month != nullptr)
        *month = m;
    if (mday != nullptr)
        *mday = yday;
    return 0;
}

int utilMonthDayToYday(int year, int month, int mday) {
    int yday = mday;
    for (int m = 1; m < month && m <= 12; ++m)
        yday += utilMonthLength(year, m);
    return yday;
}

double utilWallClock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
