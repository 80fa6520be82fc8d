#pragma once
// The fixed header of a miniSEED 2 record and its blockette 1000, read without libmseed: the
// reader frames the records itself, so that each record handed to the decoder is whole and of
// the length it declares, and so that it can step over bytes that hold no record.

#include <cstddef>
#include <cstdint>

/// What the framing of a record needs from its header.
struct MseedHeader {
    uint32_t length = 0;       ///< the record's length (blockette 1000), 128 .. 1 MiB
    uint8_t encoding = 0;      ///< the data's encoding (blockette 1000)
    bool bigEndianData = true; ///< the data's word order (blockette 1000)
    uint16_t samples = 0;      ///< the sample count of the fixed header
    uint16_t dataOffset = 0;   ///< where the data begins
};

enum class MseedHeaderCheck {
    Valid,
    NotHeader, ///< the bytes are no record header
    NoLength,  ///< a header, but without a blockette 1000 giving a valid record length
    NeedMore,  ///< the header's blockettes reach past the bytes given
};

/// Reads the header at data (size bytes available). Byte order of the header is told by its
/// year and day, as miniSEED readers do.
MseedHeaderCheck ParseMseedHeader(const uint8_t *data, size_t size, MseedHeader *header);

/// The most samples size bytes of data in encoding can hold (0 for encodings without samples).
size_t MseedSampleCapacity(uint8_t encoding, size_t size);
