#pragma once
// The program's command line. The platform's switches "Embedding" and "Automation" (after '-'
// or '/', any case) start it without the splash window; every other argument names a miniSEED
// file to show at start-up, except one that begins with '-', an option Quaver does not have,
// which is passed over. A path may begin with '/': only the two switches are taken for them.

#include <QStringList>

/// What the command line asks for.
class CCommandLineInfo {
public:
    /// False after an "Embedding" or "Automation" switch.
    bool m_bShowSplash = true;
    /// The files to open at start-up, in the order given.
    QStringList m_files;
};

/// Reads arguments (the program's name first, as QCoreApplication::arguments gives them) into
/// *info.
void ParseCommandLine(const QStringList &arguments, CCommandLineInfo *info);
