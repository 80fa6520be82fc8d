#pragma once
// The data part of a generic time-series packet: which samples go into one packet and how they
// are written (32-bit or 16-bit integers, uncompressed in host or reversed byte order, or keocmp).
// A packet is cut where its encoded data would no longer fit.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "server/vex_records.h"

struct HalodSampleFormat {
    uint8_t comp = HALOD_COMP_NONE; ///< compression the request asked for (1 or 2)
    bool int16 = false;             ///< type-2 packets where every sample of the packet fits
    bool compress16 = false;        ///< also keocmp type-2 packets (clients refuse those)
    bool swapped = false;           ///< uncompressed samples byte-reversed, order byte 1
    size_t maxSamples = 0;          ///< samples per packet at most; 0: as many as fit
};

struct HalodPacketData {
    uint32_t nsamp = 0;
    uint32_t nbytes = 0;
    uint8_t comp = HALOD_COMP_NONE;
    uint8_t type = HALOD_DATA_INT32;
    uint8_t order = 0;
};

/// Encodes the leading samples of samples[0..n) into out (cap bytes) and describes the result.
/// nsamp is 0 only when n is 0 or cap can't hold one sample.
HalodPacketData halodEncodePacketData(const int32_t *samples, size_t n,
                                      const HalodSampleFormat &format, uint8_t *out, size_t cap);

/// Writes one whole packet into payload (HALOD_MAX_PAYLOAD bytes): the header from base with
/// tofs and tols set to the times timeOf gives for the first and last sample packed, then the
/// data of the leading samples of samples[0..n). Returns the payload length; 0 when no sample
/// fits.
size_t halodBuildPacket(uint8_t *payload, const HalodPacketHeader &base, const int32_t *samples,
                        size_t n, const HalodSampleFormat &format,
                        const std::function<double(uint32_t)> &timeOf, uint32_t *nsamp);
