// The frame's controls of live data: the Commands item "Follow live data" with its shortcut and
// its check mark taken from the trace window, and the live status pane of the status bar.

#include "frame_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolBar>

namespace {

// A loopback port that refuses connections: bound for the test's length, never listening, so
// that a live fetch the test starts fails at once and reaches no other program.
class RefusingPort {
public:
    RefusingPort() : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof addr;
        EXPECT_EQ(bind(m_fd, reinterpret_cast<sockaddr *>(&addr), size), 0);
        EXPECT_EQ(getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &size), 0);
        m_port = ntohs(addr.sin_port);
    }
    ~RefusingPort() { close(m_fd); }
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;
    int Port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

class FrameLive : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Trace().Model().SetServer("127.0.0.1", m_refusing.Port());
    }
    void TearDown() override {
        Trace().StopFollowing();
        FrameTest::TearDown();
    }
    RefusingPort m_refusing;
};

TEST_F(FrameLive, FollowLiveDataIsACheckableCommandsItemOnF5) {
    QMenu *commands = frame->GetSubMenu(kCommandsMenuPos);
    ASSERT_NE(commands, nullptr);
    QAction *item = FindCommand(commands, ID_FOLLOW_LIVE);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Follow live data"));
    EXPECT_TRUE(item->isCheckable());
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(item->statusTip(), QStringLiteral("Follow the newest data as it arrives"));
    // No other item of the menu bar or the tool bar answers to F5.
    QList<QAction *> others = frame->GetMenu()->findChildren<QAction *>();
    others += frame->ToolBar()->actions();
    for (const QAction *other : others) {
        if (other != item) {
            EXPECT_NE(other->shortcut(), QKeySequence(Qt::Key_F5)) << other->text().toStdString();
        }
    }

    QSignalSpy chosen(item, &QAction::triggered);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    QTest::keyClick(frame.get(), Qt::Key_F5);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_TRUE(Trace().IsFollowing());
    QTest::keyClick(frame.get(), Qt::Key_F5);
    EXPECT_FALSE(Trace().IsFollowing());
}

// While the trace window does not follow, every way the mark is brought up to date clears a mark
// left standing: it comes from IsFollowing.
TEST_F(FrameLive, TheCheckMarkFollowsTheTraceWindow) {
    QAction *item = FindCommand(frame->GetMenu(), ID_FOLLOW_LIVE);
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(Trace().IsFollowing());
    EXPECT_FALSE(item->isChecked());

    item->setChecked(true);
    emit Trace().liveStatusChanged();
    EXPECT_FALSE(item->isChecked()) << "on the window's signal";

    item->setChecked(true);
    QMenuBar *bar = frame->GetMenu();
    QMenu *commands = frame->GetSubMenu(kCommandsMenuPos);
    bar->setActiveAction(commands->menuAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands->isVisible(); }, 5000));
    EXPECT_FALSE(item->isChecked()) << "when the menu opens";
    EXPECT_TRUE(item->isEnabled());
    commands->hide();
}

TEST_F(FrameLive, ChoosingTheItemStartsAndStopsFollowing) {
    QAction *item = FindCommand(frame->GetMenu(), ID_FOLLOW_LIVE);
    ASSERT_NE(item, nullptr);
    const QLabel &pane = frame->LivePane();
    ASSERT_TRUE(SendCommand(frame.get(), ID_FOLLOW_LIVE));
    EXPECT_TRUE(Trace().IsFollowing());
    EXPECT_TRUE(item->isChecked());
    EXPECT_FALSE(Trace().LiveStatus().isEmpty());
    EXPECT_EQ(pane.text(), Trace().LiveStatus());
    EXPECT_FALSE(pane.isHidden());

    // Stopped by the window itself (as a pan does): its signal clears the mark and the pane.
    Trace().StopFollowing();
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(pane.isHidden()) << "the window's empty status clears the pane";

    ASSERT_TRUE(SendCommand(frame.get(), ID_FOLLOW_LIVE));
    EXPECT_TRUE(item->isChecked());
    ASSERT_TRUE(SendCommand(frame.get(), ID_FOLLOW_LIVE));
    EXPECT_FALSE(Trace().IsFollowing());
    EXPECT_FALSE(item->isChecked());
    EXPECT_TRUE(pane.isHidden());
}

TEST_F(FrameLive, TheLiveStatusShowsBesideTheReadoutAndEmptyClearsIt) {
    const QLabel &pane = frame->LivePane();
    EXPECT_TRUE(pane.isHidden()) << "nothing while not following";
    const QString readout = frame->ReadoutPane().text();

    frame->SetLiveStatus(QStringLiteral("Live: 3 channels, newest 12:00:01"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane.isVisible());
    EXPECT_EQ(pane.text(), QStringLiteral("Live: 3 channels, newest 12:00:01"));
    EXPECT_EQ(frame->MessageText(), QStringLiteral("Ready")) << "the message pane keeps its text";
    EXPECT_EQ(frame->ReadoutPane().text(), readout);
    EXPECT_LT(pane.geometry().right(), frame->ReadoutPane().geometry().left())
        << "left of the readout pane";

    // The window's own status, empty while it does not follow, replaces it.
    emit Trace().liveStatusChanged();
    EXPECT_TRUE(pane.isHidden());
    EXPECT_TRUE(pane.text().isEmpty());
}

} // namespace
