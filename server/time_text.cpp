/*
 * Turns a time text into seconds since 1970. halodParseTime picks one of two parsers by the shape
 * of the text: parseIso checks the fields and turns the date into days with daysFromCivil, while
 * parseEpoch takes a plain decimal number. Both leave *seconds untouched when they refuse a text.
 */
#include "server/time_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Days from 1970-01-01 to the given proleptic Gregorian date.
long daysFromCivil(long y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day falls at the end of its year; January 1970
    // belongs to year 1969.
    y -= m <= 2;
    long era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = unsigned(y - era * 400);
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 era is 4, yoe 369 and doy 306, so doe is 135080 and 584388 + 135080 - 719468
    // gives 0.
    return era * 146097 + long(doe) - 719468;
}

bool isLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool parseEpoch(const std::string &text, double *seconds) {
    if (text.empty())
        return false;
    char *end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // A number with trailing text is refused, and so is one too large for a double, which strtod
    // returns as infinity.
    if (*end != '\0' || !std::isfinite(v))
        return false;
    // strtod also reads hexadecimal and "inf"; only plain decimal numbers are times here.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'))
            return false;
    *seconds = v;
    return true;
}

bool parseIso(const std::string &text, double *seconds) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, used = 0;
    double s = 0;
    const char *p = text.c_str();
    // Ten characters must be used, so "2010-2-27T06:00:00Z", whose date takes nine, is refused.
    if (std::sscanf(p, "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3 || used != 10)
        return false;
    p += used;
    if (*p == 'T' || *p == ' ') {
        int n = 0;
        if (std::sscanf(p + 1, "%2d:%2d:%n", &h, &mi, &n) != 2 || n != 6)
            return false;
        p += 1 + n;
        // Seconds: two digits, optionally a fraction.
        if (!(p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9'))
            return false;
        char *end = nullptr;
        s = std::strtod(p, &end);
        if (end == p || (end - p > 2 && p[2] != '.'))
            return false;
        p = end;
    }
    if (*p == 'Z')
        ++p;
    if (*p != '\0')
        return false;
    // The month is checked before daysInMonth uses it as an array index.
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h < 0 || h > 23 || mi < 0 ||
        mi > 59 || s >= 60.0)
        return false;
    *seconds =
        double(daysFromCivil(y, unsigned(mo), unsigned(d))) * 86400.0 + h * 3600.0 + mi * 60.0 + s;
    return true;
}

} // namespace

bool halodParseTime(const std::string &text, double *seconds) {
    // "1267250400.5" has a digit at index 4 and goes to parseEpoch.
    if (text.size() >= 10 && text[4] == '-')
        return parseIso(text, seconds);
    return parseEpoch(text, seconds);
}
