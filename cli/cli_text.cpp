/*
 * Converts times, stream names, sample rates and foreign text to and from the forms used on the
 * command line and in output. Calendar work goes through a day count since 1970: parsing builds
 * seconds from it, and formatting splits seconds back into days and time of day. The parsers move
 * a pointer through terminated text and give up at the first mismatch, so their output values
 * count only when they return true. No state is kept between calls.
 */
#include "cli/cli_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kMaxSeconds = 1e15; // far beyond any calendar the tools agree on

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms): valid
// for every year a 64-bit day count holds, so 2038 and 2100 are ordinary years here.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last and
    // keeps the month formula regular.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years: -1 falls in era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Days since 1 March: 1 March gives 0, and 29 February gives 337 + 28 = 365.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days. For 1970-01-01, era 4 gives 584388 and doe is 135080;
    // together they make 719468, so the result is 0.
    return era * 146097 + int64_t(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t *y, unsigned *m, unsigned *d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // The corrections take out the leap days passed so far. The last day of an era, 146096,
    // becomes 145999, and dividing by 365 gives year 399; without them it would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = int64_t(yoe) + era * 400 + (*m <= 2);
}

bool isLeap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned monthLength(int64_t y, unsigned m) {
    static const unsigned kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kLength[m - 1];
}

// Fills the field from the right with leading zeros and writes no terminator. Digits that don't
// fit the width are dropped, so callers pass values within range.
char *putDigits(char *p, uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i, v /= 10)
        p[i] = char('0' + v % 10);
    return p + width;
}

// Reads exactly n digits at *p and advances it.
bool takeDigits(const char **p, int n, unsigned *value) {
    unsigned v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = (*p)[i];
        // The terminator is no digit either, so the loop can't run past the end of a short text.
        // On failure neither the pointer nor the value changes.
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + unsigned(c - '0');
    }
    *p += n;
    *value = v;
    return true;
}

// A mismatch leaves the pointer in place, so this also serves for optional characters.
bool takeChar(const char **p, char c) {
    if (**p != c)
        return false;
    ++*p;
    return true;
}

