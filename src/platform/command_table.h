#pragma once
// Command numbers: menu items and tool buttons carry the number of the command they send, and
// a window's command table maps numbers to handlers (single numbers or ranges, such as the gain
// and filter items built at start-up). Before a menu opens, the table brings its items up to
// date: an item whose command has no handler is disabled, and an update handler may enable,
// check or rename it.
//
// The table must outlive the actions it created or attached.

#include <functional>
#include <vector>

#include <QString>

class QAction;
class QMenu;
class QWidget;

/// What an update handler may change on a command's menu item.
class CCmdUI {
public:
    CCmdUI(int id, QAction *action) : m_nID(id), m_action(action) {}

    void Enable(bool on = true);
    /// 0 clears the check mark, anything else sets it.
    void SetCheck(int check = 1);
    void SetText(const QString &text);

    const int m_nID;

private:
    QAction *m_action;
};

class CCommandTable {
public:
    /// Sends command id to handler.
    void OnCommand(int id, std::function<void()> handler);
    /// Sends every command from first to last (both included) to handler, with its number.
    void OnCommandRange(int first, int last, std::function<void(int id)> handler);
    /// Lets handler update the items of command id before their menu opens.
    void OnUpdateCommandUI(int id, std::function<void(CCmdUI &)> handler);

    /// True when a handler takes command id.
    bool HasHandler(int id) const;
    /// Runs the handler of command id (single numbers before ranges, ranges in the order they
    /// were added); false when none takes it.
    bool Dispatch(int id) const;

    /// A new menu item with command number id appended to menu, sending id here when chosen.
    QAction *AddCommand(QMenu *menu, int id, const QString &text);
    /// Gives an existing action command number id and sends it here when triggered.
    void Attach(QAction *action, int id);
    /// Updates every item of menu, and of its submenus, before it opens from now on.
    void UpdateBeforeShow(QMenu *menu);
    /// Updates the items of menu now: enabled when a handler exists, then the update handler.
    void UpdateMenu(QMenu *menu) const;

private:
    struct Range {
        int first;
        int last;
        std::function<void(int)> handler;
    };
    struct Single {
        int id;
        std::function<void()> handler;
    };
    struct Update {
        int id;
        std::function<void(CCmdUI &)> handler;
    };
    std::vector<Single> m_commands;
    std::vector<Range> m_ranges;
    std::vector<Update> m_updates;
};

/// The command number an action carries; 0 when it has none.
int CommandId(const QAction *action);
/// The first action with command number id in container (a menu, menu bar or tool bar) or in
/// any of its submenus; null when there is none.
QAction *FindCommand(const QWidget *container, int id);
