#pragma once
// What a masked date and time entry field holds, without the widget: its format, picture,
// literal template and text, the text of a calendar moment in the format's display layout, the
// reading back of that text, its range check, and the conversions between the field and a time
// stamp. The entry widget keeps one of these and edits its text one character at a time.

#include <string>

#include "settings/time_format.h"

/// True when the fields name a moment: month 1..12, day 1..length of the month (February 29 in
/// a leap year), hour 0..23, minute and second 0..59. The year is not checked.
bool IsValidDateTime(const DateTimeFields &f);

/// The fields in fmt's display layout, e.g. "09.05.2007 13:46:40" or "2008.061 12:00:00".
std::string DateTimeFieldText(TimeFormat fmt, const DateTimeFields &f);

/// Reads text with fmt's read-back pattern. A day of year (format 1) becomes month and day; a day
/// beyond the end of the year gives month 13. False when the text does not hold every field
/// (the fields read so far are kept, the others are 0).
bool ReadDateTimeField(TimeFormat fmt, const std::string &text, DateTimeFields *f);

class CDateTimeField {
public:
    /// Format 0, its picture and template, and an empty text.
    CDateTimeField() { SetFormat(TimeFormat::MonthDayYear); }

    /// Takes fmt's picture and template; the text is left as it is.
    void SetFormat(TimeFormat fmt);
    TimeFormat Format() const { return m_format; }
    const std::string &Picture() const { return m_picture; }
    const std::string &Template() const { return m_template; }

    /// Replaces the text by the fields in the display layout of the current format.
    void SetDateTime(int year, int month, int day, int hour, int minute, int second);
    /// The fields read back from the text; false when the text does not hold them all.
    bool GetDateTime(DateTimeFields *f) const;
    /// True when the text reads back completely and the fields name a moment.
    bool IsValid() const;

    /// Shows a time stamp: whole seconds after rounding to the millisecond. A time the field
    /// cannot show (TimeFitsField) shows as 1970-01-01 00:00:00, like an unset interval.
    void SetTime(double t);
    /// The time stamp of the text; false, with t untouched, when the text is not valid.
    bool GetTime(double *t) const;

    const std::string &Text() const { return m_text; }
    /// Sets the text as typed into the widget.
    void SetText(const std::string &text) { m_text = text; }

private:
    TimeFormat m_format = TimeFormat::MonthDayYear;
    std::string m_picture;
    std::string m_template;
    std::string m_text;
};