bool parseIso(const char *p, double *t) {
    unsigned year, month, day, hour, minute, second;
    if (!takeDigits(&p, 4, &year) || !takeChar(&p, '-') || !takeDigits(&p, 2, &month) ||
        !takeChar(&p, '-') || !takeDigits(&p, 2, &day) || !takeChar(&p, 'T') ||
        !takeDigits(&p, 2, &hour) || !takeChar(&p, ':') || !takeDigits(&p, 2, &minute) ||
        !takeChar(&p, ':') || !takeDigits(&p, 2, &second))
        return false;
    // The month is tested first because monthLength uses it as a table index. A second of 60 is
    // refused, so leap seconds can't be entered.
    if (month < 1 || month > 12 || day < 1 || day > monthLength(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return false;
    double fraction = 0;
    if (*p == '.') {
        const char *digits = p;
        ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (p == digits + 1)
            return false;
        // The copied text starts at the point, so ".25" reads as 0.25; a point without digits was
        // refused above.
        fraction = std::strtod(std::string(digits, p).c_str(), nullptr);
    }
    // The result is ignored because the Z is optional; whatever else remains fails the next test.
    takeChar(&p, 'Z');
    if (*p != '\0')
        return false;
    const int64_t days = daysFromCivil(year, month, day);
    *t = double(days * 86400 + hour * 3600 + minute * 60 + second) + fraction;
    return *t >= 0;
}

// The scan admits only digits and one point, which keeps out the signs, exponents, hexadecimal and
// "inf" that strtod would accept. "5." and ".5" pass, "." does not.
bool parseSeconds(const char *text, double *t) {
    const char *p = text;
    int digits = 0;
    while (*p >= '0' && *p <= '9')
        ++p, ++digits;
    if (*p == '.')
        for (++p; *p >= '0' && *p <= '9'; ++p)
            ++digits;
    if (*p != '\0' || digits == 0)
        return false;
    *t = std::strtod(text, nullptr);
    return std::isfinite(*t) && *t <= kMaxSeconds;
}

// A code field without its trailing blanks; the field need not be terminated.
std::string_view trimmed(const char *field, size_t width) {
    size_t n = strnlen(field, width);
    while (n > 0 && field[n - 1] == ' ')
        --n;
    // The view points into the field and is good only as long as the field exists.
    return std::string_view(field, n);
}

} // namespace

size_t cliFormatTime(double t, char *buf) {
    // The limit also bounds the length: years reach about 31.7 million, so a sign, 8 digits, 23
    // more characters and the terminator need 33 bytes of the buffer.
    if (!std::isfinite(t) || std::fabs(t) > kMaxSeconds) {
        std::strcpy(buf, "-");
        return 1;
    }
    // Splitting off the whole seconds first keeps the fraction exact, so rounding to the
    // microsecond depends on the fraction alone and carries correctly into the next second.
    double whole = std::floor(t);
    int64_t micro = std::llround((t - whole) * 1e6);
    int64_t secs = int64_t(whole);
    // A fraction of 0.9999996 rounds to 1000000 microseconds, which would need a seventh digit.
    if (micro >= 1000000) {
        micro -= 1000000;
        ++secs;
    }
    int64_t days = secs / 86400;
    int64_t sod = secs % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 s becomes day -1 with
    // 86399 s, which is 1969-12-31T23:59:59.
    if (sod < 0) {
        sod += 86400;
        --days;
    }
    int64_t year;
    unsigned month, day;
    civilFromDays(days, &year, &month, &day);

    char *p = buf;
    if (year < 0 || year > 9999) {
        p += std::snprintf(p, 24, "%lld", (long long)year);
    } else {
        p = putDigits(p, uint64_t(year), 4);
    }
    *p++ = '-';
    p = putDigits(p, month, 2);
    *p++ = '-';
    p = putDigits(p, day, 2);
    *p++ = 'T';
    p = putDigits(p, uint64_t(sod / 3600), 2);
    *p++ = ':';
    p = putDigits(p, uint64_t(sod / 60 % 60), 2);
    *p++ = ':';
    p = putDigits(p, uint64_t(sod % 60), 2);
    *p++ = '.';
    p = putDigits(p, uint64_t(micro), 6);
    *p++ = 'Z';
    *p = '\0';
    return size_t(p - buf);
}

std::string cliTimeText(double t) {
    char buf[CLI_TIME_TEXT_LEN];
    // Both arguments are evaluated before the string is built, so buf is filled by the time it is
    // copied.
    return std::string(buf, cliFormatTime(t, buf));
}

bool cliParseTime(const char *text, double *t) {
    if (text == nullptr || *text == '\0')
        return false;
    // The length test keeps text[4] in range. Plain seconds have no dash, so one at that place
    // selects the calendar form.
    const bool iso = std::strlen(text) >= 5 && text[4] == '-';
    return iso ? parseIso(text, t) : parseSeconds(text, t);
}

std::string cliEscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 on would be negative and pass for control
        // characters below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        // Doubling the backslash keeps the output unambiguous: a backslash and an n in the input
        // can't be mistaken for an escaped newline.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte >= 0x7f) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

std::string cliStreamText(const VEX_STREAM_NAME &name) {
    const std::string_view loc = trimmed(name.loc, sizeof name.loc);
    return cliEscapeText(trimmed(name.sta, sizeof name.sta)) + "." +
           cliEscapeText(trimmed(name.chn, sizeof name.chn)) + "." +
           (loc.empty() ? std::string("--") : cliEscapeText(loc));
}

std::string cliRateText(double interval) {
    const double rate = 1.0 / interval;
    char buf[64];
    // Without a precision argument, to_chars picks the shortest form that reads back exactly,
    // whatever the locale: an interval of 0.05 gives "20". It writes no terminator, hence the end
    // pointer.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rate);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

std::string cliSrateText(VEX_SRATE srate) {
    // The reciprocal is tested below as well, because a tiny positive interval can still overflow
    // to an infinite rate.
    const double interval = vexSampleInterval(srate);
    // A zero code, or a zero multiplier, gives no rate at all: show what the record says.
    if (std::isfinite(interval) && interval > 0 && std::isfinite(1.0 / interval))
        return cliRateText(interval);
    return "srate(" + std::to_string(srate.factor) + "," + std::to_string(srate.multiplier) + ")";
}
