#pragma once
// The drop-down items built at start-up from tables: one gain item per entry of the settings
// file's "GAIN" section on the "AMP:" menu, one item per filter table row on the "Filters" menu.

#include <string>
#include <vector>

class CCommandTable;
class QMenu;

/// Appends to menu one item per gain entry, in order: command 5000 + i, text "GAIN" followed by
/// entry i. At most 20 items; nothing for a null menu.
void AppendGainItems(CCommandTable &commands, QMenu *menu, const std::vector<std::string> &gains);
/// Appends to menu one checkable item per filter table row: command 5500 + i and the row's name.
/// Nothing for a null menu.
void AppendFilterItems(CCommandTable &commands, QMenu *menu);
