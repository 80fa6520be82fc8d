#pragma once
// Stream names as the text lines and messages of quaver-cli and the viewer's saved text show
// them, with codes from a server or a file made safe for a terminal.

#include <string>
#include <string_view>

#include "vex/stream_name.h"

/// text with every byte outside printable ASCII escaped, so that text from a server can neither
/// forge output lines nor reach the terminal as control sequences: "\n", "\t", "\\" for a
/// backslash and "\xHH" (two lower-case hex digits) for any other byte below 0x20 or from 0x7f
/// on. Printable ASCII other than the backslash is kept as it is.
std::string cliEscapeText(std::string_view text);

/// A code field without its trailing blanks; the field need not be terminated within width.
std::string_view cliTrimmedCode(const char *field, size_t width);

/// "STA.CHA.LOC" with trailing blanks of each field removed and the rest escaped as by
/// cliEscapeText; an all-blank location is "--".
std::string cliStreamText(const VEX_STREAM_NAME &name);
