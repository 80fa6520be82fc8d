/*
 * Puts the date and time rules of CDateTimeField behind a masked edit. No parsed value is kept:
 * each read builds a fresh field from the current format and text, so the answer follows what the
 * control holds at that moment. The DDX functions only check the text; the caller fetches the
 * value with GetTime or GetDateTime.
 */
#include "controls/date_time_edit.h"

#include "platform/dlg_items.h"
#include "platform/message_box.h"

CDateTimeEdit::CDateTimeEdit(QWidget *parent) : CMaskEdit(parent) {
    SetUseMask(true);
    SetFormat(TimeFormat::MonthDayYear);
}

void CDateTimeEdit::SetFormat(TimeFormat fmt) {
    // Normalised first, so that the picture, the template and later readings share one layout.
    m_format = TimeFormatFromInt(static_cast<int>(fmt));
    SetMask(TimeFormatPicture(m_format), TimeFormatTemplate(m_format));
}

CDateTimeField CDateTimeEdit::Field() const {
    CDateTimeField field;
    field.SetFormat(m_format);
    field.SetText(FieldText());
    return field;
}

void CDateTimeEdit::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetFieldText(DateTimeFieldText(m_format, {year, month, day, hour, minute, second}));
}

bool CDateTimeEdit::GetDateTime(DateTimeFields *fields) const {
    return Field().GetDateTime(fields);
}

bool CDateTimeEdit::IsValid() const {
    return Field().IsValid();
}

void CDateTimeEdit::SetTime(double t) {
    CDateTimeField field;
    field.SetFormat(m_format);
    field.SetTime(t);
    SetFieldText(field.Text());
}

bool CDateTimeEdit::GetTime(double *t) const {
    return Field().GetTime(t);
}

void DDX_DateTimeEdit(CDataExchange *pDX, int id, CDateTimeEdit &field) {
    if (pDX->Failed())
        return;
    if (GetDlgCtrlID(&field) != id)
        SetDlgCtrlID(&field, id);
    // Registered as a plain control, so Fail focuses the field without selecting its text.
    pDX->PrepareCtrl(&field);
    if (!pDX->m_bSaveAndValidate || field.IsValid())
        return;
    ErrorMessage(&field, QString::fromUtf8(kBadTimeText), QString::fromUtf8(kBadTimeCaption));
    pDX->Fail();
}

bool DDX_DateTimeEdit(QWidget *dialog, int id, CDateTimeEdit &field) {
    // A run of its own, so a refusal here does not stop another exchange.
    CDataExchange dx(dialog, true);
    DDX_DateTimeEdit(&dx, id, field);
    return !dx.Failed();
}
