/*
 * Turns a typed duration such as "15 min" into whole seconds and back, and supplies a list of
 * ready choices. Parsing trims the text, takes a number off its front, looks up what remains as a
 * unit and checks the rounded product against the limits. A failure fills in the error text and
 * leaves the caller's seconds untouched.
 */
#include "settings/live_span.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// Seconds in ascending order, from one minute to a day.
constexpr int kChoices[] = {60, 300, 600, 1800, 3600, 3 * 3600, 6 * 3600, 12 * 3600, 24 * 3600};

struct Unit {
    const char *name;
    int seconds;
};

constexpr Unit kUnits[] = {
    {"s", 1},    {"sec", 1},   {"secs", 1},   {"second", 1},  {"seconds", 1},
    {"m", 60},   {"min", 60},  {"mins", 60},  {"minute", 60}, {"minutes", 60},
    {"h", 3600}, {"hr", 3600}, {"hrs", 3600}, {"hour", 3600}, {"hours", 3600},
};

std::string_view Trimmed(std::string_view text) {
    // isspace is undefined for negative values, which a plain char above 127 can have, hence the
    // cast.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Digits with at most one decimal point; no sign, exponent or "inf", which a span never needs.
bool ReadNumber(std::string_view *text, double *value) {
    size_t i = 0;
    bool digits = false, point = false;
    for (; i < text->size(); ++i) {
        const char c = (*text)[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    // A lone "." is refused here, with the caller's view not yet moved.
    if (!digits)
        return false;
    // strtod gives HUGE_VAL for a number past the doubles, which the range check refuses.
    *value = std::strtod(std::string(text->substr(0, i)).c_str(), nullptr);
    // Only the number is removed. "1.5.2 h" stops at the second point, and the ".2 h" left over
    // then fails as a unit.
    text->remove_prefix(i);
    return true;
}

// Names must match whole, in any letter case. 0 can stand for unknown because no unit is 0 seconds
// long; a missing unit gives it too, so "90" alone is refused.
int UnitSeconds(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const Unit &unit : kUnits)
        if (lower == unit.name)
            return unit.seconds;
    return 0;
}

std::string RangeMessage() {
    return "The live span must lie between " + FormatLiveSpan(kLiveSpanMinSeconds) + " and " +
           FormatLiveSpan(kLiveSpanMaxSeconds) + ".";
}

} // namespace

std::span<const int> LiveSpanChoices() {
    // The array has static storage, so the returned span stays valid for the whole run.
    return kChoices;
}

std::string FormatLiveSpan(int seconds) {
    // The largest unit that divides evenly wins: 7200 gives "2 h", 5400 gives "90 min" and 90
    // gives "90 s". Zero divides by everything and is kept for seconds.
    if (seconds != 0 && seconds % 3600 == 0)
        return std::to_string(seconds / 3600) + " h";
    if (seconds != 0 && seconds % 60 == 0)
        return std::to_string(seconds / 60) + " min";
    return std::to_string(seconds) + " s";
}

bool LiveSpanInRange(int seconds) {
    return seconds >= kLiveSpanMinSeconds && seconds <= kLiveSpanMaxSeconds;
}

bool ParseLiveSpan(std::string_view text, int *seconds, std::string *error) {
    std::string_view rest = Trimmed(text);
    double number = 0.0;
    const bool read = ReadNumber(&rest, &number);
    const int unit = read ? UnitSeconds(Trimmed(rest)) : 0;
    if (unit == 0) {
        *error = "\"" + std::string(Trimmed(text)) +
                 "\" is not a live span: type a number and a unit, such as 15 min, 2 h or 90 s.";
        return false;
    }
    // Compared before the conversion, so that a huge number cannot overflow the int.
    const double total = std::round(number * unit);
    // The limits apply to the rounded total, so "1.5 min" is checked as 90.
    if (total < kLiveSpanMinSeconds || total > kLiveSpanMaxSeconds) {
        *error = RangeMessage();
        return false;
    }
    *seconds = int(total);
    return true;
}
