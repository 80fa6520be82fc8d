// libFuzzer target for the packet unpacker and the sample decoder: the input is taken as the
// payload of a time-series frame and goes the reader's way (unpack, size checks, decoding); it
// is also decoded as a bare keocmp stream. Nothing may read or write outside its buffers.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vex/keocmp.h"
#include "vex/packet.h"

namespace {

void asPacket(const uint8_t *data, size_t size) {
    // The reader decodes in place in its receive buffer; a copy of exactly the payload's size
    // lets the sanitizer see any access past it.
    std::vector<uint8_t> payload(data, data + size);
    VEX_GENERIC_TS raw, decoded;
    if (vexUnpackGenericTS(payload.data(), payload.size(), &raw) != nullptr)
        return;
    if (vexGenericTSFault(&raw) != nullptr)
        return;
    VEX_GENERIC_TS *out = vexDecompressGenericTS(&raw, &decoded);
    if (out == nullptr)
        return;
    // Touch every byte handed out so that a wrong nbytes shows up.
    volatile uint8_t sink = 0;
    for (uint32_t i = 0; i < out->nbytes; ++i)
        sink = sink ^ out->data[i];
    if (out == &decoded && out->nbytes > out->capacity)
        __builtin_trap();
}

void asStream(const uint8_t *data, size_t size) {
    if (size < 2)
        return;
    size_t nsamp = (size_t(data[0]) << 8 | data[1]) % (size + 1);
    std::vector<uint8_t> in(data + 2, data + size);
    std::vector<int32_t> out(nsamp);
    vexKeoDecode(in.data(), in.size(), out.data(), nsamp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    asPacket(data, size);
    asStream(data, size);
    return 0;
}
