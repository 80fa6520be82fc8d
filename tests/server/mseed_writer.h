#pragma once
// Writes small miniSEED files for tests with libmseed itself: one call per continuous run of
// samples, so that gaps and several streams can be laid out freely.

#include <cstdint>
#include <string>
#include <vector>

struct MseedRun {
    std::string net, sta, loc, cha;
    double rate = 1;
    double start = 0; ///< seconds since 1970, whole microseconds
    std::vector<int32_t> samples;
};

/// Writes the runs to path (512-byte records, Steim-2); false when libmseed or the file fails.
bool writeMseed(const std::string &path, const std::vector<MseedRun> &runs);
