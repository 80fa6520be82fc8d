// The splash window: when it appears, what it shows, what closes it, which input it swallows,
// and what it tells its parent once it has gone.

#include "app/splash_screen.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/command_event.h"

namespace {

// A parent that takes commands as the main frame does, noting for each one whether a splash
// still existed when it arrived, and counting its paints.
class CommandSink : public QWidget {
public:
    // The flag is taken on delivery because by the time a test reads the vector the splash is gone
    // anyway, which would hide a command that came too early.
    struct Received {
        int id;
        bool splashExisted;
    };
    std::vector<Received> received;
    int paints = 0;

protected:
    bool event(QEvent *event) override {
        // This type check is what makes the static_cast below valid; other events fall through to
        // QWidget, which also turns paint events into calls of paintEvent.
        if (event->type() == CCommandEvent::EventType()) {
            received.push_back(
                {static_cast<CCommandEvent *>(event)->Id(), CSplashScreen::Instance() != nullptr});
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// Routes every event of the program through the splash first, as the application object does.
class ApplicationFilter : public QObject {
public:
    // A filter on the application object sees an event before its receiver does, and a true result
    // from eventFilter stops the delivery there.
    ApplicationFilter() { qApp->installEventFilter(this); }
    ~ApplicationFilter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        return CSplashScreen::FilterMessage(watched, event);
    }
};

// Deletions asked for with deleteLater wait in the event queue. Naming the DeferredDelete type
// delivers just those, for every receiver since the first argument is null, and leaves other
// posted events, such as the command for the parent, in the queue.
void DeleteClosedSplashes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class SplashScreenTest : public testing::Test {
protected:
    // The switch and the current splash are static state shared by the tests of this program, so a
    // fixture starts by putting the first right and refusing to go on if the second was left
    // behind.
    void SetUp() override {
        CSplashScreen::EnableSplashScreen(true);
        ASSERT_EQ(CSplashScreen::Instance(), nullptr);
    }
    // This runs while parent still exists, so a splash left open by a failed assertion is closed
    // and deleted before the widget that owns it. The switch is turned on again because one test
    // leaves it off.
    void TearDown() override {
        if (CSplashScreen *splash = CSplashScreen::Instance())
            splash->Close();
        DeleteClosedSplashes();
        CSplashScreen::EnableSplashScreen(true);
    }

    CommandSink parent;
};

// The same value is passed as the button that changed and as the buttons held down, so a move
// passes NoButton for both.
std::unique_ptr<QEvent> Mouse(QEvent::Type type, Qt::MouseButton button) {
    return std::make_unique<QMouseEvent>(type, QPointF(5, 5), QPointF(5, 5), button, button,
                                         Qt::NoModifier);
}

std::unique_ptr<QEvent> Key(QEvent::Type type, Qt::Key key,
                            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return std::make_unique<QKeyEvent>(type, key, modifiers);
}

using EventCase = std::pair<std::string, std::function<std::unique_ptr<QEvent>()>>;

TEST_F(SplashScreenTest, OpenShowsThePictureCentredOverItsVisibleParent) {
    parent.setGeometry(100, 80, 1000, 700);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));

    CSplashScreen::Open(&parent);
    CSplashScreen *splash = CSplashScreen::Instance();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->isWindow());
    EXPECT_EQ(splash->parentWidget(), &parent);
    EXPECT_EQ(splash->size(), QSize(520, 317));
    // The interval is compared with the constant here and the constant with a plain number next,
    // so a change of either is noticed.
    EXPECT_EQ(splash->TimerInterval(), CSplashScreen::kDisplayMs);
    EXPECT_EQ(CSplashScreen::kDisplayMs, 2750);
    // The splash is 317 high and the parent 700, which leaves an odd 383 pixels to share, so the
    // centres can't be expected to match exactly. The sum of both offsets may reach 2, for
    // instance one pixel on each axis.
    EXPECT_LE(
        (splash->frameGeometry().center() - parent.frameGeometry().center()).manhattanLength(), 2);

    // Picture and screenshot are both brought to RGB32, so that the comparison at the end is about
    // colours and not about pixel format or transparency.
    const QImage picture =
        QImage(QStringLiteral(":/bitmap/104.xpm")).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(520, 317));
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    EXPECT_LE(colours.size(), 16u);
    EXPECT_GE(colours.size(), 4u) << "a picture, not a blank";

    // grab() renders the widget itself, so windows lying over it don't matter. The result is
    // scaled by the device pixel ratio, and the size check therefore expects a ratio of 1.
    const QImage shown = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), picture.size());
    EXPECT_EQ(shown, picture);
}

