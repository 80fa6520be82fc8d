#pragma once
// Wildcard matching of station, channel and location codes, as both the server and the
// command-line client resolve stream patterns.

#include <string_view>

/// True when text matches pattern, in which '*' stands for any run of characters (none
/// included) and '?' for any one character; letters compare without regard to case.
bool utilGlobMatch(std::string_view pattern, std::string_view text);
