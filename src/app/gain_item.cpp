#include "app/gain_item.h"

#include <charconv>
#include <string>

namespace {

constexpr qsizetype kMarkerIndex = 4; // right after "GAIN"

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsSeparator(QChar c) {
    return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char(' ');
}

// The run of digits of text from *pos on, as Latin-1; *pos moves past it.
std::string Digits(const QString &text, qsizetype *pos) {
    std::string digits;
    while (*pos < text.size() && IsDigit(text[*pos]))
        digits += char(text[(*pos)++].unicode());
    return digits;
}

// The integer part, then the fraction after a separator run; 0 without an integer part.
double ReadNumber(const QString &text, qsizetype pos) {
    while (pos < text.size() && text[pos] == QLatin1Char(' '))
        ++pos;
    const std::string whole = Digits(text, &pos);
    if (whole.empty())
        return 0.0;
    const qsizetype separatorStart = pos;
    while (pos < text.size() && IsSeparator(text[pos]))
        ++pos;
    const std::string fraction = pos > separatorStart ? Digits(text, &pos) : std::string();
    // Put together as one decimal so that the conversion rounds once: "1.05" is the double
    // nearest 1.05, not 1 + 5 / 100.
    const std::string decimal = fraction.empty() ? whole : whole + "." + fraction;
    double number = 0.0;
    const auto [end, error] =
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), number);
    (void)end;
    return error == std::errc() ? number : 0.0;
}

} // namespace

bool ParseGainItem(const QString &text, double *factor) {
    if (text.size() <= kMarkerIndex)
        return false;
    const QChar marker = text[kMarkerIndex];
    const bool multiply = marker == QLatin1Char('x') || marker == QLatin1Char('X');
    if (!multiply && marker != QLatin1Char('/'))
        return false;
    const double number = ReadNumber(text, kMarkerIndex + 1);
    if (multiply)
        *factor = number;
    else
        *factor = number == 0.0 ? 0.0 : 1.0 / number;
    return true;
}
