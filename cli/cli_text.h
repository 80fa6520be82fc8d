#pragma once
// The text forms quaver-cli reads and writes: ISO 8601 UTC times with microseconds, stream names
// as STA.CHA.LOC, sample rates that read back to the same double, and server text made safe for a
// terminal.

#include <string>

#include "files/stream_text.h"
#include "vex/packet.h"

/// t as utilFormatIsoTime writes it: "2010-02-27T06:50:00.069539Z", rounded to the nearest
/// microsecond; "-" for a time that is not finite or lies beyond 1e15 s.
std::string cliTimeText(double t);

/// Reads "YYYY-MM-DDTHH:MM:SS[.fraction][Z]" (UTC) or seconds since 1970 ("1267253400.5") into
/// t: utilParseIsoTime's strict forms. False for anything else, for impossible calendar fields,
/// and for times before 1970 (negative times are reserved words of the VEX protocol).
bool cliParseTime(const char *text, double *t);

/// Samples per second for a sample interval, in the shortest form that reads back to the same
/// double ("20", "0.1"); "0" for an infinite interval.
std::string cliRateText(double interval);

/// The sample rate of a record: as cliRateText when it is a positive finite number of samples
/// per second, otherwise the record's own codes as "srate(FACTOR,MULTIPLIER)" ("srate(0,0)").
std::string cliSrateText(VEX_SRATE srate);
