#pragma once
// The main menu (menu resource 128) and the program's string table: the prompts the status bar
// shows while a menu item or tool button is highlighted, the idle message, the readout pane's
// first width and the preview panel's tool tip.

#include <QString>

class CCommandTable;
class QMenu;
class QMenuBar;
class QWidget;

inline constexpr int kMainMenuId = 128;
/// Positions of the drop-down menus on the menu bar.
inline constexpr int kFileMenuPos = 0;
inline constexpr int kTracesMenuPos = 1;
inline constexpr int kAmpMenuPos = 2;
inline constexpr int kFiltersMenuPos = 3;
inline constexpr int kCommandsMenuPos = 4;
inline constexpr int kHelpMenuPos = 5;

/// The string with number id from the string table; empty when there is none.
QString LoadAppString(int id);
/// What the status bar shows while the item or button of command id is highlighted: its string
/// up to the first line break; empty when the command has no string.
QString CommandPrompt(int id);

/// Menu 128 as a new menu bar over parent. Every item sends its command number to commands,
/// carries its prompt as status tip, and is brought up to date by commands before its drop-down
/// opens (disabled while no handler takes it). The "AMP:" mode items, "Invert", the "Filters"
/// item "none" and "Follow live data" are checkable; "Follow live data" has the shortcut F5. The
/// Commands menu ends with the tool bar's shift, expand and contract commands on Ctrl+arrow and
/// Ctrl+Shift+arrow.
QMenuBar *LoadMainMenu(CCommandTable &commands, QWidget *parent = nullptr);

/// The drop-down menu at position pos of bar; null when there is none.
QMenu *GetSubMenu(const QMenuBar *bar, int pos);
