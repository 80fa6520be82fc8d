#pragma once
// Times on halod's command line: ISO 8601 in UTC ("2010-02-27T06:00:00Z", fractions of a second
// and the Z optional, a blank for the T, or a date alone for its midnight) or seconds since 1970
// ("1267250400.5", "-10"), read by util's ISO 8601 parser with halod's rules.

#include <string>

/// Parses a time into seconds since 1970, before 1970 too; false for any other text.
bool halodParseTime(const std::string &text, double *seconds);
