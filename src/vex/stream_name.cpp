/*
 * Parses, compares, prints and serialises stream names. Specifier text is split at '+' into
 * pieces, and parsePiece cuts each piece into fixed-width, terminated codes that the other
 * functions read as C strings. Matching comes in two strengths: exact equality, and a glob
 * comparison that ignores trailing blanks.
 */
#include "vex/stream_name.h"

#include <cstring>
#include <new>
#include <string_view>

#include "util/glob.h"

namespace {

constexpr std::string_view kSeparators = ".,:;/\\";

// The buffer must hold width + 1 bytes, as the terminator goes after the cut text. With width 7,
// "ABCDEFGHI" becomes "ABCDEFG".
void copyCut(char *out, std::string_view part, size_t width) {
    size_t n = part.size() < width ? part.size() : width;
    std::memcpy(out, part.data(), n);
    out[n] = '\0';
}

// The code without trailing blanks: a blank location travels as two blanks or as nothing.
std::string_view trimmed(const char *code) {
    std::string_view text(code);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool parsePiece(std::string_view piece, VEX_STREAM_NAME *name) {
    *name = VEX_STREAM_NAME{};
    std::string_view parts[3];
    size_t count = 0;
    size_t start = 0;
    while (count < 3) {
        size_t sep = piece.find_first_of(kSeparators, start);
        // Without a further separator, npos is passed as the length and takes the rest of the
        // piece. "COLA.LHZ.00" finds separators at 4 and 8, giving three parts; a fourth part
        // would be ignored.
        parts[count++] = piece.substr(start, sep == std::string_view::npos ? sep : sep - start);
        if (sep == std::string_view::npos)
            break;
        start = sep + 1;
    }
    if (count < 2)
        return false;
    copyCut(name->sta, parts[0], VEX_STA_LEN);
    copyCut(name->chn, parts[1], VEX_CHN_LEN);
    // Only a missing third part becomes two blanks. "SYN.BHZ." has three parts, the last one
    // empty, so its location is empty.
    copyCut(name->loc, count == 3 ? parts[2] : std::string_view("  "), VEX_LOC_LEN);
    return true;
}

} // namespace

bool vexParseStreamName(const char *piece, VEX_STREAM_NAME *name) {
    if (piece == nullptr || name == nullptr)
        return false;
    return parsePiece(piece, name);
}

std::optional<std::vector<VEX_STREAM_NAME>> vexExpandStreamNameSpecifier(const char *text) {
    std::string_view rest(text != nullptr ? text : "*.*.*");
    try {
        std::vector<VEX_STREAM_NAME> names;
        while (!rest.empty()) {
            size_t plus = rest.find('+');
            std::string_view piece = rest.substr(0, plus);
            rest = plus == std::string_view::npos ? std::string_view() : rest.substr(plus + 1);
            // Empty pieces are skipped, so a leading, trailing or doubled '+' does no harm:
            // "+COLA.LHZ+SYN.BHZ" gives two names.
            if (piece.empty())
                continue;
            VEX_STREAM_NAME name;
            // One bad piece discards the whole list, including names already parsed.
            if (!parsePiece(piece, &name))
                return std::nullopt;
            names.push_back(name);
        }
        return names;
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

// Blanks count here: an empty location and "  " differ, though vexStreamCovers treats them as
// equal.
bool vexStreamMatch(const VEX_STREAM_NAME *a, const VEX_STREAM_NAME *b) {
    return std::strcmp(a->sta, b->sta) == 0 && std::strcmp(a->chn, b->chn) == 0 &&
           std::strcmp(a->loc, b->loc) == 0;
}

bool vexStreamCovers(const VEX_STREAM_NAME *pattern, const VEX_STREAM_NAME *stream) {
    return utilGlobMatch(trimmed(pattern->sta), trimmed(stream->sta)) &&
           utilGlobMatch(trimmed(pattern->chn), trimmed(stream->chn)) &&
           utilGlobMatch(trimmed(pattern->loc), trimmed(stream->loc));
}

std::string vexStreamText(const VEX_STREAM_NAME *name) {
    std::string text(trimmed(name->sta));
    // Both dots are written even for a blank location, so SYN, BHZ and "  " give "SYN.BHZ.".
    text.append(".").append(trimmed(name->chn)).append(".").append(trimmed(name->loc));
    return text;
}

size_t vexPackStreamName(uint8_t *out, const VEX_STREAM_NAME *name) {
    size_t n = weftPackText(out, name->sta, VEX_STA_LEN);
    n += weftPackText(out + n, name->chn, VEX_CHN_LEN);
    n += weftPackText(out + n, name->loc, VEX_LOC_LEN);
    return n;
}

// The fields must be read in the order and widths that vexPackStreamName writes, because nothing
// on the wire marks their borders.
void vexReadStreamName(ByteReader &in, VEX_STREAM_NAME *name) {
    *name = VEX_STREAM_NAME{};
    in.text(name->sta, VEX_STA_LEN);
    in.text(name->chn, VEX_CHN_LEN);
    in.text(name->loc, VEX_LOC_LEN);
    if (!in.ok())
        *name = VEX_STREAM_NAME{};
}
