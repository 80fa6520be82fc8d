/*
 * Fills one packet with as many leading samples as the format and the buffer allow. The encoder
 * first tries 16-bit output if asked, falls back to 32-bit, and reports what it wrote in a
 * HalodPacketData. The packet builder uses that report to complete the header, so the data is
 * encoded before the header is packed. Callers advance by the sample count they get back.
 */
#include "server/packet_encode.h"

#include <algorithm>
#include <cstring>

#include "server/keocmp_encode.h"

namespace {

bool fitsInt16(const int32_t *samples, size_t n) {
    return std::all_of(samples, samples + n,
                       [](int32_t s) { return s >= INT16_MIN && s <= INT16_MAX; });
}

size_t writeInt32(const int32_t *samples, size_t n, bool swapped, uint8_t *out) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t v = uint32_t(samples[i]);
        if (swapped)
            v = __builtin_bswap32(v);
        // memcpy because out may have any alignment; a store through a uint32_t pointer would need
        // a multiple of four.
        std::memcpy(out + 4 * i, &v, 4);
    }
    return 4 * n;
}

size_t writeInt16(const int32_t *samples, size_t n, bool swapped, uint8_t *out) {
    for (size_t i = 0; i < n; ++i) {
        uint16_t v = uint16_t(int16_t(samples[i]));
        if (swapped)
            v = __builtin_bswap16(v);
        std::memcpy(out + 2 * i, &v, 2);
    }
    return 2 * n;
}

} // namespace

HalodPacketData halodEncodePacketData(const int32_t *samples, size_t n,
                                      const HalodSampleFormat &format, uint8_t *out, size_t cap) {
    if (format.maxSamples != 0)
        n = std::min(n, format.maxSamples);
    bool keocmp = format.comp == HALOD_COMP_KEOCMP;
    HalodPacketData d;
    if (format.int16) {
        bool compress = keocmp && format.compress16;
        // The window is the most samples that could possibly fit: a compressed value takes at
        // least one byte, a plain one exactly two. With cap 100 that is 100 or 50 samples, and
        // samples beyond it don't influence the choice of type.
        size_t window = std::min(n, compress ? cap : cap / 2);
        // An empty window, or one sample outside the 16-bit range, leads on to the 32-bit path,
        // where n = 0 gives a result with nsamp 0.
        if (window > 0 && fitsInt16(samples, window)) {
            d.type = HALOD_DATA_INT16;
            if (compress) {
                size_t count = 0;
                d.nbytes = uint32_t(halodKeoEncode(samples, window, out, cap, &count));
                d.nsamp = uint32_t(count);
                d.comp = HALOD_COMP_KEOCMP;
                return d;
            }
            d.nsamp = uint32_t(window);
            d.nbytes = uint32_t(writeInt16(samples, window, format.swapped, out));
            d.order = format.swapped ? 1 : 0;
            return d;
        }
    }
    d.type = HALOD_DATA_INT32;
    if (keocmp) {
        size_t count = 0;
        d.nbytes = uint32_t(halodKeoEncode(samples, n, out, cap, &count));
        d.nsamp = uint32_t(count);
        d.comp = HALOD_COMP_KEOCMP;
        return d;
    }
    // The division rounds down, so a sample is never split: cap 10 holds two. nsamp must be set
    // first, since the next line passes it as the number to write.
    d.nsamp = uint32_t(std::min(n, cap / 4));
    d.nbytes = uint32_t(writeInt32(samples, d.nsamp, format.swapped, out));
    d.order = format.swapped ? 1 : 0;
    return d;
}

size_t halodBuildPacket(uint8_t *payload, const HalodPacketHeader &base, const int32_t *samples,
                        size_t n, const HalodSampleFormat &format,
                        const std::function<double(uint32_t)> &timeOf, uint32_t *nsamp) {
    // Encoded straight into its final place behind the room left for the header, which saves a
    // copy.
    HalodPacketData d = halodEncodePacketData(samples, n, format, payload + HALOD_PACKET_HEADER_LEN,
                                              HALOD_MAX_PACKET_DATA);
    *nsamp = d.nsamp;
    // Returns before timeOf is called, since nsamp - 1 would wrap to 4294967295.
    if (d.nsamp == 0)
        return 0;
    HalodPacketHeader h = base;
    // timeOf takes an index counted from samples[0], so the last sample packed is nsamp - 1, not n
    // - 1.
    h.tofs = timeOf(0);
    h.tols = timeOf(d.nsamp - 1);
    h.nsamp = d.nsamp;
    h.nbytes = d.nbytes;
    h.comp = d.comp;
    h.type = d.type;
    h.order = d.order;
    halodPackPacketHeader(payload, h);
    return HALOD_PACKET_HEADER_LEN + d.nbytes;
}
