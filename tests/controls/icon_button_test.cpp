// Icon buttons: taking the place of a dialog's button, lighting up under the mouse, the raised
// and sunken borders, the icon, and a double click counting as two clicks.

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/icon_button.h"
#include "pixels.h"
#include "platform/dlg_items.h"
#include "resources/ui_resources.h"

namespace {

// GetSysColor gives a COLORREF with red in its low byte, while QImage::pixel gives a QRgb with red
// higher up. Without the conversion the colour comparisons below would mix up red and blue.
QRgb Sys(int index) {
    return ToPixel(GetSysColor(index));
}

// Pixels of the antialiased caption in navy or in red (the icon used has neither).
int CountNavy(const QImage &image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The comparison adds 0 or 1. Over a neutral grey, a pixel covered by a share c of
            // navy (0, 0, 128) has its blue 128c above the other channels, so it counts from about
            // 47% coverage; fainter edge pixels are left out.
            n += qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 60;
        }
    return n;
}

// Works as CountNavy does, with a margin of 80: pure red lies 255c above the other channels over a
// neutral grey, so a pixel counts from about 31% coverage.
int CountRed(const QImage &image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > qGreen(p) + 80 && qRed(p) > qBlue(p) + 80;
        }
    return n;
}

// Each test gets a fresh, active dialog whose plain button 1013 has already been replaced by the
// icon button.
class IconButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialog.resize(300, 150);
        original = new QPushButton(QStringLiteral("Options"), &dialog);
        original->setGeometry(20, 30, 75, 36);
        // The id has to be set before SetUpDialogButton runs, which is told to look for 1013.
        SetDlgCtrlID(original, 1013);
        // The counter hangs on the old button's signal, not on the new one. It rises only if a
        // click on the icon button reaches the handlers of the button it replaced.
        QObject::connect(original, &QPushButton::clicked, [this] { ++commands; });
        dialog.show();
        dialog.activateWindow();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with the
        // button pointer still null.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // The pointer starts away from the button (a move to where it already is counts for
        // nothing).
        QTest::mouseMove(&dialog, QPoint(250, 130));
        // The two points differ, so at least one of the moves is a real change wherever the
        // previous test left the pointer.
        QTest::mouseMove(&dialog, QPoint(251, 131));
        // Created without a parent; it becomes a child of the dialog when it takes the button's
        // place, and the dialog then deletes it.
        button = new CIconButton;
        ASSERT_TRUE(button->SetUpDialogButton(&dialog, 1013, QStringLiteral("Options"), 150));
    }

    // grab() renders the widget anew, so the shot shows the current state without waiting for a
    // paint event. RGB32 makes each pixel opaque, as the comparisons expect.
    QImage Shot() { return button->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QPoint Centre() const { return button->rect().center(); }
    // Delivers the event straight to the button and returns once it is handled. As Qt defines it,
    // held is the state after the event: it includes the left button for a press and no longer
    // includes it for a release.
    void SendMouse(QEvent::Type type, Qt::MouseButtons held) {
        const QPointF pos = Centre();
        QMouseEvent event(type, pos, button->mapToGlobal(pos), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(button, &event);
    }

    QDialog dialog;
    QPushButton *original = nullptr;
    CIconButton *button = nullptr;
    int commands = 0;
};

} // namespace

TEST_F(IconButtonTest, TakesThePlaceOfTheDialogsButton) {
    // Looking up the id now finds the new button, so dialog code that works through 1013 needs no
    // change.
    EXPECT_EQ(GetDlgItem(&dialog, 1013), button);
    EXPECT_EQ(button->parentWidget(), &dialog);
    EXPECT_EQ(button->geometry(), QRect(20, 30, 75, 36));
    EXPECT_EQ(button->text(), QStringLiteral("Options"));
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(original->isVisible());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Options"));
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(button->IsFlat());
    EXPECT_EQ(button->ActiveBgColor(), LightenColor(GetSysColor(COLOR_BTNFACE), 20));
    EXPECT_EQ(button->ActiveFgColor(), RGB(255, 0, 0));
    EXPECT_EQ(button->InactiveFgColor(), RGB(0, 0, 128));
    EXPECT_EQ(button->InactiveBgColor(), GetSysColor(COLOR_BTNFACE));

    // A button that is not attached to anything reports a failed lookup by returning false, for a
    // dialog control as well as for an icon or a cursor.
    CIconButton missing;
    EXPECT_FALSE(missing.SubclassDlgItem(4711, &dialog));
    EXPECT_FALSE(missing.SetIcon(4711, 4711));
    EXPECT_FALSE(missing.SetBtnCursor(4711));
}

