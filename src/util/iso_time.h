#pragma once
// Times as ISO 8601 texts in UTC: the form quaver-cli prints, and with seconds since 1970 the
// form quaver-cli and halod read on their command lines. Both read through the one parser below;
// what halod has always accepted beyond quaver-cli's strict form is switched on field by field.

#include <cstddef>

/// Room utilFormatIsoTime needs, terminator included.
inline constexpr size_t UTIL_ISO_TIME_LEN = 40;

/// Writes t as "2010-02-27T06:50:00.069539Z", rounded to the nearest microsecond, into buf
/// (UTIL_ISO_TIME_LEN bytes) and returns the length. Years outside 0..9999 get as many digits as
/// they need (and a minus sign before year 0); a time that is not finite or lies more than 1e15 s
/// from 1970 is written "-".
size_t utilFormatIsoTime(double t, char *buf);

/// What utilParseIsoTime accepts besides its strict forms: "YYYY-MM-DDTHH:MM:SS[.fraction][Z]"
/// with exactly those digits and no time before 1970, and seconds since 1970 as plain decimal
/// digits with at most one point ("1267253400.5", "5.", ".5") up to 1e15.
struct UtilIsoTimeRules {
    /// Times before 1970, and a '+' or '-' before seconds since 1970.
    bool beforeEpoch = false;
    /// Seconds since 1970 beyond 1e15 (they must still be finite).
    bool noUpperBound = false;
    /// A date alone, "YYYY-MM-DD[Z]", for its midnight.
    bool dateAlone = false;
    /// A blank instead of the 'T' between date and time of day.
    bool blankForT = false;
    /// The date, hour and minute fields as the C library's scanf reads "%4d-%2d-%2d" and
    /// "%2d:%2d:" (white space before a field, a sign, fewer digits) as long as the date still
    /// takes ten characters and the hour and minute six; the seconds as strtod reads them after
    /// two digits (a point without digits, an exponent after the fraction).
    bool scanfFields = false;
};

/// Reads a time in UTC into t, in seconds since 1970: a calendar time when the fifth character is
/// '-', otherwise seconds since 1970. False, with t left as it was, for a null text, anything
/// else, impossible calendar fields (February 30th, hour 24, second 60) and times the rules
/// leave out.
bool utilParseIsoTime(const char *text, const UtilIsoTimeRules &rules, double *t);
