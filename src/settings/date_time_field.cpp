/*
 * Converts between the text of a date and time field, its calendar fields and a time stamp. The
 * text is the only value the class stores: setters format into it, and getters parse it again on
 * each call and check the range where a real moment is needed. Changing the format leaves the text
 * alone, so a caller must set the time again before reading it in the new layout.
 */
#include "settings/date_time_field.h"

#include <cstdio>

#include "util/calendar.h"
#include "util/time.h"

// The month is tested first, so its length is never asked for a month outside 1 to 12. February 29
// depends on the year passed along.
bool IsValidDateTime(const DateTimeFields &f) {
    return f.month >= 1 && f.month <= 12 && f.day >= 1 &&
           f.day <= utilMonthLength(f.year, f.month) && f.hour >= 0 && f.hour <= 23 &&
           f.minute >= 0 && f.minute <= 59 && f.second >= 0 && f.second <= 59;
}

std::string DateTimeFieldText(TimeFormat fmt, const DateTimeFields &f) {
    char text[128];
    switch (fmt) {
    case TimeFormat::YearDayOfYear:
        // The day of year is counted from month and day: March 1, 2008 is 31 + 29 + 1, written as
        // "2008.061".
        std::snprintf(text, sizeof text, "%04d.%03d %02d:%02d:%02d", f.year,
                      utilMonthDayToYday(f.year, f.month, f.day), f.hour, f.minute, f.second);
        break;
    case TimeFormat::TimeDayMonthYear:
        std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d/%02d/%04d", f.hour, f.minute,
                      f.second, f.day, f.month, f.year);
        break;
    case TimeFormat::MonthDayYear:
    default:
        std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", f.month, f.day, f.year,
                      f.hour, f.minute, f.second);
        break;
    }
    return text;
}

bool ReadDateTimeField(TimeFormat fmt, const std::string &text, DateTimeFields *f) {
    *f = DateTimeFields{};
    const char *pattern = TimeFormatReadPattern(fmt);
    switch (fmt) {
    case TimeFormat::YearDayOfYear: {
        int yday = 0;
        const int n =
            std::sscanf(text.c_str(), pattern, &f->year, &yday, &f->hour, &f->minute, &f->second);
        // The day of year runs on past December (month 13) so that the range check refuses it.
        f->month = 1;
        // Takes off whole months until the rest fits: day 61 of 2008 becomes 30, then 1 in month
        // 3. Day 366 of 2007 leaves 1 in month 13.
        while (f->month <= 12 && yday > utilMonthLength(f->year, f->month))
            yday -= utilMonthLength(f->year, f->month++);
        f->day = yday;
        // The count is judged only after the conversion, so a short text still leaves the fields
        // it did supply.
        return n == 5;
    }
    case TimeFormat::TimeDayMonthYear:
        return std::sscanf(text.c_str(), pattern, &f->hour, &f->minute, &f->second, &f->day,
                           &f->month, &f->year) == 6;
    case TimeFormat::MonthDayYear:
    default:
        return std::sscanf(text.c_str(), pattern, &f->month, &f->day, &f->year, &f->hour,
                           &f->minute, &f->second) == 6;
    }
}

void CDateTimeField::SetFormat(TimeFormat fmt) {
    // Picture and template are derived from the stored format, so the three cannot disagree.
    m_format = TimeFormatFromInt(static_cast<int>(fmt));
    m_picture = TimeFormatPicture(m_format);
    m_template = TimeFormatTemplate(m_format);
}

void CDateTimeField::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    m_text = DateTimeFieldText(m_format, {year, month, day, hour, minute, second});
}

bool CDateTimeField::GetDateTime(DateTimeFields *f) const {
    return ReadDateTimeField(m_format, m_text, f);
}

bool CDateTimeField::IsValid() const {
    DateTimeFields f;
    return GetDateTime(&f) && IsValidDateTime(f);
}

void CDateTimeField::SetTime(double t) {
    DateTimeFields f;
    // A time the field cannot show would leave a text its own check refuses, and a dialog whose
    // every way out reads that check; it shows as the unset interval does instead.
    if (!SplitShownTime(t, &f))
        SplitShownTime(0.0, &f);
    m_text = DateTimeFieldText(m_format, f);
}

bool CDateTimeField::GetTime(double *t) const {
    DateTimeFields f;
    if (!GetDateTime(&f) || !IsValidDateTime(f))
        return false;
    // The time stamp is composed from a day of year, which is worked out only once the month and
    // day are known to be valid.
    const int yday = utilMonthDayToYday(f.year, f.month, f.day);
    *t = utilComposeTime(f.year, yday, f.hour, f.minute, f.second, 0);
    return true;
}
