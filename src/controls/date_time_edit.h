#pragma once
// CDateTimeEdit: the masked entry field of a date and time in one of the three TimeFormat
// layouts, and DDX_DateTimeEdit, which checks it when a dialog reads its controls. The text
// layouts, the reading back and the range check are those of CDateTimeField
// (date_time_field.h); this class adds the widget.

#include "controls/data_exchange.h"
#include "controls/mask_edit.h"
#include "settings/date_time_field.h"
#include "settings/time_format.h"

/// The message and caption shown when a time field does not hold a valid time ("Wrong time
/// entered", "Error").
inline constexpr const char *kBadTimeText = "Введено ошибочное время";
inline constexpr const char *kBadTimeCaption = "Ошибка";

class CDateTimeEdit : public CMaskEdit {
public:
    /// A masked field in format 0 (MonthDayYear) with an empty text.
    explicit CDateTimeEdit(QWidget *parent = nullptr);

    /// Takes fmt's picture and template. The text shown is left in the old layout until a
    /// value is shown again. A number outside 0..2 is taken as MonthDayYear.
    void SetFormat(TimeFormat fmt);
    TimeFormat GetFormat() const { return m_format; }

    /// Shows the moment in the format's display layout (format 1 as year and day of year).
    void SetDateTime(int year, int month, int day, int hour, int minute, int second);
    /// The calendar fields read back from the text; false when the text does not hold them all
    /// (the fields read so far are kept, the rest are 0).
    bool GetDateTime(DateTimeFields *fields) const;
    /// True when the text reads back completely and names a moment (month 1..12, a day of that
    /// month, hour 0..23, minute and second 0..59).
    bool IsValid() const;

    /// Shows time stamp t: whole seconds after rounding to the millisecond. A time the field
    /// cannot show (TimeFitsField) shows as 1970-01-01 00:00:00, like an unset interval.
    void SetTime(double t);
    /// The time stamp of the text; false, with t untouched, when the text is not valid.
    bool GetTime(double *t) const;

private:
    CDateTimeField Field() const;

    TimeFormat m_format = TimeFormat::MonthDayYear;
};

/// Attaches field to control number id of the exchange's dialog and marks it as the control
/// that takes the focus on failure. Saving, a field that is not valid beeps, shows kBadTimeText
/// with kBadTimeCaption and the error icon over the field, and fails the exchange.
void DDX_DateTimeEdit(CDataExchange *pDX, int id, CDateTimeEdit &field);
/// The same as one saving exchange of dialog; false when the field was refused.
bool DDX_DateTimeEdit(QWidget *dialog, int id, CDateTimeEdit &field);
