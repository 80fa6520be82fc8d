#pragma once
// The text forms quaver-cli reads and writes: ISO 8601 UTC times with microseconds, stream names
// as STA.CHA.LOC, sample rates that read back to the same double, and server text made safe for a
// terminal.

#include <string>

#include <string_view>

#include "vex/packet.h"
#include "vex/stream_name.h"

/// t as utilFormatIsoTime writes it: "2010-02-27T06:50:00.069539Z", rounded to the nearest
/// microsecond; "-" for a time that is not finite or lies beyond 1e15 s.
std::string cliTimeText(double t);

/// Reads "YYYY-MM-DDTHH:MM:SS[.fraction][Z]" (UTC) or seconds since 1970 ("1267253400.5") into
/// t: utilParseIsoTime's strict forms. False for anything else, for impossible calendar fields,
/// and for times before 1970 (negative times are reserved words of the VEX protocol).
bool cliParseTime(const char *text, double *t);

/// text with every byte outside printable ASCII escaped, so that text from a server can neither
/// forge output lines nor reach the terminal as control sequences: "\n", "\t", "\\" for a
/// backslash and "\xHH" (two lower-case hex digits) for any other byte below 0x20 or from 0x7f
/// on. Printable ASCII other than the backslash is kept as it is.
std::string cliEscapeText(std::string_view text);

/// "STA.CHA.LOC" with trailing blanks of each field removed and the rest escaped as by
/// cliEscapeText; an all-blank location is "--".
std::string cliStreamText(const VEX_STREAM_NAME &name);

/// Samples per second for a sample interval, in the shortest form that reads back to the same
/// double ("20", "0.1"); "0" for an infinite interval.
std::string cliRateText(double interval);

/// The sample rate of a record: as cliRateText when it is a positive finite number of samples
/// per second, otherwise the record's own codes as "srate(FACTOR,MULTIPLIER)" ("srate(0,0)").
std::string cliSrateText(VEX_SRATE srate);
