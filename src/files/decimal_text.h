#pragma once
// Decimal digits for quaver-cli's text lines without printf: two or three digits at a time from a
// table, eight at a time in a 64-bit word, and whole sample values.

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace cli_detail {

constexpr std::array<uint32_t, 1000> digitTriples() {
    std::array<uint32_t, 1000> triples{};
    for (uint32_t i = 0; i < 1000; ++i)
        triples[i] = ('0' + i / 100) | ('0' + i / 10 % 10) << 8 | ('0' + i % 10) << 16;
    return triples;
}

inline constexpr std::array<uint32_t, 1000> kDigitTriples = digitTriples();

// Values of nine digits or more, seldom in samples, out of the way of the inlined path.
[[gnu::cold, gnu::noinline]] inline char *wideDecimal(uint32_t v, char *p) {
    return std::to_chars(p, p + 10, v).ptr;
}

} // namespace cli_detail

/// The three digits of v (0..999) as characters, the first in the lowest byte.
inline uint32_t cliThreeDigits(uint32_t v) {
    return cli_detail::kDigitTriples[v];
}

/// Writes v (0..99) as two digits at p.
inline void cliTwoDigits(char *p, unsigned v) {
    const uint32_t digits = cliThreeDigits(v) >> 8;
    p[0] = char(digits);
    p[1] = char(digits >> 8);
}

/// Stores the eight bytes of word at p, its lowest byte first.
inline void cliStoreWord(char *p, uint64_t word) {
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    std::memcpy(p, &word, 8);
}

/// The eight decimal digits of v (below 10^8, leading zeros included) as characters, the first
/// digit in the lowest byte.
inline uint64_t cliEightDigits(uint32_t v) {
    const uint32_t high = v / 1000;
    return uint64_t(cli_detail::kDigitTriples[high / 1000] >> 8) |
           uint64_t(cli_detail::kDigitTriples[high % 1000]) << 16 |
           uint64_t(cli_detail::kDigitTriples[v % 1000]) << 40;
}

/// Writes v in decimal as std::to_chars does (a minus sign before a negative value) at p, which
/// has room for 11 bytes: up to eight digits go out as one word. Returns the end of the text.
inline char *cliDecimal(int32_t v, char *p) {
    *p = '-';
    p += int(v < 0);
    const uint32_t u = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
    if (u >= 100000000)
        return cli_detail::wideDecimal(u, p);
    const uint64_t digits = cliEightDigits(u);
    // Leading zeros, seven at most: the lowest byte whose digit is not 0.
    const int zeros = std::countr_zero((digits - 0x3030303030303030u) | uint64_t(1) << 56) / 8;
    cliStoreWord(p, digits >> (8 * zeros));
    return p + 8 - zeros;
}
