/*
 * Converts column widths to and from one comma-joined profile value, with saving and loading as
 * thin wrappers around the formatter and the parser.
 */
#include "settings/column_widths.h"

#include "platform/profile.h"

std::string FormatColumnWidths(const std::vector<int> &widths) {
    std::string text;
    for (size_t i = 0; i < widths.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(widths[i]);
    }
    return text;
}

std::vector<int> ParseColumnWidths(const std::string &text, int count) {
    std::vector<int> widths(count > 0 ? static_cast<size_t>(count) : 0, 0);
    if (text.empty())
        return widths;
    size_t pos = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        const size_t comma = text.find(',', pos);
        // For the last piece comma is npos, and substr cuts the huge count to what is left. After
        // a trailing comma pos equals the text's length, which substr still accepts as an empty
        // piece.
        const int width = ProfileAtoi(text.substr(pos, comma - pos));
        // A refused piece still uses up its column: "60,-5,80" gives 60, 0, 80.
        if (width > 0 && width <= 0xFFFF)
            widths[i] = width;
        if (comma == std::string::npos)
            break;
        pos = comma + 1;
    }
    return widths;
}

bool SaveColumnWidths(const std::vector<int> &widths, const char *section, const char *key,
                      const char *file) {
    return WritePrivateProfileString(section, key, FormatColumnWidths(widths).c_str(), file);
}

std::vector<int> LoadColumnWidths(int count, const char *section, const char *key,
                                  const char *file) {
    char text[128];
    GetPrivateProfileString(section, key, "", text, sizeof text, file);
    return ParseColumnWidths(text, count);
}
