#pragma once
// keocmp, the KEO first-difference compression. Each value is one to five bytes:
//   first byte:    bit 7 continuation, bits 6..1 magnitude bits 0..5, bit 0 sign (1: negative)
//   further bytes: bit 7 continuation, bits 6..0 the next seven magnitude bits
// The first value is the first sample; every later value is the difference to the sample before,
// summed in 32-bit two's-complement arithmetic.

#include <cstddef>
#include <cstdint>

/// Decodes nsamp samples from in[0, len) into out, which must hold nsamp values. False with
/// errno EBADMSG when the input ends before nsamp values, or EOVERFLOW when a value's magnitude
/// does not fit in 32 bits (its fifth byte carries higher bits or asks for a sixth); out then
/// holds the samples before that value, and places after them may have been written too. Reads
/// nothing outside in[0, len) and writes nothing outside out[0, nsamp).
bool vexKeoDecode(const uint8_t *in, size_t len, int32_t *out, size_t nsamp);

/// Encodes nsamp samples into out, which must hold 5 * nsamp bytes; returns the bytes written.
/// Used by tests, benchmarks and stand-in servers.
size_t vexKeoEncode(const int32_t *samples, size_t nsamp, uint8_t *out);
