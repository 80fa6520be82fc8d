#pragma once
// Message boxes and beeps. MessageBox shows a modal Qt message box with the icon and buttons
// asked for and returns which button ended it; MessageBeep sounds the system beep. Both can be
// redirected process-wide (tests, scripted runs): with a hook set, nothing is shown or sounded
// and the hook receives the request. Only the user-interface thread may use them.

#include <functional>

#include <QString>

class QWidget;

/// Button sets (low bits) and icons of MessageBox's type.
enum MessageBoxType : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNO = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_BUTTONMASK = 0xF,
    MB_ICONERROR = 0x10,
    MB_ICONWARNING = 0x20,
    MB_ICONQUESTION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
};

/// MessageBox results.
enum MessageBoxResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct MessageBoxRequest {
    QWidget *parent = nullptr;
    QString text;
    QString caption;
    unsigned icon = 0;    ///< one of the MB_ICON values, or 0
    unsigned buttons = 0; ///< one of MB_OK .. MB_YESNOCANCEL
};

/// Sets the hook that answers every MessageBox instead of showing it; an empty function
/// removes it.
void PlatformSetMessageBoxHook(std::function<int(const MessageBoxRequest &)> hook);
/// Sets the hook that receives every MessageBeep instead of the sound; an empty function
/// removes it.
void PlatformSetBeepHook(std::function<void(unsigned type)> hook);

/// Shows text with caption, the icon and buttons of type, modal over parent (may be null).
/// Returns the button pressed: IDOK, IDCANCEL, IDYES or IDNO; closing the box counts as
/// IDCANCEL, or as IDOK (IDNO for MB_YESNO) where there is no Cancel button.
int MessageBox(QWidget *parent, const QString &text, const QString &caption, unsigned type);
/// Sounds the beep for type (an MB_ICON value or 0 for the default).
void MessageBeep(unsigned type);
/// The error report of the dialogs: the default beep, then an OK box with the error icon.
void ErrorMessage(QWidget *parent, const QString &text, const QString &caption);
