#include "util/iso_time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/calendar.h"

namespace {

constexpr double kMaxSeconds = 1e15; // far beyond any calendar the tools agree on
constexpr std::int64_t kSecondsPerDay = 86400;

struct CalendarFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    double fraction = 0; // with scanf fields, all of the seconds
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// White space as isspace has it in the C locale, which is what scanf skips.
bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char *putDigits(char *p, std::uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i, v /= 10)
        p[i] = char('0' + v % 10);
    return p + width;
}

// Reads a field of width digits at *p and advances past it; a scanf field is read as "%<width>d"
// reads one: white space first, then a sign and at least one digit, width characters at most.
bool takeField(const char **p, int width, bool scanfField, int *value) {
    const char *s = *p;
    bool negative = false;
    if (scanfField) {
        while (isSpace(*s))
            ++s;
        if (*s == '+' || *s == '-') {
            negative = *s == '-';
            ++s;
            --width;
        }
    }
    int v = 0;
    int n = 0;
    for (; n < width && isDigit(s[n]); ++n)
        v = v * 10 + (s[n] - '0');
    if (n == 0 || (!scanfField && n < width))
        return false;
    *p = s + n;
    *value = negative ? -v : v;
    return true;
}

bool takeChar(const char **p, char c) {
    if (**p != c)
        return false;
    ++*p;
    return true;
}

// "YYYY-MM-DD"; scanf fields may spend characters on blanks and signs, but the date still takes
// ten.
bool takeDate(const char **p, bool scanfFields, CalendarFields *f) {
    const char *start = *p;
    return takeField(p, 4, scanfFields, &f->year) && takeChar(p, '-') &&
           takeField(p, 2, scanfFields, &f->month) && takeChar(p, '-') &&
           takeField(p, 2, scanfFields, &f->day) && *p - start == 10;
}

// Two digits, optionally followed by a point and at least one digit of fraction; the fraction is
// read apart so that the whole seconds stay exact. Scanf fields read the seconds as one number,
// the way strtod reads a decimal number after the two digits.
bool takeSeconds(const char **p, bool scanfFields, CalendarFields *f) {
    const char *s = *p;
    if (scanfFields) {
        if (!isDigit(s[0]) || !isDigit(s[1]))
            return false;
        char *end = nullptr;
        f->fraction = std::strtod(s, &end);
        if (end - s > 2 && s[2] != '.')
            return false;
        *p = end;
        return true;
    }
    if (!takeField(&s, 2, false, &f->second))
        return false;
    if (*s == '.') {
        const char *point = s++;
        while (isDigit(*s))
            ++s;
        if (s == point + 1)
            return false;
        f->fraction = std::strtod(std::string(point, s).c_str(), nullptr);
    }
    *p = s;
    return true;
}

// "HH:MM:SS[.fraction]"; with scanf fields the hour and minute still take six characters.
bool takeClock(const char **p, bool scanfFields, CalendarFields *f) {
    const char *start = *p;
    return takeField(p, 2, scanfFields, &f->hour) && takeChar(p, ':') &&
           takeField(p, 2, scanfFields, &f->minute) && takeChar(p, ':') && *p - start == 6 &&
           takeSeconds(p, scanfFields, f);
}

bool possible(const CalendarFields &f) {
    return f.month >= 1 && f.month <= 12 && f.day >= 1 &&
           f.day <= utilMonthLength(f.year, f.month) && f.hour >= 0 && f.hour <= 23 &&
           f.minute >= 0 && f.minute <= 59 && f.second <= 59 && f.fraction < 60.0;
}

bool parseCalendar(const char *p, const UtilIsoTimeRules &rules, double *t) {
    CalendarFields f;
    if (!takeDate(&p, rules.scanfFields, &f))
        return false;
    if (*p == 'T' || (rules.blankForT && *p == ' ')) {
        ++p;
        if (!takeClock(&p, rules.scanfFields, &f))
            return false;
    } else if (!rules.dateAlone) {
        return false;
    }
    takeChar(&p, 'Z');
    if (*p != '\0' || !possible(f))
        return false;
    const std::int64_t days = utilDaysFromCivil(f.year, f.month, f.day);
    *t = double(days * kSecondsPerDay + f.hour * 3600 + f.minute * 60 + f.second) + f.fraction;
    return true;
}

// Decimal digits with at most one point, at least one digit; strtod would also take exponents,
// hexadecimal, "inf" and leading blanks, none of which is a time here.
bool parseSeconds(const char *text, const UtilIsoTimeRules &rules, double *t) {
    const char *p = text;
    if (rules.beforeEpoch && (*p == '+' || *p == '-'))
        ++p;
    int digits = 0;
    for (; isDigit(*p); ++p)
        ++digits;
    if (*p == '.')
        for (++p; isDigit(*p); ++p)
            ++digits;
    if (*p != '\0' || digits == 0)
        return false;
    *t = std::strtod(text, nullptr);
    return std::isfinite(*t);
}

} // namespace

size_t utilFormatIsoTime(double t, char *buf) {
    if (!std::isfinite(t) || std::fabs(t) > kMaxSeconds) {
        std::strcpy(buf, "-");
        return 1;
    }
    // Splitting off the whole seconds first keeps the fraction exact, so rounding to the
    // microsecond depends on the fraction alone and carries correctly into the next second.
    const double whole = std::floor(t);
    std::int64_t micro = std::llround((t - whole) * 1e6);
    auto secs = std::int64_t(whole);
    if (micro >= 1000000) {
        micro -= 1000000;
        ++secs;
    }
    std::int64_t days = secs / kSecondsPerDay;
    std::int64_t sod = secs % kSecondsPerDay;
    if (sod < 0) {
        sod += kSecondsPerDay;
        --days;
    }
    const UtilCivilDate date = utilCivilFromDays(days);

    char *p = buf;
    if (date.year < 0 || date.year > 9999)
        p += std::snprintf(p, 24, "%lld", static_cast<long long>(date.year));
    else
        p = putDigits(p, std::uint64_t(date.year), 4);
    *p++ = '-';
    p = putDigits(p, std::uint64_t(date.month), 2);
    *p++ = '-';
    p = putDigits(p, std::uint64_t(date.day), 2);
    *p++ = 'T';
    p = putDigits(p, std::uint64_t(sod / 3600), 2);
    *p++ = ':';
    p = putDigits(p, std::uint64_t(sod / 60 % 60), 2);
    *p++ = ':';
    p = putDigits(p, std::uint64_t(sod % 60), 2);
    *p++ = '.';
    p = putDigits(p, std::uint64_t(micro), 6);
    *p++ = 'Z';
    *p = '\0';
    return size_t(p - buf);
}

bool utilParseIsoTime(const char *text, const UtilIsoTimeRules &rules, double *t) {
    if (text == nullptr)
        return false;
    const bool calendar = std::strlen(text) >= 5 && text[4] == '-';
    double value = 0;
    if (!(calendar ? parseCalendar(text, rules, &value) : parseSeconds(text, rules, &value)))
        return false;
    if ((!rules.beforeEpoch && value < 0) || (!rules.noUpperBound && value > kMaxSeconds))
        return false;
    *t = value;
    return true;
}
