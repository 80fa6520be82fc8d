// Command numbers: dispatch, ranges, menu items and their check marks.

#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "platform/command_event.h"
#include "platform/command_table.h"

// Follows a command number from a menu item or an event to the handler that takes it. Handlers are
// registered in a CCommandTable for one number or for a range, Dispatch runs the matching one and
// tells whether there was any, and update handlers set check marks before a menu opens. The event
// tests add a window that passes command events on to its own table, and compare sending at once
// with posting for later.
TEST(CommandTable, DispatchesSingleCommandsBeforeRangesAndReportsUnknownOnes) {
    CCommandTable table;
    std::vector<int> calls;
    table.OnCommand(32792, [&] { calls.push_back(32792); });
    table.OnCommandRange(5000, 5020, [&](int id) { calls.push_back(id); });
    // The negated number tells in the call list which of the two ranges was used.
    table.OnCommandRange(5500, 5520, [&](int id) { calls.push_back(-id); });
    // 5005 also lies in the first range, which was registered earlier. The logged 1 shows that a
    // single command wins whatever the order of registration.
    table.OnCommand(5005, [&] { calls.push_back(1); });

    EXPECT_TRUE(table.Dispatch(32792));
    EXPECT_TRUE(table.Dispatch(5000));
    EXPECT_TRUE(table.Dispatch(5020));
    EXPECT_TRUE(table.Dispatch(5005));
    EXPECT_TRUE(table.Dispatch(5510));
    // Ranges include both ends, so 5020 is taken and 5021 is the first number outside.
    EXPECT_FALSE(table.Dispatch(5021));
    EXPECT_FALSE(table.Dispatch(32781));
    EXPECT_EQ(calls, (std::vector<int>{32792, 5000, 5020, 1, -5510}));
    EXPECT_TRUE(table.HasHandler(5519));
    EXPECT_FALSE(table.HasHandler(4999));
}

TEST(CommandTable, MenuItemsSendTheirNumbersAndAreUpdatedBeforeTheyOpen) {
    CCommandTable table;
    int mode = 1;
    std::vector<int> chosen;
    const int modeIds[] = {32791, 32792, 32796};
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value because the loop variable is gone when the handler runs;
        // mode and chosen are shared by reference.
        table.OnCommand(modeIds[i], [&, i] {
            mode = i;
            chosen.push_back(modeIds[i]);
        });
        table.OnUpdateCommandUI(modeIds[i], [&, i](CCmdUI &ui) { ui.SetCheck(mode == i); });
    }
    table.OnCommandRange(5000, 5020, [&](int id) { chosen.push_back(id); });

    QMenuBar bar;
    QMenu *amp = bar.addMenu(QStringLiteral("AMP:"));
    QMenu *filters = bar.addMenu(QStringLiteral("Filters"));
    for (int id : modeIds)
        table.AddCommand(amp, id, QString::number(id));
    QMenu *gains = amp->addMenu(QStringLiteral("gains"));
    QAction *gain = table.AddCommand(gains, 5003, QStringLiteral("GAINx2"));
    QAction *setTime = table.AddCommand(filters, 32801, QStringLiteral("Set Time"));
    // Only the AMP: menu is tied to its opening here; the Filters menu is brought up to date by an
    // explicit UpdateMenu below.
    table.UpdateBeforeShow(amp);

    // The search goes down into submenus: the item sits in gains, below AMP:.
    ASSERT_EQ(FindCommand(&bar, 5003), gain);
    EXPECT_EQ(CommandId(gain), 5003);
    EXPECT_EQ(FindCommand(&bar, 4711), nullptr);
    EXPECT_EQ(CommandId(nullptr), 0);

    FindCommand(&bar, 32791)->trigger();
    gain->trigger();
    EXPECT_EQ(chosen, (std::vector<int>{32791, 5003}));
    EXPECT_EQ(mode, 0);

    // No menu is shown in the test, so the signal that comes before opening is sent by hand.
    emit amp->aboutToShow();
    EXPECT_TRUE(FindCommand(&bar, 32791)->isChecked());
    EXPECT_FALSE(FindCommand(&bar, 32792)->isChecked());
    // The item has no handler of its own number, but the range from 5000 to 5020 covers it, and
    // that is enough to keep it enabled.
    EXPECT_TRUE(gain->isEnabled());

    mode = 1;
    table.UpdateMenu(filters);
    EXPECT_FALSE(setTime->isEnabled()); // no handler
    emit amp->aboutToShow();
    EXPECT_FALSE(FindCommand(&bar, 32791)->isChecked());
    EXPECT_TRUE(FindCommand(&bar, 32792)->isChecked());
}

namespace {
// A window taking commands the way the frame does: through its table, accepting what it knows.
class CommandTaker : public QObject {
public:
    CCommandTable table;

protected:
    bool event(QEvent *event) override {
        if (event->type() != CCommandEvent::EventType())
            return QObject::event(event);
        // The accepted flag carries the answer to the sender, while the return value only says
        // that the event was dealt with, also for an unknown number. The cast relies on the type
        // check above.
        event->setAccepted(table.Dispatch(static_cast<CCommandEvent *>(event)->Id()));
        return true;
    }
};
} // namespace

TEST(CommandEvent, SentAtOncePostedLaterAndDroppedWithItsTarget) {
    CommandTaker taker;
    std::vector<int> calls;
    taker.table.OnCommand(700, [&] { calls.push_back(700); });
    taker.table.OnCommand(10000, [&] { calls.push_back(10000); });

    EXPECT_TRUE(SendCommand(&taker, 10000));
    EXPECT_FALSE(SendCommand(&taker, 10002));
    QObject plain;
    EXPECT_FALSE(SendCommand(&plain, 10000));
    EXPECT_FALSE(SendCommand(nullptr, 10000));
    EXPECT_EQ(calls, (std::vector<int>{10000}));

    PostCommand(&taker, 700);
    // A posted command waits in the queue, so nothing has run yet.
    EXPECT_EQ(calls.size(), 1u);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, (std::vector<int>{10000, 700}));

    auto *gone = new CommandTaker;
    gone->table.OnCommand(700, [&] { calls.push_back(-1); });
    PostCommand(gone, 700);
    // Qt drops the events still posted to an object when it is destroyed, so the handler that
    // would log -1 never runs.
    delete gone;
    PostCommand(nullptr, 700);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls.size(), 2u);
}
