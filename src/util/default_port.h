#pragma once
// The TCP port of a HALO data server when none is named: Quaver's settings, the VEX client,
// quaver-cli and halod all start from this one number.

/// The default port in decimal, for texts put together at compile time (help texts).
#define UTIL_DEFAULT_PORT_TEXT "39136"

/// The default port, read from its text so that the two can't disagree.
inline constexpr int UTIL_DEFAULT_PORT = [] {
    int port = 0;
    for (const char *p = UTIL_DEFAULT_PORT_TEXT; *p != '\0'; ++p)
        port = port * 10 + (*p - '0');
    return port;
}();
static_assert(UTIL_DEFAULT_PORT >= 1 && UTIL_DEFAULT_PORT <= 65535, "not a TCP port");
