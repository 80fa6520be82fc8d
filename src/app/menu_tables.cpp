/*
 * Adds the gain and filter items to existing drop-downs, numbering them upward from the first
 * command of their range so that the handler can work from the number alone.
 */
#include "app/menu_tables.h"

#include <QMenu>

#include "app/command_ids.h"
#include "filters/filter_table.h"
#include "platform/command_table.h"

namespace {

constexpr size_t kMaxGainItems = 20;

} // namespace

void AppendGainItems(CCommandTable &commands, QMenu *menu, const std::vector<std::string> &gains) {
    if (!menu)
        return;
    // Entries past the twentieth are dropped, so the gain numbers end at 5019.
    for (size_t i = 0; i < gains.size() && i < kMaxGainItems; ++i)
        commands.AddCommand(menu, ID_GAIN_FIRST + int(i),
                            QStringLiteral("GAIN") + QString::fromStdString(gains[i]));
}

void AppendFilterItems(CCommandTable &commands, QMenu *menu) {
    if (!menu)
        return;
    for (int i = 0; i < kFilterCount; ++i)
        commands.AddCommand(menu, ID_FILTER_FIRST + i, QString::fromLatin1(kFilterTable[i].name));
}
