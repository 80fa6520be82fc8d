/*
 * Builds the printable form of a stream name: each fixed-width code is trimmed first, then
 * escaped, and the parts are joined with dots.
 */
#include "files/stream_text.h"

#include <cstring>

std::string_view cliTrimmedCode(const char *field, size_t width) {
    size_t n = strnlen(field, width);
    while (n > 0 && field[n - 1] == ' ')
        --n;
    // The view points into field, so it must not outlive it.
    return std::string_view(field, n);
}

std::string cliEscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Unsigned, since a negative char would pass for a control byte and index outside kHex;
        // 0xe9 gives "\xe9".
        const auto byte = static_cast<unsigned char>(c);
        // Doubling the backslash keeps a literal "\n" in the text distinct from an escaped
        // newline.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte >= 0x7f) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

std::string cliStreamText(const VEX_STREAM_NAME &name) {
    const std::string_view loc = cliTrimmedCode(name.loc, sizeof name.loc);
    return cliEscapeText(cliTrimmedCode(name.sta, sizeof name.sta)) + "." +
           cliEscapeText(cliTrimmedCode(name.chn, sizeof name.chn)) + "." +
           (loc.empty() ? std::string("--") : cliEscapeText(loc));
}