TEST_F(SplashScreenTest, WithoutAVisibleParentItIsCentredOnTheScreen) {
    CSplashScreen::Open(nullptr);
    CSplashScreen *splash = CSplashScreen::Instance();
    ASSERT_NE(splash, nullptr);
    // The available area leaves out task bars and panels, so its centre can differ from that of
    // the whole screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((splash->frameGeometry().center() - screen.center()).manhattanLength(), 2);
    // Nobody to tell; closing must still work.
    splash->Close();
    EXPECT_EQ(CSplashScreen::Instance(), nullptr);
}

TEST_F(SplashScreenTest, SwitchedOffOpenShowsNothing) {
    CSplashScreen::EnableSplashScreen(false);
    EXPECT_FALSE(CSplashScreen::IsSplashEnabled());
    CSplashScreen::Open(&parent);
    EXPECT_EQ(CSplashScreen::Instance(), nullptr);
    // Looks among the children too, which would reveal a splash that was created but not
    // registered as the current one.
    EXPECT_TRUE(parent.findChildren<CSplashScreen *>().isEmpty());
}

TEST_F(SplashScreenTest, ASecondOpenKeepsTheFirst) {
    CSplashScreen::Open(&parent);
    CSplashScreen *first = CSplashScreen::Instance();
    ASSERT_NE(first, nullptr);
    CSplashScreen::Open(&parent);
    // A different parent makes no difference: the first splash is neither replaced nor moved away
    // from its parent, as the count of one child shows.
    CSplashScreen::Open(nullptr);
    EXPECT_EQ(CSplashScreen::Instance(), first);
    EXPECT_EQ(parent.findChildren<CSplashScreen *>().size(), 1);
}

TEST_F(SplashScreenTest, KeyPressesAndButtonPressesCloseItAndAreConsumed) {
    // The table holds functions that make events, because a move-only unique_ptr can't be copied
    // out of an initializer list. Alt+F4 needs no type of its own: in Qt it is an ordinary key
    // press with a modifier.
    const std::vector<EventCase> closing = {
        {"key", [] { return Key(QEvent::KeyPress, Qt::Key_A); }},
        {"system key", [] { return Key(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier); }},
        {"left", [] { return Mouse(QEvent::MouseButtonPress, Qt::LeftButton); }},
        {"right", [] { return Mouse(QEvent::MouseButtonPress, Qt::RightButton); }},
        {"middle", [] { return Mouse(QEvent::MouseButtonPress, Qt::MiddleButton); }},
        {"frame left", [] { return Mouse(QEvent::NonClientAreaMouseButtonPress, Qt::LeftButton); }},
        {"frame right",
         [] { return Mouse(QEvent::NonClientAreaMouseButtonPress, Qt::RightButton); }},
    };
    // An object unrelated to the splash or its parent stands in as receiver, so consuming the
    // event can't depend on where it was headed.
    QObject elsewhere;
    for (const auto &[name, make] : closing) {
        SCOPED_TRACE(name);
        CSplashScreen::Open(&parent);
        // A QPointer turns null when its object is destroyed, which lets the checks below tell a
        // closed splash from a deleted one.
        QPointer<CSplashScreen> splash = CSplashScreen::Instance();
        ASSERT_TRUE(splash);
        const auto event = make();
        EXPECT_TRUE(CSplashScreen::FilterMessage(&elsewhere, event.get()));
        EXPECT_EQ(CSplashScreen::Instance(), nullptr);
        // Instance() is already null while the object still lives. Deleting it during delivery
        // could pull it away from code further up the call stack that still uses it.
        ASSERT_TRUE(splash) << "deleted later, not inside the event's delivery";
        EXPECT_FALSE(splash->isVisible());
        DeleteClosedSplashes();
        EXPECT_FALSE(splash) << "deletes itself once closed";
    }
}

