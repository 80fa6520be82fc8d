// Help "Keys...": one information box over the frame listing the trace window's keys, clicks
// and wheel actions, and the menus' shortcuts as the menus have them.

#include "frame_fixture.h"

#include <QAction>

#include "platform/message_box.h"

namespace {

// Drives the Keys item of the menu and checks the text of the box it raises. SetUp builds the
// frame and then installs a message box hook that records each request in boxes and answers IDOK,
// so the test reads the request once trigger returns. The listed lines are compared with fixed
// prefixes and with the shortcuts the live menus hold.
class KeysBox : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        PlatformSetMessageBoxHook([this](const MessageBoxRequest &request) {
            boxes.push_back(request);
            return int(IDOK);
        });
    }
    void TearDown() override {
        // The hook captures this, so it is cleared while the fixture still exists.
        PlatformSetMessageBoxHook({});
        FrameTest::TearDown();
    }
    std::vector<MessageBoxRequest> boxes;
};

TEST_F(KeysBox, HelpKeysListsEveryKeyAndWheelAction) {
    QAction *item = Item(32810);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Keys..."));
    item->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    const MessageBoxRequest &box = boxes[0];
    EXPECT_EQ(box.parent, frame.get());
    EXPECT_EQ(box.caption, QStringLiteral("Keys"));
    EXPECT_EQ(box.icon, unsigned(MB_ICONINFORMATION));
    EXPECT_EQ(box.buttons, unsigned(MB_OK));
    const QStringList lines = box.text.split(QLatin1Char('\n'));
    for (const char *start :
         {"Wheel: ", "Ctrl+Wheel: ", "Shift+Wheel, horizontal wheel or swipe: ", "Left, Right: ",
          "Page Up, Page Down: ", "+, -: ", "Home, End: ", "Backspace or Alt+Left: ", "Alt+Right: ",
          "Esc: ", "Scroll Lock: ", "Middle drag: ", "Shift+Left click, click: ",
          "Ctrl+Left click, click: ", "F5: Follow live data"}) {
        const QString want = QString::fromLatin1(start);
        // Matching at the start of a line keeps "Wheel: " from also counting the "Ctrl+Wheel: "
        // line; a count of 1 rejects both a missing and a repeated entry.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const QString &line) { return line.startsWith(want); }),
                  1)
            << start;
    }
    // Every shortcut of the menus is listed, whatever the menus hold.
    int shortcuts = 0;
    for (const QAction *top : frame->GetMenu()->actions()) {
        // Each top-level item must own a submenu, since menu() is dereferenced unchecked.
        for (const QAction *action : top->menu()->actions()) {
            if (action->shortcut().isEmpty())
                continue;
            ++shortcuts;
            // The whole line must match, with the mnemonic ampersand removed from a copy of the
            // item's text.
            EXPECT_TRUE(lines.contains(action->shortcut().toString() + QStringLiteral(": ") +
                                       action->text().remove(QLatin1Char('&'))))
                << action->text().toStdString();
        }
    }
    // Without this, menus with no shortcuts would pass the loop unchecked.
    EXPECT_GE(shortcuts, 1);
    EXPECT_EQ(Item(32810)->statusTip(),
              QStringLiteral("List the keys, clicks and wheel actions of the traces"));
}

} // namespace
