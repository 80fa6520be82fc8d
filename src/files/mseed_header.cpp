#include "files/mseed_header.h"

#include <libmseed.h>

namespace {

constexpr size_t kFixedHeader = 48;
constexpr uint16_t kLengthBlockette = 1000;
// The record lengths libmseed's decoder accepts.
constexpr uint8_t kShortestExponent = 7;
constexpr uint8_t kLongestExponent = 20;
static_assert(size_t(1) << kShortestExponent == MINRECLEN);
static_assert(size_t(1) << kLongestExponent == MAXRECLEN);
// A blockette chain longer than this is not one a writer made; it also bounds the walk.
constexpr int kMostBlockettes = 32;

uint16_t Read16(const uint8_t *p, bool big) {
    return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

bool IsSequenceByte(uint8_t c) {
    return (c >= '0' && c <= '9') || c == ' ' || c == 0;
}

bool PlausibleYearDay(const uint8_t *btime, bool big) {
    const uint16_t year = Read16(btime, big);
    const uint16_t day = Read16(btime + 2, big);
    return year >= 1900 && year <= 2100 && day >= 1 && day <= 366;
}

// The sequence number and quality indicator: the first 8 bytes of every record.
bool LooksLikeRecordStart(const uint8_t *p) {
    for (int i = 0; i < 6; ++i)
        if (!IsSequenceByte(p[i]))
            return false;
    if (p[6] != 'D' && p[6] != 'R' && p[6] != 'Q' && p[6] != 'M')
        return false;
    return p[7] == ' ' || p[7] == 0;
}

// The time fields, as every miniSEED reader checks them; tells the header's byte order.
bool PlausibleTime(const uint8_t *btime, bool *big) {
    if (PlausibleYearDay(btime, true))
        *big = true;
    else if (PlausibleYearDay(btime, false))
        *big = false;
    else
        return false;
    return btime[4] <= 23 && btime[5] <= 59 && btime[6] <= 60 && Read16(btime + 8, *big) <= 9999;
}

} // namespace

MseedHeaderCheck ParseMseedHeader(const uint8_t *data, size_t size, MseedHeader *header) {
    if (size < 8)
        return MseedHeaderCheck::NeedMore;
    if (!LooksLikeRecordStart(data))
        return MseedHeaderCheck::NotHeader;
    if (size < kFixedHeader)
        return MseedHeaderCheck::NeedMore;
    bool big = true;
    if (!PlausibleTime(data + 20, &big))
        return MseedHeaderCheck::NotHeader;
    header->samples = Read16(data + 30, big);
    header->dataOffset = Read16(data + 44, big);

    size_t offset = Read16(data + 46, big);
    for (int n = 0; n < kMostBlockettes && offset != 0; ++n) {
        if (offset < kFixedHeader || offset % 2 != 0)
            return MseedHeaderCheck::NoLength;
        if (offset + 8 > size)
            return size < MAXRECLEN ? MseedHeaderCheck::NeedMore : MseedHeaderCheck::NoLength;
        const uint8_t *blockette = data + offset;
        if (Read16(blockette, big) == kLengthBlockette) {
            const uint8_t exponent = blockette[6];
            if (exponent < kShortestExponent || exponent > kLongestExponent)
                return MseedHeaderCheck::NoLength;
            header->encoding = blockette[4];
            header->bigEndianData = blockette[5] != 0;
            header->length = uint32_t(1) << exponent;
            return MseedHeaderCheck::Valid;
        }
        const size_t next = Read16(blockette + 2, big);
        // Each blockette lies after the one before it: a chain that turns back would not end.
        if (next != 0 && next <= offset)
            return MseedHeaderCheck::NoLength;
        offset = next;
    }
    return MseedHeaderCheck::NoLength;
}

size_t MseedSampleCapacity(uint8_t encoding, size_t size) {
    switch (encoding) {
    case DE_INT16:
        return size / 2;
    case DE_INT32:
        return size / 4;
    case DE_STEIM1: // 15 words of 4 differences in each 64-byte frame
        return size / 64 * 15 * 4;
    case DE_STEIM2: // 15 words of at most 7 differences
        return size / 64 * 15 * 7;
    default:
        return 0;
    }
}