TEST_F(SplashScreenTest, OtherEventsPassAndLeaveItShowing) {
    // The back button is a press as well, so the filter has to look at which button it is and not
    // just at the event type.
    const std::vector<EventCase> passing = {
        {"key release", [] { return Key(QEvent::KeyRelease, Qt::Key_A); }},
        {"button release", [] { return Mouse(QEvent::MouseButtonRelease, Qt::LeftButton); }},
        {"move", [] { return Mouse(QEvent::MouseMove, Qt::NoButton); }},
        {"back button", [] { return Mouse(QEvent::MouseButtonPress, Qt::BackButton); }},
        {"paint", [] { return std::make_unique<QEvent>(QEvent::UpdateRequest); }},
        {"command", [] { return std::make_unique<CCommandEvent>(32771); }},
    };
    // One splash serves all the cases, so each event must leave it open for the next.
    CSplashScreen::Open(&parent);
    CSplashScreen *splash = CSplashScreen::Instance();
    ASSERT_NE(splash, nullptr);
    for (const auto &[name, make] : passing) {
        SCOPED_TRACE(name);
        const auto event = make();
        EXPECT_FALSE(CSplashScreen::FilterMessage(&parent, event.get()));
        EXPECT_EQ(CSplashScreen::Instance(), splash);
    }
}

TEST_F(SplashScreenTest, WithoutASplashNothingIsConsumed) {
    // The temporary unique_ptr lives until the end of the full expression, so the raw pointer
    // stays valid during the call.
    EXPECT_FALSE(CSplashScreen::FilterMessage(&parent, Key(QEvent::KeyPress, Qt::Key_A).get()));
    EXPECT_FALSE(CSplashScreen::FilterMessage(
        &parent, Mouse(QEvent::MouseButtonPress, Qt::LeftButton).get()));
    // A null event must give false without being dereferenced.
    EXPECT_FALSE(CSplashScreen::FilterMessage(&parent, nullptr));
}

TEST_F(SplashScreenTest, ClosingRepaintsTheParentAtOnceAndPosts700AfterItHasGone) {
    parent.resize(400, 300);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    CSplashScreen::Open(&parent);
    ASSERT_NE(CSplashScreen::Instance(), nullptr);
    // Counted after Open, so that paints caused by showing the windows don't pass for the repaint
    // on closing.
    const int paintsBefore = parent.paints;

    CSplashScreen::Instance()->Close();
    EXPECT_EQ(CSplashScreen::Instance(), nullptr);
    // No event loop has run since Close, so a higher count means the parent was painted
    // synchronously, and an empty list next means the command is still queued.
    EXPECT_GT(parent.paints, paintsBefore) << "repainted before returning";
    EXPECT_TRUE(parent.received.empty()) << "posted, not sent";

    // qWaitFor processes events while it waits, which is what delivers the posted command.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !parent.received.empty(); }, 10000));
    ASSERT_EQ(parent.received.size(), 1u);
    EXPECT_EQ(parent.received[0].id, CSplashScreen::kClosedCommand);
    EXPECT_EQ(parent.received[0].id, 700);
    EXPECT_FALSE(parent.received[0].splashExisted);
}

TEST_F(SplashScreenTest, TheTimerClosesIt) {
    CSplashScreen::Open(&parent);
    ASSERT_NE(CSplashScreen::Instance(), nullptr);
    EXPECT_EQ(CSplashScreen::Instance()->TimerInterval(), 2750);
    // Nothing here closes the splash by hand; the limit of 10 seconds leaves ample room over the
    // 2750 ms.
    EXPECT_TRUE(QTest::qWaitFor([] { return CSplashScreen::Instance() == nullptr; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !parent.received.empty(); }, 10000));
    ASSERT_EQ(parent.received.size(), 1u);
    EXPECT_EQ(parent.received[0].id, 700);
    // DeleteClosedSplashes isn't called before this, so the deletion must have taken place during
    // the waits above.
    EXPECT_TRUE(parent.findChildren<CSplashScreen *>().isEmpty());
}

TEST_F(SplashScreenTest, DestroyedWithItsParentItForgetsItself) {
    auto owner = std::make_unique<QWidget>();
    CSplashScreen::Open(owner.get());
    ASSERT_NE(CSplashScreen::Instance(), nullptr);
    // QWidget deletes its children, so the splash goes without Close having run, and Instance()
    // must not be left pointing at freed memory.
    owner.reset();
    EXPECT_EQ(CSplashScreen::Instance(), nullptr);
    // Delivers what is still queued, so that a leftover event would do its harm here, before the
    // next Open.
    QCoreApplication::sendPostedEvents();
    CSplashScreen::Open(&parent);
    EXPECT_NE(CSplashScreen::Instance(), nullptr) << "a later start may show one again";
}

