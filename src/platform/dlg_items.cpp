/*
 * Stores a control's number as a dynamic property on the widget and finds controls by searching a
 * dialog's descendants for it. The text functions look the control up first, then try one widget
 * type after another to learn where its text is kept.
 */
#include "platform/dlg_items.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

constexpr const char *kIdProperty = "quaverCtrlId";

} // namespace

void SetDlgCtrlID(QWidget *control, int id) {
    control->setProperty(kIdProperty, id);
}

int GetDlgCtrlID(const QWidget *control) {
    const QVariant id = control ? control->property(kIdProperty) : QVariant();
    return id.isValid() ? id.toInt() : 0;
}

QWidget *GetDlgItem(const QWidget *dialog, int id) {
    if (!dialog)
        return nullptr;
    const QList<QWidget *> children = dialog->findChildren<QWidget *>();
    for (QWidget *child : children) {
        const QVariant value = child->property(kIdProperty);
        // An unnumbered widget has an invalid value that converts to 0, so without the validity
        // test a search for 0 would match it.
        if (value.isValid() && value.toInt() == id)
            return child;
    }
    return nullptr;
}

QString GetDlgItemText(const QWidget *dialog, int id) {
    QWidget *item = GetDlgItem(dialog, id);
    // qobject_cast returns null for a null pointer, so a missing control falls through to the
    // empty string.
    if (auto *edit = qobject_cast<QLineEdit *>(item))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(item))
        return combo->currentText();
    if (auto *label = qobject_cast<QLabel *>(item))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(item))
        return button->text();
    if (auto *group = qobject_cast<QGroupBox *>(item))
        return group->title();
    return QString();
}

bool SetDlgItemText(QWidget *dialog, int id, const QString &text) {
    QWidget *item = GetDlgItem(dialog, id);
    if (auto *edit = qobject_cast<QLineEdit *>(item))
        edit->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(item); combo && combo->isEditable())
        combo->setEditText(text);
    else if (auto *label = qobject_cast<QLabel *>(item))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(item))
        button->setText(text);
    else if (auto *group = qobject_cast<QGroupBox *>(item))
        group->setTitle(text);
    else
        return false;
    return true;
}
