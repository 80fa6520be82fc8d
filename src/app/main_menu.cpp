/*
 * Builds the main menu bar from constant tables and looks up the texts that go with command
 * numbers. LoadMainMenu walks the drop-downs, has the command table make an action for each item,
 * and fetches the status tip through CommandPrompt, which cuts it from what LoadAppString finds.
 * The tables share nothing but the command id, so an item and its prompt can be changed apart from
 * each other. GetSubMenu later finds a drop-down by its position, so the order of the drop-down
 * rows must agree with the position constants in the header.
 */
#include "app/main_menu.h"

#include <span>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "app/command_ids.h"
#include "platform/command_table.h"

namespace {

// One text of the string table. The characters are read as Latin-1, so a text in another encoding
// would come out garbled.
struct StringEntry {
    int id;
    const char *text;
};

// Searched from the front, so of two entries with the same id only the first would be found. The
// order has no other effect.
constexpr StringEntry kStringTable[] = {
    {ID_SELECT_CHANNELS, "Select channels for visualization"},
    {ID_OPEN_FILES, "Open miniSEED files and show their traces"},
    {ID_SAVE_DATA, "Save the samples of the traces in view as miniSEED or text"},
    {ID_EXPORT_PICTURE, "Save the picture of the traces as PNG or SVG"},
    {ID_SHIFT_DOWN, "Shift Down"},
    {ID_SHIFT_LEFT, "Shift to left"},
    {ID_SHIFT_RIGHT, "Shift to right"},
    {ID_CONTRACT_VERTICAL, "Contract vertical"},
    {ID_CONTRACT_HORIZONTAL, "Contract horizontal"},
    {ID_EXPAND_HORIZONTAL, "Expand horizontal"},
    {ID_ALIGN_VERTICAL, "Align Vertical"},
    {ID_FIT_AMPLITUDE, "Fit amplitude to window"},
    {ID_EXPAND_VERTICAL, "Expand vertical"},
    {ID_SHIFT_UP, "Shift Up"},
    {ID_TRACES_SELECT, "Select traces"},
    {ID_TRACES_DELETE, "Delete traces"},
    {ID_TRACES_ORIGINAL, "Original traces"},
    {ID_TRACES_SELECT_ALL, "Select All"},
    {ID_TRACES_DELETE_ALL, "Delete All"},
    {ID_AMP_FIXED, "Fixed Amp"},
    {ID_AMP_AUTO, "Auto"},
    {ID_AMP_CLIP, "Clip On/Off"},
    {ID_AMP_AUTOA, "AutoA"},
    {ID_AMP_AUTO0, "Auto0"},
    {ID_AMP_AUTO1, "Auto1"},
    {ID_AMP_INVERT, "Invert"},
    {ID_AMP_GAIN1, "Gain=1"},
    {ID_SET_TIME, "Set time"},
    {ID_APP_EXIT, "Exit"},
    {ID_FIT, "Fit"},
    {ID_FOLLOW_LIVE, "Follow the newest data as it arrives"},
    {ID_FILTER_NONE, "No filter"},
    {ID_FILE_PRINT, "Print"},
    {ID_HELP_KEYS, "List the keys, clicks and wheel actions of the traces"},
    {ID_FILE_OPEN, "Open wfdisc file"},
    {IDS_READOUT_INDICATOR, "                              "},
    {IDS_PREVIEW_TIP, "Preview Window"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
};

// An item without a shortcut leaves the last member null, which LoadMainMenu tests before it sets
// a key.
struct MenuItem {
    int id;
    const char *text;
    const char *shortcut = nullptr;
};

// The span only refers to the items and does not own them; the arrays below have static storage,
// so it stays valid.
struct DropDown {
    const char *title;
    std::span<const MenuItem> items;
};

constexpr MenuItem kFileItems[] = {{ID_SELECT_CHANNELS, "Select channels..."},
                                   {ID_OPEN_FILES, "Open files..."},
                                   {ID_SAVE_DATA, "Save data as..."},
                                   {ID_EXPORT_PICTURE, "Export picture..."},
                                   {ID_FILE_PRINT, "Print"},
                                   {ID_APP_EXIT, "Exit"}};
constexpr MenuItem kTracesItems[] = {{ID_TRACES_SELECT, "Select"},
                                     {ID_TRACES_DELETE, "Delete"},
                                     {ID_TRACES_ORIGINAL, "Original"},
                                     {ID_TRACES_SELECT_ALL, "Select All"},
                                     {ID_TRACES_DELETE_ALL, "Delete All"}};
constexpr MenuItem kAmpItems[] = {{ID_AMP_FIXED, "Fixed"},   {ID_AMP_AUTO, "Auto"},
                                  {ID_AMP_AUTO0, "Auto0"},   {ID_AMP_AUTO1, "Auto1"},
                                  {ID_AMP_AUTOA, "AutoA"},   {ID_AMP_CLIP, "Clip off"},
                                  {ID_AMP_INVERT, "Invert"}, {ID_AMP_GAIN1, "Gain=1"}};
// The single fixed item comes first because AppendFilterItems adds the rows of the filter table
// after it.
constexpr MenuItem kFilterItems[] = {{ID_FILTER_NONE, "none"}};
// After the Commands items, the tool bar's view and trace commands, which the hidden tool bar
// offers to no one: Ctrl with an arrow shifts, Ctrl+Shift with an arrow expands or contracts.
constexpr MenuItem kCommandItems[] = {
    {ID_FIT, "Fit"},
    {ID_SET_TIME, "Set Time"},
    {ID_FOLLOW_LIVE, "Follow live data", "F5"},
    {ID_SHIFT_UP, "Shift up", "Ctrl+Up"},
    {ID_SHIFT_DOWN, "Shift down", "Ctrl+Down"},
    {ID_SHIFT_LEFT, "Shift left", "Ctrl+Left"},
    {ID_SHIFT_RIGHT, "Shift right", "Ctrl+Right"},
    {ID_EXPAND_VERTICAL, "Expand vertical", "Ctrl+Shift+Up"},
    {ID_CONTRACT_VERTICAL, "Contract vertical", "Ctrl+Shift+Down"},
    {ID_EXPAND_HORIZONTAL, "Expand horizontal", "Ctrl+Shift+Right"},
    {ID_CONTRACT_HORIZONTAL, "Contract horizontal", "Ctrl+Shift+Left"}};
constexpr MenuItem kHelpItems[] = {{ID_HELP_KEYS, "Keys..."}, {ID_APP_ABOUT, "&About Quaver..."}};

// Menu 128. The gain and filter items are appended at start-up from the settings file and the
// filter table.
constexpr DropDown kMainMenu[] = {
    {"File", kFileItems},      {"Traces", kTracesItems},    {"AMP:", kAmpItems},
    {"Filters", kFilterItems}, {"Commands", kCommandItems}, {"&Help", kHelpItems},
};

// Decides which fixed items can show a check mark; one left out shows none even when setChecked is
// called on it. The filter rows are not listed, since AppendFilterItems makes them checkable
// itself.
bool IsCheckableCommand(int id) {
    return id == ID_AMP_FIXED || id == ID_AMP_AUTO || id == ID_AMP_AUTO0 || id == ID_AMP_AUTO1 ||
           id == ID_AMP_AUTOA || id == ID_AMP_INVERT || id == ID_FILTER_NONE ||
           id == ID_FOLLOW_LIVE;
}

} // namespace

QString LoadAppString(int id) {
    for (const StringEntry &entry : kStringTable)
        if (entry.id == id)
            return QString::fromLatin1(entry.text);
    return {};
}

// Takes the section before the first line break: "Print\nMore" would give "Print", a text without
// a break comes back whole, and an empty one stays empty.
QString CommandPrompt(int id) {
    return LoadAppString(id).section(QLatin1Char('\n'), 0, 0);
}

// The bar belongs to parent when there is one, otherwise to the caller. Actions are added in table
// order, which is the order on screen.
QMenuBar *LoadMainMenu(CCommandTable &commands, QWidget *parent) {
    auto *bar = new QMenuBar(parent);
    for (const DropDown &dropDown : kMainMenu) {
        QMenu *menu = bar->addMenu(QString::fromLatin1(dropDown.title));
        for (const MenuItem &item : dropDown.items) {
            QAction *action = commands.AddCommand(menu, item.id, QString::fromLatin1(item.text));
            action->setStatusTip(CommandPrompt(item.id));
            action->setCheckable(IsCheckableCommand(item.id));
            if (item.shortcut)
                action->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
        }
        commands.UpdateBeforeShow(menu);
    }
    return bar;
}

// With the six drop-downs of the table, positions 0 to 5 give a menu, while -1 and 6 give null.
// The range is checked before the list is indexed, because indexing past its end is undefined.
QMenu *GetSubMenu(const QMenuBar *bar, int pos) {
    if (!bar || pos < 0 || pos >= bar->actions().size())
        return nullptr;
    return bar->actions()[pos]->menu();
}
