/*
 * Builds fixed-width stream names and compares them in two ways. Wildcard matching and message
 * text trim trailing blanks first, while ordering and equality compare the stored bytes, so they
 * rely on the two-blank location that halodMakeName writes.
 */
#include "server/stream_name.h"

#include <cstring>

#include "util/glob.h"

namespace {

// Needs width + 1 bytes at out: a code of full width puts the terminator at out[width].
void copyCode(char *out, size_t width, const std::string &code) {
    size_t n = code.size() < width ? code.size() : width;
    std::memcpy(out, code.data(), n);
    out[n] = '\0';
}

// A code as compared: up to width characters, without trailing blanks or NULs.
std::string trimmed(const char *code, size_t width) {
    size_t n = strnlen(code, width);
    while (n > 0 && code[n - 1] == ' ')
        --n;
    return std::string(code, n);
}

} // namespace

HalodName halodMakeName(const std::string &sta, const std::string &cha, const std::string &loc) {
    HalodName name;
    copyCode(name.sta, 7, sta);
    copyCode(name.cha, 3, cha);
    copyCode(name.loc, 2, loc.empty() ? std::string("  ") : loc);
    return name;
}

bool halodNameMatches(const HalodName &pattern, const HalodName &name) {
    return utilGlobMatch(trimmed(pattern.sta, 7), trimmed(name.sta, 7)) &&
           utilGlobMatch(trimmed(pattern.cha, 3), trimmed(name.cha, 3)) &&
           utilGlobMatch(trimmed(pattern.loc, 2), trimmed(name.loc, 2));
}

// A blank location trims to nothing but keeps its dot: "HALOD", "XXX" and "" give "HALOD.XXX.".
std::string halodNameText(const HalodName &name) {
    return trimmed(name.sta, 7) + "." + trimmed(name.cha, 3) + "." + trimmed(name.loc, 2);
}

bool halodNameLess(const HalodName &a, const HalodName &b) {
    if (int c = std::strcmp(a.sta, b.sta))
        return c < 0;
    if (int c = std::strcmp(a.cha, b.cha))
        return c < 0;
    return std::strcmp(a.loc, b.loc) < 0;
}

// Case and blanks count here, unlike in halodNameMatches.
bool halodNameEqual(const HalodName &a, const HalodName &b) {
    return std::strcmp(a.sta, b.sta) == 0 && std::strcmp(a.cha, b.cha) == 0 &&
           std::strcmp(a.loc, b.loc) == 0;
}
