/*
 * Cuts a byte range into lines and writes each straight to the caller's stream, which stays open.
 */
#include "util/hexdump.h"

namespace {

constexpr size_t kBytesPerLine = 16;

// Only plain ASCII is shown as itself, so the dump reads the same whatever the locale.
char shown(uint8_t byte) {
    return byte >= 0x20 && byte < 0x7f ? static_cast<char>(byte) : '.';
}

void dumpLine(FILE *fp, const uint8_t *bytes, size_t offset, size_t count) {
    fprintf(fp, "%08x", static_cast<unsigned>(offset));
    for (size_t i = 0; i < kBytesPerLine; ++i) {
        // Three blanks equal the width of one hex byte, so a short last line keeps its characters
        // aligned.
        if (i < count)
            fprintf(fp, " %02x", bytes[i]);
        else
            fputs("   ", fp);
    }
    fputs(" | ", fp);
    for (size_t i = 0; i < count; ++i)
        fputc(shown(bytes[i]), fp);
    fputc('\n', fp);
}

} // namespace

void utilHexDump(FILE *fp, const uint8_t *bytes, size_t count) {
    if (fp == nullptr || bytes == nullptr)
        return;
    for (size_t offset = 0; offset < count; offset += kBytesPerLine) {
        // Since offset < count, the subtraction can't wrap; 20 bytes give lines of 16 and 4.
        size_t n = count - offset < kBytesPerLine ? count - offset : kBytesPerLine;
        dumpLine(fp, bytes + offset, offset, n);
    }
}
