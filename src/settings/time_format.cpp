#include "settings/time_format.h"

#include <cmath>
#include <cstdio>

#include "util/time.h"

namespace {

struct Layout {
    const char *label;
    const char *option;
    const char *picture;
    const char *literal;
    const char *pattern;
};

constexpr Layout kLayouts[kTimeFormatCount] = {
    {"MM.DD.YYYY hour:min:sec", "MM.DD.YYYY hour:min:sec", "00.00.0000 00:00:00",
     "__.__.____ __:__:__", "%2d%*[., ]%2d%*[., ]%4d%*[:, ]%2d%*[:,// ]%2d%*[:,// ]%2d"},
    {"YYYY.DDD-hour:min:sec", "YYYY.DDD hour:min:sec", "0000.000 00:00:00", "____.___ __:__:__",
     "%4d%*[., ]%3d%*[ ]%2d%*[: ]%2d%*[: ]%2d"},
    {"hour:min:sec DD/MM/YYYY", " hour:min:sec DD/MM/YYYY", "00:00:00 00/00/0000",
     "__:__:__ __/__/____", "%2d%*[:, ]%2d%*[,: ]%2d%*[:, ]%2d%*[:,// ]%2d%*[:,// ]%4d"},
};

// The calendar breakdown starts at year 1, but the field's four digits and its check take year 0
// too. The Gregorian calendar repeats every 400 years (146097 days, leap days and weekdays
// alike), so a time in year 0 breaks down as the same moment of year 400.
constexpr double kFirstSecondOfYear1 = -62135596800.0; // 0001-01-01 00:00:00 UTC
constexpr double kGregorianCycle = 146097.0 * 86400.0;
constexpr int kCycleYears = 400;
constexpr int kLastFieldYear = 9999;

const Layout &LayoutOf(TimeFormat fmt) {
    const int n = static_cast<int>(fmt);
    return kLayouts[n >= 0 && n < kTimeFormatCount ? n : 0];
}

} // namespace

TimeFormat TimeFormatFromInt(int n) {
    return n >= 0 && n < kTimeFormatCount ? static_cast<TimeFormat>(n) : TimeFormat::MonthDayYear;
}

const char *TimeFormatLabel(TimeFormat fmt) {
    return LayoutOf(fmt).label;
}
const char *TimeFormatOptionText(TimeFormat fmt) {
    return LayoutOf(fmt).option;
}
const char *TimeFormatPicture(TimeFormat fmt) {
    return LayoutOf(fmt).picture;
}
const char *TimeFormatTemplate(TimeFormat fmt) {
    return LayoutOf(fmt).literal;
}
const char *TimeFormatReadPattern(TimeFormat fmt) {
    return LayoutOf(fmt).pattern;
}

bool SplitShownTime(double t, DateTimeFields *f) {
    *f = DateTimeFields{};
    if (!std::isfinite(t))
        return false;
    const bool inYear0 = t < kFirstSecondOfYear1;
    int year = 0, yday = 0, hour = 0, minute = 0, second = 0;
    // Rounding to the millisecond may carry a time into the next second, and with it into the
    // next year (9999-12-31 23:59:59.9996 is year 10000): the year is checked after the split.
    utilSplitTime(inYear0 ? t + kGregorianCycle : t, &year, &yday, &hour, &minute, &second,
                  nullptr);
    if (year == 0) // no breakdown: the time lies outside years 1..9999
        return false;
    if (inYear0)
        year -= kCycleYears;
    if (year < 0 || year > kLastFieldYear)
        return false;
    f->year = year;
    utilYdayToMonthDay(year, yday, &f->month, &f->day);
    f->hour = hour;
    f->minute = minute;
    f->second = second;
    return true;
}

bool TimeFitsField(double t) {
    DateTimeFields f;
    return SplitShownTime(t, &f);
}

const char *FormatTime(double t, TimeFormat fmt) {
    thread_local char text[64];
    DateTimeFields f;
    const int yday = SplitShownTime(t, &f) ? utilMonthDayToYday(f.year, f.month, f.day) : 0;
    const int year = f.year, month = f.month, day = f.day;
    const int hour = f.hour, minute = f.minute, second = f.second;
    switch (fmt) {
    case TimeFormat::YearDayOfYear:
        std::snprintf(text, sizeof text, "%04d.%03d-%02d:%02d:%02d", year, yday, hour, minute,
                      second);
        break;
    case TimeFormat::TimeDayMonthYear:
        std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d.%02d.%04d", hour, minute, second, day,
                      month, year);
        break;
    case TimeFormat::MonthDayYear:
    default:
        std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", month, day, year, hour,
                      minute, second);
        break;
    }
    return text;
}
