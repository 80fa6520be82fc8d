#pragma once
// Telling the user that the settings file could not be written.
//
// Every dialog that saves settings hands the outcome here. The first failure, and the first
// after a save that succeeded again, is shown as an error box naming the file and the reason;
// the failures that follow it are not, so a folder that cannot be written costs one box, not
// one per key or per dialog.

#include "settings/settings.h"

class QWidget;

/// Reports one save (or a group of saves, see CSettingsSaves) of file: shows the error box over
/// parent when the save failed and begins a failure streak. errno must still hold the reason of
/// a failed save when the single-bool form is called.
void ReportSettingsSave(QWidget *parent, bool ok, const char *file = kSettingsFile);
void ReportSettingsSave(QWidget *parent, const CSettingsSaves &saves,
                        const char *file = kSettingsFile);
