#pragma once
// The same samples as miniSEED Steim-2 records, packed and unpacked by libmseed: the yardstick
// for keocmp decoding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

/// Record length of the packed records: 4096 bytes, the larger of the lengths data centres use,
/// which spends the least on headers.
inline constexpr int kSteim2RecordLength = 4096;

struct Steim2Records {
    std::vector<char> bytes; ///< the records one after another
    size_t count = 0;
    size_t samples = 0;
};

/// Packs samples (at 100 samples/s) into Steim-2 records with libmseed's packer.
Steim2Records packSteim2(const std::vector<int32_t> &samples);

/// Appends samples to file as Steim-2 records of stream XX.station.00.channel at 100 samples/s
/// from 1970-01-01, the time halod's synthetic streams start at; false when they could not be
/// packed or written.
bool writeSteim2(std::FILE *file, const std::vector<int32_t> &samples, const char *station,
                 const char *channel);

/// Unpacks every record with libmseed's unpacker and hands each record's samples to sink, which
/// may be null; the samples unpacked, or 0 when a record failed.
size_t unpackSteim2(const Steim2Records &records,
                    void (*sink)(const int32_t *samples, size_t n, void *user), void *user);
