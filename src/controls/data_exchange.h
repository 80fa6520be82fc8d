#pragma once
// Dialog data exchange: a dialog's DoDataExchange moves its values to its controls (loading) or
// reads them back and checks them (saving). A value that fails its check shows a message, puts
// the focus back on its control and fails the exchange; the exchanges after it in the same run
// are then skipped, so the user hears of the first bad field only and UpdateData returns false.

#include <QString>

class QWidget;

/// The caption of the data exchange's own messages.
inline constexpr const char *kDataExchangeCaption = "Quaver";

class CDataExchange {
public:
    /// An exchange over the controls of dialog; saveAndValidate reads and checks them.
    CDataExchange(QWidget *dialog, bool saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

    /// Control id of the dialog, marked as the one that takes the focus if the exchange fails;
    /// null when the dialog has no such control.
    QWidget *PrepareCtrl(int id);
    /// The same for an edit control, whose text is selected when it takes the focus back.
    QWidget *PrepareEditCtrl(int id);
    /// Marks control itself (which may be null) as the one that takes the focus on failure.
    void PrepareCtrl(QWidget *control);
    /// Fails the exchange: the last prepared control takes the focus.
    void Fail();
    /// True once the exchange failed; every exchange function then does nothing.
    bool Failed() const { return m_failed; }

    const bool m_bSaveAndValidate;
    QWidget *const m_pDlgWnd;

private:
    QWidget *m_lastControl = nullptr;
    bool m_editLastControl = false;
    bool m_failed = false;
};

/// The message for text that is not one decimal integer.
QString IntegerFormatMessage();
/// The message for an integer outside minValue..maxValue.
QString IntegerRangeMessage(int minValue, int maxValue);

/// value <-> the text of edit id as a decimal integer. Saving, anything but one integer (blanks
/// around it allowed) beeps, shows IntegerFormatMessage and fails the exchange; an integer
/// beyond the range of int is clamped to it, so a range check after it refuses it.
void DDX_Text(CDataExchange *pDX, int id, int &value);
/// Saving, a value outside minValue..maxValue beeps, shows IntegerRangeMessage and fails the
/// exchange, with the focus on the control prepared last. Loading does nothing.
void DDV_MinMaxInt(CDataExchange *pDX, int value, int minValue, int maxValue);
/// value <-> the marked button of the radio group whose first button is id: the buttons share
/// a QButtonGroup whose button ids are their indexes 0, 1, ... Loading a value that is no index
/// marks no button; saving with no button marked gives -1. Nothing happens when button id
/// belongs to no group.
void DDX_Radio(CDataExchange *pDX, int id, int &value);
