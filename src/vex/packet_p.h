#pragma once
// Helpers shared by the packet unpacker and the decoder.

#include <cstddef>
#include <cstdint>

/// Header length of a compressed native packet of this data type; 0 for other types.
size_t vexNativeHeaderLen(uint8_t type);
