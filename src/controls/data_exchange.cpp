/*
 * Moves integers and radio choices between dialog controls and variables, in the direction
 * m_bSaveAndValidate gives. Each DDX function registers its control with the exchange first, so
 * that a later Fail, from itself or from a range check, knows where to put the focus. A DDV check
 * must therefore come directly after the DDX call for the same control. Once Fail has run, the DDX
 * and DDV functions return at once.
 */
#include "controls/data_exchange.h"

#include <climits>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QRegularExpression>

#include "platform/dlg_items.h"
#include "platform/message_box.h"

namespace {

// Text as the dialogs take an integer: optional blanks, an optional sign, digits, optional
// blanks. False for anything else; an integer too large for int is clamped.
bool ParseInteger(const QString &text, int *value) {
    static const QRegularExpression integer(QStringLiteral("^\\s*([+-]?[0-9]+)\\s*$"));
    const QRegularExpressionMatch match = integer.match(text);
    if (!match.hasMatch())
        return false;
    const QString digits = match.captured(1);
    bool ok = false;
    // The pattern has let through only a sign and digits, so a failed conversion means overflow.
    // 3000000000 fits a long long and is clamped to 2147483647; a minus sign before twenty nines
    // leaves ok false and gives INT_MIN.
    const long long wide = digits.toLongLong(&ok);
    if (!ok) // more digits than a long long holds
        *value = digits.startsWith(u'-') ? INT_MIN : INT_MAX;
    else
        *value = wide < INT_MIN ? INT_MIN : wide > INT_MAX ? INT_MAX : int(wide);
    return true;
}

} // namespace

QWidget *CDataExchange::PrepareCtrl(int id) {
    QWidget *control = GetDlgItem(m_pDlgWnd, id);
    PrepareCtrl(control);
    return control;
}

QWidget *CDataExchange::PrepareEditCtrl(int id) {
    QWidget *control = PrepareCtrl(id);
    // Set after PrepareCtrl, which clears the flag.
    m_editLastControl = true;
    return control;
}

void CDataExchange::PrepareCtrl(QWidget *control) {
    m_lastControl = control;
    m_editLastControl = false;
}

void CDataExchange::Fail() {
    m_failed = true;
    // A failure while loading leaves the focus alone; m_failed is enough to stop the rest of the
    // run.
    if (!m_bSaveAndValidate || !m_lastControl)
        return;
    m_lastControl->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(m_lastControl); edit && m_editLastControl)
        edit->selectAll();
}

QString IntegerFormatMessage() {
    return QStringLiteral("Please enter an integer.");
}

QString IntegerRangeMessage(int minValue, int maxValue) {
    return QStringLiteral("Please enter an integer between %1 and %2.").arg(minValue).arg(maxValue);
}

void DDX_Text(CDataExchange *pDX, int id, int &value) {
    if (pDX->Failed())
        return;
    auto *edit = qobject_cast<QLineEdit *>(pDX->PrepareEditCtrl(id));
    if (!edit)
        return;
    if (!pDX->m_bSaveAndValidate) {
        edit->setText(QString::number(value));
        return;
    }
    // Parsed into a local, so value keeps its old content when the text is refused.
    int parsed = 0;
    if (!ParseInteger(edit->text(), &parsed)) {
        ErrorMessage(pDX->m_pDlgWnd, IntegerFormatMessage(),
                     QString::fromLatin1(kDataExchangeCaption));
        pDX->Fail();
        return;
    }
    value = parsed;
}

void DDV_MinMaxInt(CDataExchange *pDX, int value, int minValue, int maxValue) {
    if (pDX->Failed() || !pDX->m_bSaveAndValidate)
        return;
    // Both limits are themselves accepted.
    if (value >= minValue && value <= maxValue)
        return;
    ErrorMessage(pDX->m_pDlgWnd, IntegerRangeMessage(minValue, maxValue),
                 QString::fromLatin1(kDataExchangeCaption));
    pDX->Fail();
}

void DDX_Radio(CDataExchange *pDX, int id, int &value) {
    if (pDX->Failed())
        return;
    auto *first = qobject_cast<QAbstractButton *>(pDX->PrepareCtrl(id));
    QButtonGroup *group = first ? first->group() : nullptr;
    if (!group)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = group->checkedId();
        return;
    }
    // In a group with ids 0 to 2, value 1 marks the second button, while -1 or 3 finds none and
    // goes on to the unmarking below.
    if (QAbstractButton *button = group->button(value)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button marked; unmarking them all needs a moment without.
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(false);
    // Put back as it was, so that in an exclusive group the next click unmarks the other buttons
    // again.
    group->setExclusive(exclusive);
}
