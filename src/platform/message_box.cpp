/*
 * Turns a combined type value into a request, then lets either an installed hook or a Qt box
 * answer it. The hooks live in two process-wide slots that the setters replace and that MessageBox
 * and MessageBeep test on each call. ErrorMessage goes through those two functions, so the hooks
 * see its beep and its box as well.
 */
#include "platform/message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// A function-local static is built on first use, so a hook can be set even while other static
// objects are still being initialised.
std::function<int(const MessageBoxRequest &)> &BoxHook() {
    static std::function<int(const MessageBoxRequest &)> hook;
    return hook;
}

std::function<void(unsigned)> &BeepHook() {
    static std::function<void(unsigned)> hook;
    return hook;
}

QMessageBox::Icon QtIcon(unsigned icon) {
    switch (icon) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons QtButtons(unsigned buttons) {
    switch (buttons) {
    case MB_OKCANCEL:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNO:
        return QMessageBox::Yes | QMessageBox::No;
    case MB_YESNOCANCEL:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

} // namespace

void PlatformSetMessageBoxHook(std::function<int(const MessageBoxRequest &)> hook) {
    BoxHook() = std::move(hook);
}

void PlatformSetBeepHook(std::function<void(unsigned)> hook) {
    BeepHook() = std::move(hook);
}

int MessageBox(QWidget *parent, const QString &text, const QString &caption, unsigned type) {
    const unsigned buttons = type & MB_BUTTONMASK;
    // A button set above MB_YESNOCANCEL becomes MB_OK before the hook or Qt sees it: type 0x25
    // gives icon 0x20 and button value 5, which is replaced by 0. The icon bits are passed on
    // unchecked, and QtIcon shows no icon for an unknown value.
    const MessageBoxRequest request{parent, text, caption, type & MB_ICONMASK,
                                    buttons <= MB_YESNOCANCEL ? buttons : MB_OK};
    // The hook's result is returned as it is, without checking that it matches the buttons
    // requested.
    if (BoxHook())
        return BoxHook()(request);

    QMessageBox box(QtIcon(request.icon), caption, text, QtButtons(request.buttons), parent);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Ok:
        return IDOK;
    default: // closed without a button: the escape button's answer
        if (request.buttons == MB_OK)
            return IDOK;
        return request.buttons == MB_YESNO ? IDNO : IDCANCEL;
    }
}

void MessageBeep(unsigned type) {
    if (BeepHook())
        BeepHook()(type);
    else
        QApplication::beep();
}

void ErrorMessage(QWidget *parent, const QString &text, const QString &caption) {
    MessageBeep(0);
    MessageBox(parent, text, caption, MB_OK | MB_ICONERROR);
}
