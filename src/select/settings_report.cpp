/*
 * Shows an error box for failed settings saves, but only when NoteSettingsSave returns text.
 */
#include "select/settings_report.h"

#include <cerrno>

#include <QString>

#include "platform/message_box.h"

void ReportSettingsSave(QWidget *parent, const CSettingsSaves &saves, const char *file) {
    const std::string text = NoteSettingsSave(saves.Ok(), saves.Error(), file);
    if (!text.empty())
        ErrorMessage(parent, QString::fromStdString(text), QStringLiteral("Quaver"));
}

// errno must still hold the failed save's error on entry, because Add reads it here.
void ReportSettingsSave(QWidget *parent, bool ok, const char *file) {
    CSettingsSaves saves;
    saves.Add(ok);
    ReportSettingsSave(parent, saves, file);
}
