#pragma once
// Recorded miniSEED files served as if they were arriving now (--replay): the streams of the
// files, their times moved to the present, released as a live stream's are.

#include <string>
#include <vector>

#include "server/stream_store.h"

/// Reads the files as halodLoadMseed does and appends their streams as live streams. All of them
/// move by one whole number of seconds, so that they keep their order, their gaps and the
/// fractions of their sample times, and the earliest sample of all lands within the second after
/// origin (the wall-clock time halod started). From origin on their clock runs at speed times
/// real time, so a sample comes due once that clock reaches its moved time. False with the
/// reason in error when a file can't be read or a stream's name is taken already.
bool halodLoadReplay(const std::vector<std::string> &files, double speed, double origin,
                     std::vector<HalodStream> *streams, std::string *error,
                     std::vector<std::string> *warnings);
