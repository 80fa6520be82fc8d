// Message boxes and beeps, through the hooks and once for real.

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "platform/wait_cursor.h"

namespace {

// Installs recording hooks for one test and removes them afterwards.
class Hooks : public testing::Test {
protected:
    void SetUp() override {
        // Both hooks capture this and write into the fixture, so they must not stay installed
        // after the test.
        PlatformSetMessageBoxHook([this](const MessageBoxRequest &request) {
            events.push_back("box");
            requests.push_back(request);
            return answer;
        });
        PlatformSetBeepHook([this](unsigned type) {
            events.push_back("beep");
            beeps.push_back(type);
        });
    }
    void TearDown() override {
        // An empty function takes the hook out. The real message box test further down also relies
        // on no hook being left.
        PlatformSetMessageBoxHook({});
        PlatformSetBeepHook({});
    }

    // The button the hook reports as pressed; a test sets it before the call.
    int answer = IDOK;
    // One list for both kinds of call, because the separate vectors below cannot show which came
    // first.
    std::vector<std::string> events;
    std::vector<MessageBoxRequest> requests;
    std::vector<unsigned> beeps;
};

} // namespace

TEST_F(Hooks, ErrorMessageBeepsFirstThenShowsTheExactTexts) {
    const QString server = QStringLiteral("halo.example");
    ErrorMessage(nullptr,
                 QStringLiteral("Load Config from HALO server '") + server +
                     QStringLiteral("' error"),
                 QStringLiteral("Zuda Dav"));
    EXPECT_EQ(events, (std::vector<std::string>{"beep", "box"}));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text,
              QStringLiteral("Load Config from HALO server 'halo.example' error"));
    EXPECT_EQ(requests[0].caption, QStringLiteral("Zuda Dav"));
    EXPECT_EQ(requests[0].icon, unsigned(MB_ICONERROR));
    EXPECT_EQ(requests[0].buttons, unsigned(MB_OK));
    // The beep has type 0 even though the box carries the error icon.
    EXPECT_EQ(beeps, std::vector<unsigned>{0});
}

TEST_F(Hooks, MessageBoxPassesIconButtonsAndTheAnswer) {
    answer = IDNO;
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Save?"), QStringLiteral("Quaver"),
                         MB_YESNO | MB_ICONQUESTION),
              IDNO);
    ASSERT_EQ(requests.size(), 1u);
    // The flags go in as one value and reach the hook split into icon and buttons.
    EXPECT_EQ(requests[0].icon, unsigned(MB_ICONQUESTION));
    EXPECT_EQ(requests[0].buttons, unsigned(MB_YESNO));
    EXPECT_TRUE(beeps.empty()); // a box alone does not beep
    MessageBeep(MB_ICONWARNING);
    EXPECT_EQ(beeps, std::vector<unsigned>{MB_ICONWARNING});
}

TEST(MessageBox, WithoutAHookShowsAModalBoxAndReturnsTheButtonPressed) {
    QString seenText, seenCaption;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    int tries = 0;
    QTimer timer;
    timer.setInterval(10);
    // MessageBox does not return until a button is pressed, so the answer has to come from inside
    // its event loop. This timer fires there, looks for the box and clicks it.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QMessageBox *box = nullptr;
        // The test never gets a pointer to the box, so it searches the top-level windows for a
        // visible one. Until it appears, each tick just returns and the next one tries again.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *candidate = qobject_cast<QMessageBox *>(widget);
                candidate && candidate->isVisible())
                box = candidate;
        if (!box) {
            if (++tries > 500) // about five seconds: give up rather than hang
                timer.stop();
            return;
        }
        // Everything is read before the click, since the click ends the box.
        seenText = box->text();
        seenCaption = box->windowTitle();
        seenIcon = box->icon();
        box->button(QMessageBox::No)->click();
    });
    timer.start();
    const int result = MessageBox(nullptr, QStringLiteral("Wrong time interval"),
                                  QStringLiteral("Quaver"), MB_YESNO | MB_ICONERROR);
    timer.stop();
    EXPECT_EQ(result, IDNO);
    EXPECT_EQ(seenText, QStringLiteral("Wrong time interval"));
    EXPECT_EQ(seenCaption, QStringLiteral("Quaver"));
    EXPECT_EQ(seenIcon, QMessageBox::Critical);
}

TEST(WaitCursor, ShowsTheWaitCursorForItsScopeAndNests) {
    // Override cursors form a stack for the whole application. Starting from none makes the last
    // check meaningful: the outer object has removed its own entry.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        CWaitCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        { CWaitCursor inner; }
        // The inner object must take off only one level, so the outer cursor is still in force.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
