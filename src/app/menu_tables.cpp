#include "app/menu_tables.h"

#include <QMenu>

#include "app/command_ids.h"
#include "filters/filter_table.h"
#include "platform/command_table.h"

namespace {

constexpr size_t kMaxGainItems = 20;

// Filter table row i is menu command ID_FILTER_FIRST + i; a row past ID_FILTER_LAST would get a
// command that the main frame does not handle.
static_assert(kFilterCount <= ID_FILTER_LAST - ID_FILTER_FIRST + 1,
              "the filter table has more rows than the filter menu has commands");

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
        commands.AddCommand(menu, ID_FILTER_FIRST + i, QString::fromLatin1(kFilterTable[i].name))
            ->setCheckable(true);
}
