// Scroll Lock's toggle state followed from key presses.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/key_state.h"

namespace {

void Press(QWidget *target, int key, bool autoRepeat = false) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(target, &release);
}

} // namespace

TEST(KeyState, EachScrollLockPressTogglesOnceHoweverFarItPropagates) {
    TrackScrollLock();
    const bool before = IsScrollLockOn();
    QWidget window;
    auto *child = new QLineEdit(&window); // ignores Scroll Lock, so the press goes on to window
    Press(child, Qt::Key_ScrollLock);
    EXPECT_EQ(IsScrollLockOn(), !before);
    Press(&window, Qt::Key_A);
    Press(child, Qt::Key_ScrollLock, true); // auto-repeat
    EXPECT_EQ(IsScrollLockOn(), !before);
    Press(child, Qt::Key_ScrollLock);
    EXPECT_EQ(IsScrollLockOn(), before);
}
