#pragma once
// The exit statuses of quaver-cli, which every command returns.

/// Exit statuses besides 128 + signal number for an interrupted command.
inline constexpr int CLI_EXIT_OK = 0;
inline constexpr int CLI_EXIT_FAILURE = 1; ///< the server could not be reached, data was lost...
inline constexpr int CLI_EXIT_USAGE = 2;   ///< bad arguments
