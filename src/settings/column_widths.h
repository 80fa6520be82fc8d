#pragma once
// The channel list's column widths in the settings file: pixel widths in column order, joined
// by "," with nothing else, e.g. "60,60,60,60,195,195". The list widget asks for and sets the
// widths; these functions hold the file form.

#include <string>
#include <vector>

#include "settings/settings.h"

inline constexpr const char *kColumnsSection = "Columns Width";
inline constexpr const char *kColumnsKey = "Width";

/// The widths joined by ",".
std::string FormatColumnWidths(const std::vector<int> &widths);

/// For columns 0 .. count - 1, the width stored in text, or 0 where the column keeps its
/// default: a piece that is empty, not above 0 or too large for a width (above 65535), and
/// every column after the last piece.
std::vector<int> ParseColumnWidths(const std::string &text, int count);

/// Writes the widths as one value. False with errno when the file could not be written.
bool SaveColumnWidths(const std::vector<int> &widths, const char *section, const char *key,
                      const char *file = kSettingsFile);
/// The stored widths of count columns as ParseColumnWidths gives them (read through a 128-byte
/// buffer); all 0 when the key is missing or empty.
std::vector<int> LoadColumnWidths(int count, const char *section, const char *key,
                                  const char *file = kSettingsFile);
