// What the frame shows of the display state: the check marks of the filter items and of Invert,
// the filter pane of the status bar, and the tool bar's commands on the Commands menu with their
// keys.

#include "frame_fixture.h"

#include <cmath>

#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolBar>

#include "display/trace_samples.h"
#include "filters/filter_table.h"

namespace {

class FrameState : public FrameTest {
protected:
    QMenu *Filters() const { return frame->GetSubMenu(kFiltersMenuPos); }
    // The command numbers of the checked items of menu, once it is brought up to date as it
    // is before it opens.
    std::vector<int> Checked(QMenu *menu) const {
        frame->Commands().UpdateMenu(menu);
        std::vector<int> ids;
        for (const QAction *action : menu->actions())
            if (action->isChecked())
                ids.push_back(CommandId(action));
        return ids;
    }
};

TEST_F(FrameState, OneFilterItemCarriesTheCheckMarkAndThePaneNamesIt) {
    const QLabel &pane = frame->FilterPane();
    EXPECT_EQ(Checked(Filters()), std::vector<int>{ID_FILTER_NONE}) << "no filter at start";
    EXPECT_TRUE(pane.isHidden());
    for (const QAction *item : Filters()->actions())
        EXPECT_TRUE(item->isCheckable()) << item->text().toStdString();

    struct Case {
        int id;
        int32_t index;
        const char *pane;
    };
    for (const Case &c : {Case{5508, 8, "Filter: 1.0-5.0 BP"}, Case{5500, 0, "Filter: 0.02 LP"},
                          Case{5510, 10, "Filter: 5.0-10.0 BP"}, Case{ID_FILTER_NONE, -1, ""}}) {
        SCOPED_TRACE(c.id);
        Item(c.id)->trigger();
        ASSERT_EQ(Settings().filterIndex, c.index);
        // At once, before the drop-down opens again, and after it is brought up to date.
        for (const QAction *item : Filters()->actions())
            EXPECT_EQ(item->isChecked(), CommandId(item) == c.id) << item->text().toStdString();
        EXPECT_EQ(Checked(Filters()), std::vector<int>{c.id});
        EXPECT_EQ(pane.text(), QString::fromLatin1(c.pane));
        EXPECT_EQ(pane.isHidden(), c.index < 0);
    }
    EXPECT_TRUE(frame->LivePane().isHidden()) << "the live pane is not the filter's";

    EXPECT_EQ(FilterStatusText(kFilterCount - 1), QStringLiteral("Filter: 5.0-10.0 BP"));
    for (int32_t outside : {-1, kFilterCount, 20})
        EXPECT_TRUE(FilterStatusText(outside).isEmpty()) << outside;
}

TEST_F(FrameState, InvertCarriesACheckMarkWhileOn) {
    QAction *invert = Item(ID_AMP_INVERT);
    ASSERT_NE(invert, nullptr);
    EXPECT_TRUE(invert->isCheckable());
    EXPECT_FALSE(invert->isChecked());
    for (bool on : {true, false, true}) {
        invert->trigger();
        ASSERT_EQ(Settings().invert, on);
        EXPECT_EQ(invert->isChecked(), on);
        frame->Commands().UpdateMenu(Amp());
        EXPECT_EQ(invert->isChecked(), on) << "when the menu opens";
    }
    // The mode items keep their own marks.
    EXPECT_TRUE(Item(ID_AMP_AUTO)->isChecked());
    EXPECT_FALSE(Item(ID_AMP_FIXED)->isChecked());
}

struct KeyCase {
    int id;
    QKeyCombination key;
};

const KeyCase kToolBarKeys[] = {
    {ID_SHIFT_UP, Qt::CTRL | Qt::Key_Up},
    {ID_SHIFT_DOWN, Qt::CTRL | Qt::Key_Down},
    {ID_SHIFT_LEFT, Qt::CTRL | Qt::Key_Left},
    {ID_SHIFT_RIGHT, Qt::CTRL | Qt::Key_Right},
    {ID_EXPAND_VERTICAL, Qt::CTRL | Qt::SHIFT | Qt::Key_Up},
    {ID_CONTRACT_VERTICAL, Qt::CTRL | Qt::SHIFT | Qt::Key_Down},
    {ID_EXPAND_HORIZONTAL, Qt::CTRL | Qt::SHIFT | Qt::Key_Right},
    {ID_CONTRACT_HORIZONTAL, Qt::CTRL | Qt::SHIFT | Qt::Key_Left},
};

TEST_F(FrameState, ToolBarCommandsHaveCommandsItemsAndKeysOfTheirOwn) {
    QMenu *commands = frame->GetSubMenu(kCommandsMenuPos);
    QList<QAction *> all = frame->GetMenu()->findChildren<QAction *>();
    all += frame->ToolBar()->actions();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    for (const KeyCase &c : kToolBarKeys) {
        SCOPED_TRACE(c.id);
        QAction *item = FindCommand(commands, c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->statusTip(), CommandPrompt(c.id));
        EXPECT_EQ(item->shortcut(), QKeySequence(c.key));
        for (const QAction *other : all) {
            if (other != item) {
                EXPECT_NE(other->shortcut(), QKeySequence(c.key)) << other->text().toStdString();
            }
        }
        frame->Commands().UpdateMenu(commands);
        EXPECT_TRUE(item->isEnabled());

        QSignalSpy chosen(item, &QAction::triggered);
        QTest::keyClick(frame.get(), c.key.key(), c.key.keyboardModifiers());
        EXPECT_EQ(chosen.count(), 1);
    }
}

// The keys reach the trace window's view commands: Ctrl+Shift+Right narrows the view about its
// centre and Ctrl+Shift+Left widens it back, without any load (the data covers both).
TEST_F(FrameState, ExpandAndContractHorizontalByKeyChangeTheView) {
    CTraceModel &model = Trace().Model();
    CTrace &trace = *model.TraceAt(model.AddTrace(testdraw::MakeTrace(10.0, "STA")));
    testdraw::AddSamples(trace, 0.0, std::vector<int32_t>(4000, 5));
    model.SetExtent({0.0, 400.0});
    model.SetView({100.0, 300.0});
    Trace().Redraw();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    const TimeWindow before = Trace().View();

    QTest::keyClick(frame.get(), Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    const TimeWindow narrowed = Trace().View();
    EXPECT_LT(narrowed.end - narrowed.begin, before.end - before.begin);
    EXPECT_NEAR((narrowed.begin + narrowed.end) / 2, 200.0, 1e-6);
    QTest::keyClick(frame.get(), Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_GT(Trace().View().end - Trace().View().begin, narrowed.end - narrowed.begin);
}

} // namespace
