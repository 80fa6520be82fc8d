// Filling a segment from a packet: the trace store's only contact with the VEX client.
#include "display/trace.h"

#include <climits>
#include <cstring>
#include <new>

#include "vex/packet.h"
#include "vex/request.h"

namespace {

template <size_t N, size_t M> void CopyCode(char (&dst)[N], const char (&src)[M]) {
    size_t len = strnlen(src, M);
    if (len > N - 1)
        len = N - 1;
    std::memcpy(dst, src, len);
    std::memset(dst + len, 0, N - len);
}

void Widen16(const uint8_t *in, size_t count, int32_t *out) {
    for (size_t i = 0; i < count; ++i) {
        int16_t v;
        std::memcpy(&v, in + 2 * i, sizeof v);
        out[i] = v;
    }
}

} // namespace

template <class Allocate>
bool CTraceSegment::FillWith(const VEX_GENERIC_TS *packet, Allocate allocate) {
    m_count = 0;
    m_samples = nullptr;
    if (!packet)
        return false;
    m_begin = packet->tofs.seconds;
    m_end = packet->tols.seconds;
    CopyCode(m_station, packet->name.sta);
    CopyCode(m_channel, packet->name.chn);
    CopyCode(m_location, packet->name.loc);

    // Only decoded packets carry plain host-order integers; anything else would be read as
    // garbage, or past the end of the data when nsamp and nbytes disagree. Segments hold the
    // 16- and 32-bit types only.
    const VEX_TS_DESC &desc = packet->desc;
    const size_t width = vexSampleWidth(desc.type);
    if ((width != 2 && width != 4) || desc.comp != VEX_COMPRESS_NONE || desc.order != 0)
        return false;
    size_t count = packet->nsamp;
    if (count > size_t(INT32_MAX) || count > packet->nbytes / width)
        return false;
    if (count == 0)
        return true;
    if (!packet->data)
        return false;

    int32_t *samples = allocate(count);
    if (!samples)
        return false;
    if (width == 2)
        Widen16(packet->data, count, samples);
    else
        std::memcpy(samples, packet->data, count * sizeof(int32_t));
    m_samples = samples;
    m_count = int32_t(count);
    return true;
}

bool CTraceSegment::Fill(const VEX_GENERIC_TS *packet, SampleArena &arena) {
    return FillWith(packet, [&arena](size_t count) { return arena.Allocate(count); });
}

bool COwnedSegment::Fill(const VEX_GENERIC_TS *packet) {
    return FillWith(packet, [this](size_t count) {
        m_storage.reset(new (std::nothrow) int32_t[count]);
        return m_storage.get();
    });
}
