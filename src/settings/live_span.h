#pragma once
// The span of live data: how far back from now the trace window shows the newest samples. The
// selection dialog offers a list of spans and takes what the user types ("15 min", "2 h",
// "90 s"); quaver.ini keeps it as whole seconds.

#include <span>
#include <string>
#include <string_view>

inline constexpr int kLiveSpanMinSeconds = 60;
inline constexpr int kLiveSpanMaxSeconds = 24 * 3600;
inline constexpr int kLiveSpanDefaultSeconds = 3600;

/// The spans the selection dialog offers, shortest first.
std::span<const int> LiveSpanChoices();

/// The text of a span in its largest whole unit: "5 min", "2 h", "90 s".
std::string FormatLiveSpan(int seconds);

/// Reads a span typed as a number and a unit (s, sec, min, m, h, hr and their spelled-out forms,
/// any case, with or without a blank between), rounded to whole seconds. False, with the reason
/// in *error for the user, when the text is not a span or the span lies outside 1 min .. 24 h.
bool ParseLiveSpan(std::string_view text, int *seconds, std::string *error);

/// True when seconds lies within 1 min .. 24 h.
bool LiveSpanInRange(int seconds);
