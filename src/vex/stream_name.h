#pragma once
// Stream names: the station, channel and location code that identify one data stream, and the
// stream name specifier text ("+STA.CHN.LC+STA2,CHN2") that names several of them at once.
//
// A stream name on the wire is 12 bytes, three text fields with NUL padding:
//   offset  size  field
//   0       7     station
//   7       3     channel
//   10      2     location

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "transport/pack.h"

inline constexpr size_t VEX_STA_LEN = 7;
inline constexpr size_t VEX_CHN_LEN = 3;
inline constexpr size_t VEX_LOC_LEN = 2;
inline constexpr size_t VEX_STREAM_NAME_WIRE_LEN = VEX_STA_LEN + VEX_CHN_LEN + VEX_LOC_LEN;

/// The identity of one stream; every text is terminated. The spare bytes stay zero.
struct VEX_STREAM_NAME {
    char sta[VEX_STA_LEN + 1] = {};
    char chn[VEX_CHN_LEN + 1] = {};
    char loc[VEX_LOC_LEN + 1] = {};
    char spare[6] = {};
};
static_assert(sizeof(VEX_STREAM_NAME) == 21);

/// The streams of a specifier in text order. A null text means "*.*.*"; an empty text gives an
/// empty list. nullopt when a piece is invalid or memory runs out.
std::optional<std::vector<VEX_STREAM_NAME>> vexExpandStreamNameSpecifier(const char *text);

/// Parses one piece "STA.CHN[.LC]" (separators . , : ; / \) into name, each part cut to its
/// field width; two parts give the location "  ". False (name cleared) with fewer than two parts.
bool vexParseStreamName(const char *piece, VEX_STREAM_NAME *name);

/// True when station, channel and location of both names are equal (case-sensitive).
bool vexStreamMatch(const VEX_STREAM_NAME *a, const VEX_STREAM_NAME *b);

/// True when pattern names stream as a server matches request entries: each code compared
/// without its trailing blanks and regardless of letter case, '*' standing for any run of
/// characters and '?' for any one.
bool vexStreamCovers(const VEX_STREAM_NAME *pattern, const VEX_STREAM_NAME *stream);

/// "STA.CHN.LOC" with trailing blanks removed, for messages.
std::string vexStreamText(const VEX_STREAM_NAME *name);

/// Writes the 12-byte wire form; returns 12.
size_t vexPackStreamName(uint8_t *out, const VEX_STREAM_NAME *name);

/// Reads the 12-byte wire form; on a short input the reader's error is set and name is cleared.
void vexReadStreamName(ByteReader &in, VEX_STREAM_NAME *name);