TEST(IconButton, TheOverBackgroundIsLighterThanAnyButtonFace) {
    EXPECT_EQ(LightenColor(RGB(212, 208, 200), 20), RGB(232, 228, 220));
    // A byte above 235 stops at 255 instead of carrying into its neighbour.
    EXPECT_EQ(LightenColor(RGB(240, 10, 250), 20), RGB(255, 30, 255));
    EXPECT_EQ(LightenColor(RGB(239, 239, 239), 20), RGB(255, 255, 255));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF over = LightenColor(face, kOverBackgroundStep);
    // The sum may be equal, not only greater: a white face (765 in total) cannot get any lighter.
    EXPECT_GE(GetRValue(over) + GetGValue(over) + GetBValue(over),
              GetRValue(face) + GetGValue(face) + GetBValue(face));
}

TEST_F(IconButtonTest, TheMouseOverTheButtonLightsItUp) {
    // Taken before the pointer arrives; the last check compares a whole new shot with it, so any
    // trace of the lit state left behind would show.
    const QImage resting = Shot();
    EXPECT_EQ(resting.pixel(0, 0), Sys(COLOR_BTNFACE)) << "flat: no border at rest";
    EXPECT_GT(CountNavy(resting), 10) << "navy text";
    EXPECT_EQ(CountRed(resting), 0);

    QTest::mouseMove(button, Centre());
    EXPECT_TRUE(button->IsMouseOver());
    const QImage over = Shot();
    const QRgb lighter = ToPixel(LightenColor(GetSysColor(COLOR_BTNFACE), kOverBackgroundStep));
    // With a width of 75 this is pixel (72, 2): inside the border and at the end away from the
    // icon, so it shows plain background.
    EXPECT_EQ(over.pixel(button->width() - 3, 2), lighter);
    EXPECT_GT(CountRed(over), 10) << "red text";
    EXPECT_EQ(CountNavy(over), 0);
    // A thin raised border.
    EXPECT_EQ(over.pixel(0, 0), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(over.pixel(button->width() - 1, button->height() - 1), Sys(COLOR_BTNSHADOW));
    // The flat button's border is one pixel thick, so the background already starts at (1, 1); the
    // non-flat button further down has a second border line there.
    EXPECT_EQ(over.pixel(1, 1), lighter);

    QTest::mouseMove(&dialog, QPoint(250, 130));
    EXPECT_FALSE(button->IsMouseOver());
    EXPECT_TRUE(Shot() == resting) << "moving off restores the look";
}

TEST_F(IconButtonTest, PressedShowsASunkenBorderAndTheSameIcon) {
    QTest::mouseMove(button, Centre());
    const QImage over = Shot();
    QTest::mousePress(button, Qt::LeftButton, {}, Centre());
    const QImage pressed = Shot();
    EXPECT_EQ(pressed.pixel(0, 0), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(pressed.pixel(button->width() - 1, button->height() - 1), Sys(COLOR_BTNHIGHLIGHT));

    // The icon, 3 pixels from the left and centred, moves by (1, 1) when pressed.
    const QImage icon = LoadIconImage(150).convertToFormat(QImage::Format_ARGB32);
    // The button is 36 high, so top is (36 - 16) / 2 = 10: the icon starts at (3, 10) at rest and
    // at (4, 11) when pressed.
    const int top = (button->height() - 16) / 2;
    int matched = 0, opaque = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb p = icon.pixel(x, y);
            // Transparent icon pixels show the button's background, which says nothing about where
            // the icon is.
            if (qAlpha(p) == 0)
                continue;
            ++opaque;
            // Each opaque icon pixel is looked up once in either shot and can add 2 to matched,
            // hence the 2 * opaque below. The alpha is forced to 255 because the RGB32 shots
            // return it so.
            matched += over.pixel(3 + x, top + y) == (p | 0xFF000000u);
            matched += pressed.pixel(4 + x, top + 1 + y) == (p | 0xFF000000u);
        }
    // Without this a blank icon would pass, since 0 matches equal 2 * 0.
    EXPECT_GT(opaque, 50);
    EXPECT_EQ(matched, 2 * opaque);

    QTest::mouseRelease(button, Qt::LeftButton, {}, Centre());
    EXPECT_EQ(commands, 1) << "the dialog's handler ran";
}

TEST_F(IconButtonTest, DraggingOffKeepsTheMouseUntilReleaseAndClicksNothing) {
    QTest::mouseMove(button, Centre());
    QTest::mousePress(button, Qt::LeftButton, {}, Centre());
    // x is 75 + 40 = 115, well outside the button, yet the event still goes to it, as it does
    // while a pressed button holds the mouse.
    QTest::mouseMove(button, QPoint(button->width() + 40, Centre().y()));
    EXPECT_FALSE(button->IsMouseOver());
    EXPECT_FALSE(button->isDown());
    EXPECT_EQ(Shot().pixel(0, 0), Sys(COLOR_BTNFACE));
    // The release comes outside the button, so the press ends without a command.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(button->width() + 40, Centre().y()));
    EXPECT_EQ(commands, 0);
}

TEST_F(IconButtonTest, ADragFromElsewhereDoesNotLightTheButton) {
    QTest::mouseMove(&dialog, QPoint(250, 130));
    // The event names no changed button but has the left one held, as a move does in a drag begun
    // elsewhere; the button itself has seen no press.
    QMouseEvent enter(QEvent::MouseMove, QPointF(Centre()), button->mapToGlobal(QPointF(Centre())),
                      Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &enter);
    EXPECT_FALSE(button->IsMouseOver());
}

TEST_F(IconButtonTest, ADoubleClickActsAsTwoClicks) {
    QTest::mouseMove(button, Centre());
    // The platform's sequence for a double click, with and without the second press.
    SendMouse(QEvent::MouseButtonPress, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, Qt::NoButton);
    SendMouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(commands, 2);

    // Here a press comes before the double click as well. The three downs must still make two
    // clicks, taking the count from 2 to 4, not to 5.
    SendMouse(QEvent::MouseButtonPress, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, Qt::NoButton);
    SendMouse(QEvent::MouseButtonPress, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonDblClick, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(commands, 4);
}

TEST_F(IconButtonTest, LosingTheFocusTurnsTheLightOff) {
    QTest::mouseMove(button, Centre());
    ASSERT_TRUE(button->IsMouseOver());
    // The pointer stays over the button; only the focus event arrives. The lit state is therefore
    // something the button keeps itself, not a query of the pointer's position.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(button, &out);
    EXPECT_FALSE(button->IsMouseOver());
}

TEST(IconButton, ANonFlatButtonHasTheFullRaisedBorderAndTheDefaultFrame) {
    QDialog dialog;
    auto *plain = new CIconButton(&dialog);
    plain->setGeometry(0, 0, 60, 24);
    plain->setText(QStringLiteral("Exit"));
    auto *old = new QPushButton(QStringLiteral("View data"), &dialog);
    old->setGeometry(0, 40, 90, 30);
    // Set before the replacement, so that the new button can take over the default state from the
    // old one.
    old->setDefault(true);
    SetDlgCtrlID(old, 1);
    auto *viewData = new CIconButton;
    ASSERT_TRUE(viewData->SubclassDlgItem(1, &dialog));
    EXPECT_TRUE(viewData->WasDefault());
    EXPECT_TRUE(viewData->isDefault());
    dialog.show();

    const QImage a = plain->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(a.pixel(0, 0), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(a.pixel(1, 1), Sys(COLOR_3DLIGHT));
    // (59, 23) is the last pixel of the 60 x 24 button. The full border is two lines thick, so
    // (58, 22) has a colour of its own.
    EXPECT_EQ(a.pixel(59, 23), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(a.pixel(58, 22), Sys(COLOR_BTNSHADOW));

    const QImage b = viewData->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(b.pixel(0, 0), qRgb(0, 0, 0)) << "the default button's black frame";
    // viewData was never given a size here; the corner at (89, 29) also shows that it took over
    // the 90 x 30 of the old button.
    EXPECT_EQ(b.pixel(89, 29), qRgb(0, 0, 0));
    // The black frame pushes the raised border in by one pixel, so the highlight found at (0, 0)
    // on the plain button is at (1, 1) here.
    EXPECT_EQ(b.pixel(1, 1), Sys(COLOR_BTNHIGHLIGHT));

    QTest::mouseMove(plain, QPoint(30, 12));
    EXPECT_FALSE(plain->IsMouseOver()) << "only flat buttons light up";
}
