#pragma once
// The program's command line. Quaver has no options of its own; the platform's switches
// "Embedding" and "Automation" (after '-' or '/', any case) start it without the splash window.

#include <QStringList>

/// What the command line asks for.
class CCommandLineInfo {
public:
    /// False after an "Embedding" or "Automation" switch.
    bool m_bShowSplash = true;
};

/// Reads arguments (the program's name first, as QCoreApplication::arguments gives them) into
/// *info. Arguments that are no known switch are passed over.
void ParseCommandLine(const QStringList &arguments, CCommandLineInfo *info);
