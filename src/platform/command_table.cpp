/*
 * Routes command numbers from menu actions to registered handlers. Attach stores the number in the
 * action's data and connects its trigger to Dispatch; UpdateMenu later reads the number back
 * through CommandId to set each item's state. HasHandler searches the same lists as Dispatch, so
 * an item is enabled by default exactly when choosing it would run something.
 */
#include "platform/command_table.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

void CCmdUI::Enable(bool on) {
    m_action->setEnabled(on);
}

void CCmdUI::SetCheck(int check) {
    // An action that isn't checkable ignores setChecked, so this has to come first.
    m_action->setCheckable(true);
    m_action->setChecked(check != 0);
}

void CCmdUI::SetText(const QString &text) {
    m_action->setText(text);
}

void CCommandTable::OnCommand(int id, std::function<void()> handler) {
    m_commands.push_back({id, std::move(handler)});
}

void CCommandTable::OnCommandRange(int first, int last, std::function<void(int)> handler) {
    m_ranges.push_back({first, last, std::move(handler)});
}

void CCommandTable::OnUpdateCommandUI(int id, std::function<void(CCmdUI &)> handler) {
    m_updates.push_back({id, std::move(handler)});
}

bool CCommandTable::HasHandler(int id) const {
    for (const Single &command : m_commands)
        if (command.id == id)
            return true;
    for (const Range &range : m_ranges)
        if (id >= range.first && id <= range.last)
            return true;
    return false;
}

bool CCommandTable::Dispatch(int id) const {
    // Single numbers are searched first, so one can override a number inside a range; of two
    // handlers for the same number, the one registered first runs.
    for (const Single &command : m_commands)
        if (command.id == id) {
            command.handler();
            return true;
        }
    for (const Range &range : m_ranges)
        if (id >= range.first && id <= range.last) {
            range.handler(id);
            return true;
        }
    return false;
}

QAction *CCommandTable::AddCommand(QMenu *menu, int id, const QString &text) {
    QAction *action = menu->addAction(text);
    Attach(action, id);
    return action;
}

void CCommandTable::Attach(QAction *action, int id) {
    action->setData(id);
    // Using the action as context ends the connection when the action is destroyed; the captured
    // table pointer has no such protection.
    QObject::connect(action, &QAction::triggered, action, [this, id] { Dispatch(id); });
}

void CCommandTable::UpdateBeforeShow(QMenu *menu) {
    QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { UpdateMenu(menu); });
}

void CCommandTable::UpdateMenu(QMenu *menu) const {
    for (QAction *action : menu->actions()) {
        if (QMenu *sub = action->menu()) {
            UpdateMenu(sub);
            continue;
        }
        const int id = CommandId(action);
        // Items without a number, such as separators, keep their state. This also means that 0
        // can't serve as a command number here.
        if (id == 0)
            continue;
        CCmdUI ui(id, action);
        // The default is set before the update handlers run, so they can override it. All handlers
        // registered for the number run in order, and the last change stands.
        ui.Enable(HasHandler(id));
        for (const Update &update : m_updates)
            if (update.id == id)
                update.handler(ui);
    }
}

int CommandId(const QAction *action) {
    if (!action)
        return 0;
    bool ok = false;
    const int id = action->data().toInt(&ok);
    return ok ? id : 0;
}

QAction *FindCommand(const QWidget *container, int id) {
    if (!container)
        return nullptr;
    for (QAction *action : container->actions()) {
        if (CommandId(action) == id)
            return action;
        // For an action without a submenu, menu() is null and the call returns null at once, which
        // ends the recursion. A submenu is searched fully before the next sibling.
        if (QAction *found = FindCommand(action->menu(), id))
            return found;
    }
    return nullptr;
}