// With the splash looking first at every event of the program, the click or key press that
// dismisses it does nothing else; the next one works as usual.
class SplashInputTest : public SplashScreenTest {
protected:
    void SetUp() override {
        SplashScreenTest::SetUp();
        parent.resize(400, 300);
        button = new QPushButton(QStringLiteral("Press"), &parent);
        button->setGeometry(10, 10, 100, 30);
        edit = new QLineEdit(&parent);
        edit->setGeometry(10, 50, 200, 24);
        // The widgets and the action belong to parent, which deletes them. A shortcut works just
        // for an action added to a widget, hence the addAction below.
        action = new QAction(&parent);
        action->setShortcut(QKeySequence(Qt::Key_F6));
        parent.addAction(action);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        ActivateParent();
    }

    // Shortcuts act only in the active window. The off-screen platform activates the splash
    // when it shows and leaves no window active when it goes; a desktop keeps the main window
    // active throughout, as this puts it back.
    void ActivateParent() {
        // Lets a pending activation of the splash happen first, or it could take the activation
        // back after the request below.
        QCoreApplication::processEvents();
        parent.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &parent; }));
        // In an inactive window setFocus merely remembers the widget, so it comes after the wait.
        edit->setFocus();
    }

    // As a member it is installed before SetUp runs, and being in the derived class it is removed
    // before parent is destroyed.
    ApplicationFilter filter;
    QPushButton *button = nullptr;
    QLineEdit *edit = nullptr;
    QAction *action = nullptr;
};

TEST_F(SplashInputTest, TheSplashDoesNotTakeTheActivation) {
    CSplashScreen::Open(&parent);
    CSplashScreen *splash = CSplashScreen::Instance();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->testAttribute(Qt::WA_ShowWithoutActivating));
    // The native window handle is null until the window has been created, so it is checked before
    // its flags are read.
    ASSERT_NE(splash->windowHandle(), nullptr);
    EXPECT_TRUE(splash->windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(splash->focusPolicy(), Qt::NoFocus);
    // The off-screen platform activates every window it shows, whatever it is asked; a
    // desktop's window system follows the request.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &parent);
        EXPECT_TRUE(edit->hasFocus());
    }
}

TEST_F(SplashInputTest, TheDismissingClickDoesNotReachTheButton) {
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    CSplashScreen::Open(&parent);
    ASSERT_NE(CSplashScreen::Instance(), nullptr);
    // mouseClick sends a press and a release. The press closes the splash and is consumed; the
    // release then reaches the button, which emits no click because it saw no press.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(CSplashScreen::Instance(), nullptr);
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SplashInputTest, TheDismissingKeyIsNotTyped) {
    CSplashScreen::Open(&parent);
    ASSERT_NE(CSplashScreen::Instance(), nullptr);
    QTest::keyClick(edit, Qt::Key_A);
    EXPECT_EQ(CSplashScreen::Instance(), nullptr);
    EXPECT_TRUE(edit->text().isEmpty());
    // The same field takes the next key, which shows that the first was swallowed and not simply
    // lost for want of focus. Without Shift, Key_B types a small b.
    QTest::keyClick(edit, Qt::Key_B);
    EXPECT_EQ(edit->text(), QStringLiteral("b"));
}

TEST_F(SplashInputTest, TheDismissingKeyTriggersNoShortcut) {
    int triggered = 0;
    QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
    CSplashScreen::Open(&parent);
    ASSERT_NE(CSplashScreen::Instance(), nullptr);
    // Without this the shortcut would stay silent because parent is inactive, and a count of zero
    // would prove nothing about the splash.
    ActivateParent();
    // Qt tries shortcuts before it hands the key press to the focused widget, so holding back just
    // the press meant for the edit field would be too late.
    QTest::keyClick(edit, Qt::Key_F6);
    EXPECT_EQ(CSplashScreen::Instance(), nullptr);
    EXPECT_EQ(triggered, 0);
    ActivateParent();
    QTest::keyClick(edit, Qt::Key_F6);
    // This shows that the shortcut does work, which gives the earlier zero its meaning.
    EXPECT_EQ(triggered, 1);
}

} // namespace
