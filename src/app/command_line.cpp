/*
 * Sorts arguments into switches, files and ignored options, testing for switches first because
 * both they and paths may begin with '/'.
 */
#include "app/command_line.h"

namespace {

bool IsSwitch(const QString &argument, const char *name) {
    if (argument.size() < 2 || (argument[0] != QLatin1Char('-') && argument[0] != QLatin1Char('/')))
        return false;
    // The whole word must match: "/Embedding2" is taken as a file.
    return argument.mid(1).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

void ParseCommandLine(const QStringList &arguments, CCommandLineInfo *info) {
    // Index 0 holds the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (IsSwitch(argument, "Embedding") || IsSwitch(argument, "Automation"))
            info->m_bShowSplash = false;
        else if (!argument.isEmpty() && !argument.startsWith(QLatin1Char('-')))
            info->m_files.push_back(argument);
    }
}
