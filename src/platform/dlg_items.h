#pragma once
// Controls found by their numbers: a dialog gives each child widget the number its template
// lists, and code reaches the control by dialog and number. The number is kept on the widget
// itself, so a control that is destroyed simply stops being found.

#include <QString>

class QWidget;

/// Gives control the number id within its dialog.
void SetDlgCtrlID(QWidget *control, int id);
/// The number of control; 0 when it has none.
int GetDlgCtrlID(const QWidget *control);
/// The first descendant of dialog (in creation order) with number id; null when there is none.
QWidget *GetDlgItem(const QWidget *dialog, int id);
/// The same, as a T; null when there is none or it is not a T.
template <class T> T *GetDlgItemAs(const QWidget *dialog, int id) {
    return dynamic_cast<T *>(GetDlgItem(dialog, id));
}
/// The text of control id: an edit's or combo box's text, a label's, button's or group box's
/// caption. Empty when there is no such control or it has no text.
QString GetDlgItemText(const QWidget *dialog, int id);
/// Sets that text; false when there is no such control or it holds no text.
bool SetDlgItemText(QWidget *dialog, int id, const QString &text);
