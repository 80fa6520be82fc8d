#pragma once
// KEO first-difference compression, the encoding side. The first value of a packet is its first
// sample, every later value the 32-bit wrapping difference to the sample before. A value is a
// sign and a magnitude: the first byte holds the continuation flag (bit 7), magnitude bits 0-5
// (bits 6-1) and the sign (bit 0, set for negative); each further byte holds the continuation flag
// and the next seven magnitude bits. A 32-bit value therefore takes one to five bytes.

#include <cstddef>
#include <cstdint>

inline constexpr size_t HALOD_KEO_MAX_VALUE_LEN = 5;

/// Bytes one value takes (1..5).
size_t halodKeoValueLen(int32_t value);

/// Writes one value into out, which must hold HALOD_KEO_MAX_VALUE_LEN bytes; returns its length.
size_t halodKeoPutValue(uint8_t *out, int32_t value);

/// Encodes the leading samples of samples[0..n) that fit into cap bytes, the first as itself and
/// the rest as differences. Returns the bytes written and stores the number of samples encoded in
/// *count (0 only when n is 0 or cap can't hold the first value).
size_t halodKeoEncode(const int32_t *samples, size_t n, uint8_t *out, size_t cap, size_t *count);
