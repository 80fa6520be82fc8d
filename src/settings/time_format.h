#pragma once
// The three layouts in which the user reads and types times, and the list cell text of a time.
//
// Each layout has a list cell form (FormatTime), and for the masked entry field a display form,
// a picture ("0" accepts one digit), a literal template ("_" marks a digit position, every other
// character is a separator shared with the picture) and a read-back pattern in sscanf form.

/// Calendar fields as the entry field shows them: month 1..12, day of month, 24-hour time.
struct DateTimeFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

enum class TimeFormat : int {
    MonthDayYear = 0,    ///< 09.05.2007 13:46:40
    YearDayOfYear = 1,   ///< 2007.248-13:46:40
    TimeDayMonthYear = 2 ///< 13:46:40 05.09.2007
};

inline constexpr int kTimeFormatCount = 3;

/// The format stored as n; a number outside 0..2 gives MonthDayYear.
TimeFormat TimeFormatFromInt(int n);

/// The caption the selection dialog shows above its time fields, e.g. "MM.DD.YYYY hour:min:sec".
const char *TimeFormatLabel(TimeFormat fmt);
/// The text of the format's choice in the options dialog.
const char *TimeFormatOptionText(TimeFormat fmt);
/// The entry field's picture, e.g. "00.00.0000 00:00:00".
const char *TimeFormatPicture(TimeFormat fmt);
/// The entry field's literal template, e.g. "__.__.____ __:__:__"; as long as the picture.
const char *TimeFormatTemplate(TimeFormat fmt);
/// The sscanf pattern that reads the entry field back.
const char *TimeFormatReadPattern(TimeFormat fmt);

/// True when the entry field can show t and read back the second it shows: t, rounded to the
/// millisecond, lies within 0000-01-01 00:00:00 .. 9999-12-31 23:59:59 UTC, the years that the
/// field's four digits hold and its check accepts. False for anything else, NaN and infinities
/// included: such a time is one the dialog treats as unset.
bool TimeFitsField(double t);
/// The calendar fields that the entry field and the list cells show for t: whole seconds after
/// rounding to the millisecond. False, with all fields 0, when !TimeFitsField(t).
bool SplitShownTime(double t, DateTimeFields *f);

/// The time stamp t in fmt's list cell layout, whole seconds (rounded to the millisecond first,
/// so .9996 shows the next second). The text lives in a per-thread buffer that the next call
/// overwrites. A time that does not fit the field (TimeFitsField) gives all-zero fields.
const char *FormatTime(double t, TimeFormat fmt);
