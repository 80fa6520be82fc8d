#pragma once
// Hex dump of a byte range, 16 bytes a line: "%08x" offset, " %02x" bytes, " | ", characters.

#include <cstddef>
#include <cstdint>
#include <cstdio>

/// Writes the dump to fp; a count of 0 writes nothing.
void utilHexDump(FILE *fp, const uint8_t *bytes, size_t count);
