#pragma once
// The encodings miniSEED output is written in.

/// Steim-2 compression, or plain 32-bit integers.
enum class CliEncoding { Steim2, Int32 };
