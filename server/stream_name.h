#pragma once
// The identity of a served stream and the matching of request entries against it. Names travel
// as fixed-width text fields (station 7, channel 3, location 2); a blank location is written as
// two blanks, the form clients use for it. Matching ignores trailing blanks and letter case and
// understands the wildcards '*' (any run) and '?' (any one character).

#include <string>

struct HalodName {
    char sta[8] = {};
    char cha[4] = {};
    char loc[3] = {};
};

/// Builds a name from codes, cutting each to its field width; an empty location becomes two blanks.
HalodName halodMakeName(const std::string &sta, const std::string &cha, const std::string &loc);

/// True when the pattern (station, channel and location, each possibly with wildcards) matches the
/// concrete name.
bool halodNameMatches(const HalodName &pattern, const HalodName &name);

/// "STA.CHA.LOC" with trailing blanks removed, for messages.
std::string halodNameText(const HalodName &name);

/// Orders names by station, channel, location (the catalogue order).
bool halodNameLess(const HalodName &a, const HalodName &b);

/// Exact equality of all three codes.
bool halodNameEqual(const HalodName &a, const HalodName &b);
