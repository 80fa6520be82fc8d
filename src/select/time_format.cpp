/*
 * Keeps the texts of the three time layouts in one table and prints time stamps in a chosen
 * layout. The text getters all go through LayoutOf, which picks the row by the enum's value.
 * FormatTime does not use the table but has its own switch, so a change to a layout has to be made
 * in both places.
 */
#include "select/time_format.h"

#include <cstdio>

#include "util/time.h"

namespace {

struct Layout {
    const char *label;
    const char *option;
    const char *picture;
    const char *literal;
    // "%*[...]" skips a run of one or more separators without storing it, so the patterns yield
    // six, five and six integers, in the order of their own layout.
    const char *pattern;
};

// The rows stand in the order of TimeFormat's values, because LayoutOf uses the value as index.
constexpr Layout kLayouts[kTimeFormatCount] = {
    {"MM.DD.YYYY hour:min:sec", "MM.DD.YYYY hour:min:sec", "00.00.0000 00:00:00",
     "__.__.____ __:__:__", "%2d%*[., ]%2d%*[., ]%4d%*[:, ]%2d%*[:,// ]%2d%*[:,// ]%2d"},
    {"YYYY.DDD-hour:min:sec", "YYYY.DDD hour:min:sec", "0000.000 00:00:00", "____.___ __:__:__",
     "%4d%*[., ]%3d%*[ ]%2d%*[: ]%2d%*[: ]%2d"},
    {"hour:min:sec DD/MM/YYYY", " hour:min:sec DD/MM/YYYY", "00:00:00 00/00/0000",
     "__:__:__ __/__/____", "%2d%*[:, ]%2d%*[,: ]%2d%*[:, ]%2d%*[:,// ]%2d%*[:,// ]%4d"},
};

const Layout &LayoutOf(TimeFormat fmt)
{
    const int n = static_cast<int>(fmt);
    return kLayouts[n >= 0 && n < kTimeFormatCount ? n : 0];
}

} // namespace

TimeFormat TimeFormatFromInt(int n)
{
    return n >= 0 && n < kTimeFormatCount ? static_cast<TimeFormat>(n) : TimeFormat::MonthDayYear;
}

const char *TimeFormatLabel(TimeFormat fmt) { return LayoutOf(fmt).label; }
const char *TimeFormatOptionText(TimeFormat fmt) { return LayoutOf(fmt).option; }
const char *TimeFormatPicture(TimeFormat fmt) { return LayoutOf(fmt).picture; }
const char *TimeFormatTemplate(TimeFormat fmt) { return LayoutOf(fmt).literal; }
const char *TimeFormatReadPattern(TimeFormat fmt) { return LayoutOf(fmt).pattern; }

const char *FormatTime(double t, TimeFormat fmt)
{
    thread_local char text[64];
    int year = 0, yday = 0, hour = 0, minute = 0, second = 0, msec = 0;
    utilSplitTime(t, &year, &yday, &hour, &minute, &second, &msec);
    int month = 0, day = 0;
    // Turns the day of the year into month and day: day 248 of 2007 becomes month 9, day 5.
    utilYdayToMonthDay(year, yday, &month, &day);
    switch (fmt) {
    case TimeFormat::YearDayOfYear:
        std::snprintf(text, sizeof text, "%04d.%03d-%02d:%02d:%02d", year, yday, hour, minute,
                      second);
        break;
    case TimeFormat::TimeDayMonthYear:
        std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d.%02d.%04d", hour, minute, second,
                      day, month, year);
        break;
    case TimeFormat::MonthDayYear:
    default:
        std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", month, day, year, hour,
                      minute, second);
        break;
    }
    return text;
}
