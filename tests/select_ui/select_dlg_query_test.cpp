// The selection dialog's server queries: "Query server", a server chosen from the list, typing a
// name and pressing Enter, "Update times", failures, a server that is not there, and cancelling
// a query that hangs or retries.

#include "select_dlg_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "select/select_query_runner.h"

namespace {

// A server that takes connections and never says a word: the kernel completes the TCP handshake
// into the listen backlog, and the client then waits for the WEFT handshake.
class SilentServer {
public:
    // Binds to port 0, so the kernel picks a free port, and getsockname then reads the number
    // back. The steps are chained: if one fails, m_port stays 0, which the tests check before
    // using the server. There is no accept() call, as the backlog alone lets a client connect.
    SilentServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
            ::listen(m_fd, 8) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
    }
    // Closing the listening socket also ends the connections waiting in its backlog, so the object
    // has to live as long as the query that is to hang.
    ~SilentServer() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A port that was just free: nothing listens there, so every connect is refused.
int ClosedPort() {
    // The socket is bound but not put into listening state; binding serves to get an unused number
    // from the kernel. A result of 0 means that failed, and the callers assert a positive port.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// Watches the progress panel of the dialog's queries: records what it shows ("text | attempt"),
// and ends a query with Cancel or Esc once the panel shows a failed attempt when asked to. A
// query still running after 15 s is cancelled in any case, so that one that would retry for
// ever fails its test instead of hanging it.
class PanelWatch {
public:
    // Never just records what the panel shows, Button clicks the panel's Cancel, and Esc sends the
    // key to the selection dialog.
    enum class Stop { Never, Button, Esc };

    // Takes the fixture's pointer by reference, not the dialog, so a watch can be made before
    // Dialog() and picks the dialog up once it exists. Polling starts at once and works during a
    // query because the query keeps the event loop running.
    explicit PanelWatch(const std::unique_ptr<CSelectDlg> &dlg) : m_dlg(dlg) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start();
    }

    // Call just before starting a query: it sets the way to stop, zeroes the cancel count and
    // restarts the 15 s clock. The texts seen and the watchdog flag are kept, so Saw() and
    // WatchdogFired() answer for the watch's whole life.
    void StopOnAttempt(Stop stop) {
        m_stop = stop;
        m_cancels = 0;
        m_clock.start();
    }
    // Compares whole entries, so the caller gives the panel text, " | " and the attempt text
    // exactly.
    bool Saw(const std::string &shown) const {
        return std::find(m_seen.begin(), m_seen.end(), shown) != m_seen.end();
    }
    int Cancels() const { return m_cancels; }
    bool WatchdogFired() const { return m_watchdogFired; }
    const std::vector<std::string> &Seen() const { return m_seen; }

private:
    void Look() {
        // The pointer is still null when the watch was made before the dialog.
        auto *panel = m_dlg ? m_dlg->findChild<QDialog *>(kQueryPanelName) : nullptr;
        if (panel == nullptr || !panel->isVisible())
            return;
        QString text;
        // The progress label is found by its object name; the message label has none, and that is
        // how the two are told apart.
        for (const QLabel *label : panel->findChildren<QLabel *>())
            if (label->objectName().isEmpty())
                text = label->text();
        const auto *attempt = panel->findChild<QLabel *>(kQueryProgressName);
        // While the attempt label is hidden its part stays empty, so the entry ends in " | ".
        const bool showsAttempt = attempt != nullptr && attempt->isVisible();
        const std::string shown =
            (text + " | " + (showsAttempt ? attempt->text() : QString())).toStdString();
        // The panel is polled every 5 ms; storing only changes keeps one entry per text shown in a
        // row.
        if (m_seen.empty() || m_seen.back() != shown)
            m_seen.push_back(shown);
        // The clock is invalid until StopOnAttempt() starts it, so the watchdog cannot fire before
        // that.
        const bool watchdog = m_clock.isValid() && m_clock.elapsed() > 15000;
        if (watchdog)
            m_watchdogFired = true;
        // Without the watchdog, a press needs both a requested way to stop and a visible attempt,
        // so the query is cancelled during the pause after a failed connect.
        if (!watchdog && (m_stop == Stop::Never || !showsAttempt))
            return;
        auto *cancel = panel->findChild<QPushButton *>("cancel");
        // A press on a disabled button would have no effect and must not be counted. The timer
        // keeps polling after a press, and the tests expect a count of exactly 1.
        if (!cancel->isEnabled())
            return;
        ++m_cancels;
        // Esc goes to the selection dialog and not to the panel, so this also tests that the
        // dialog hands the key on to the running query. The watchdog uses the button whatever way
        // was asked for.
        if (m_stop == Stop::Esc && !watchdog)
            QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
        else
            QTest::mouseClick(cancel, Qt::LeftButton);
    }

    const std::unique_ptr<CSelectDlg> &m_dlg;
    QTimer m_timer;
    QElapsedTimer m_clock;
    Stop m_stop = Stop::Never;
    int m_cancels = 0;
    bool m_watchdogFired = false;
    std::vector<std::string> m_seen;
};

class SelectDlgQuery : public SelectDlgTest {
protected:
    // Presses the progress panel's Cancel as soon as the panel shows.
    void SetUp() override {
        // The timer is only wired up here and stays idle until CancelWhenPanelShows(). Its handler
        // uses m_dlg without a null check, so it must be started after Dialog().
        SelectDlgTest::SetUp();
        m_canceller.setInterval(10);
        QObject::connect(&m_canceller, &QTimer::timeout, [this] {
            auto *panel = m_dlg->findChild<QDialog *>(kQueryPanelName);
            if (panel == nullptr || !panel->isVisible())
                return;
            // Read before the press, because the status control is hidden again once the query has
            // ended.
            m_statusDuringQuery = GetDlgItem(m_dlg.get(), IDC_STATUS)->isVisible();
            // Stopped before the click, so one arming gives at most one press.
            m_canceller.stop();
            ++m_cancelPresses;
            QTest::mouseClick(panel->findChild<QPushButton *>("cancel"), Qt::LeftButton);
        });
    }

    // Arms a single cancel and must come before the call that starts the query, since that call
    // returns when the query is over.
    void CancelWhenPanelShows() {
        m_cancelPresses = 0;
        m_canceller.start();
    }

    void TickStationAndChannel(const char *station, const char *channel) {
        // The station comes first: the channel list holds only channels of ticked stations, so
        // FindRow would not find the channel otherwise.
        ClickCheck(Stations(), FindRow(Stations(), station));
        ClickCheck(Channels(), FindRow(Channels(), station, channel));
    }

    QTimer m_canceller;
    int m_cancelPresses = 0;
    bool m_statusDuringQuery = false;
};

TEST_F(SelectDlgQuery, QueryServerTwiceListsTheServerOnceAndSavesTheCatalogue) {
    StartStandardServer();
    AppendIni("[KEO SERVERS]\nserver1=halo.example\n");
    CSelectDlg &dlg = Dialog();
    // The server in use is not yet in the list; just the name from the file is. That makes the
    // addition below visible.
    ASSERT_EQ(Combo()->count(), 1);
    EXPECT_TRUE(StationRows().empty());

    Click(IDC_QUERY_SERVER);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(StationRows(), (std::vector<std::string>{"STA1 1", "STA2 1"}));
    EXPECT_TRUE(ChannelRows().empty());
    EXPECT_FALSE(GetDlgItem(&dlg, IDC_STATUS)->isVisible());
    IniMap ini = ReadIni();
    // The new server is written in front, moving halo.example from server1 to server2, while the
    // open combo box has it at the end, as checked further down.
    EXPECT_EQ(IniSection(ini, "KEO SERVERS"), (IniMap{{"KEO SERVERS/server1", "127.0.0.1"},
                                                      {"KEO SERVERS/server2", "halo.example"}}));
    EXPECT_EQ(IniSection(ini, "-STATIONS-"), (IniMap{{"-STATIONS-/N", "2"},
                                                     {"-STATIONS-/STATION0", "STA1"},
                                                     {"-STATIONS-/STATION1", "STA2"}}));
    // The blank location code is stored as two spaces and not as an empty value.
    EXPECT_EQ(IniSection(ini, "STA2"), (IniMap{{"STA2/N", "1"},
                                               {"STA2/Selected", "0"},
                                               {"STA2/CH0", "LHZ"},
                                               {"STA2/CH0.SpS", "1.0000"},
                                               {"STA2/CH0.LCODE", "  "},
                                               {"STA2/CH0.Selected", "0"}}));
    // CH2 is the third channel of STA1, after CH0 and CH1.
    EXPECT_EQ(ini.count("STA1/CH2"), 1u);
    EXPECT_EQ(ini.count("-CONFIG-/TIMEBEG"), 0u) << "a query saves no interval";

    // The same query again must change nothing: no second entry in the box, and a file equal to
    // the first in every key.
    Click(IDC_QUERY_SERVER);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Combo()->count(), 2);
    EXPECT_EQ(Combo()->itemText(0), "halo.example");
    EXPECT_EQ(Combo()->itemText(1), "127.0.0.1");
    EXPECT_EQ(IniSection(ReadIni(), "KEO SERVERS"), IniSection(ini, "KEO SERVERS"));
    EXPECT_EQ(ReadIni(), ini);
}

TEST_F(SelectDlgQuery, TicksAndSpansAreLostAfterAQuery) {
    StartStandardServer();
    Dialog();
    Click(IDC_QUERY_SERVER);
    TickStationAndChannel("STA1", "BHN");
    // Fills the begin and end cells, so that there are spans as well as ticks for the next query
    // to drop.
    Click(IDC_UPDATE_TIMES);
    const int row = FindRow(Channels(), "STA1", "BHN");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Channels()->GetStateImage(row), 2);
    EXPECT_EQ(Channels()->GetItemText(row, kColBegin), "09.05.2007 13:46:40");
    EXPECT_EQ(m_dlg->Catalog().CountSelectedChannels(), 1);

    Click(IDC_QUERY_SERVER);
    EXPECT_EQ(StationRows(), (std::vector<std::string>{"STA1 1", "STA2 1"}));
    EXPECT_TRUE(ChannelRows().empty());
    EXPECT_EQ(m_dlg->Catalog().CountSelectedChannels(), 0);
    // The channels are numbered in name order, BHE, BHN, BHZ, so the ticked BHN is CH1.
    EXPECT_EQ(ReadIni()["STA1/CH1.Selected"], "0");
    // The new catalogue has its stations unticked and so lists no channels; ticking STA1 brings
    // them back, for checking that ticks and spans are gone.
    ClickCheck(Stations(), FindRow(Stations(), "STA1"));
    // halod lists a station's channels in name order.
    EXPECT_EQ(ChannelRows(),
              (std::vector<std::string>{"STA1 BHE 00 1", "STA1 BHN 00 1", "STA1 BHZ 00 1"}));
    for (int r = 0; r < Channels()->GetItemCount(); ++r) {
        EXPECT_EQ(Channels()->GetItemText(r, kColBegin), "");
        EXPECT_EQ(Channels()->GetItemText(r, kColEnd), "");
    }
}

TEST_F(SelectDlgQuery, AFailedQueryReportsAndKeepsCatalogueListsAndFile) {
    const int port = StartStandardServer();
    Dialog();
    Click(IDC_QUERY_SERVER);
    TickStationAndChannel("STA2", "LHZ");
    // Taken after the ticks, so file and lists are compared with a state that a wrongly accepted
    // answer would visibly change.
    const IniMap ini = ReadIni();
    const auto stations = StationRows();
    const auto channels = ChannelRows();

    HalodConfig busy;
    busy.port = port;
    // The second server shares the port and differs in its loopback address, because the test
    // changes just the server name in the dialog and the port stays the same.
    busy.bind = "127.0.0.2";
    busy.maxClients = 0;
    busy.synthetic = {Stream("XXX", "BHZ", "", 1.0)};
    HalodServer refusing(busy);
    ASSERT_EQ(refusing.start(), port) << refusing.error();

    // The server takes the connection and refuses the handshake: the box says so.
    const std::string reason = "127.0.0.2:" + std::to_string(port) +
                               " accepted the connection but did not complete the handshake"
                               " (Protocol error)";
    // Editing the text already makes this the current server; g_serverName keeps it even though
    // the query fails.
    Combo()->setEditText("127.0.0.2");
    Click(IDC_QUERY_SERVER);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Load Config from HALO server error\n\n" + reason);
    EXPECT_EQ(m_boxes[0].caption, "vexTap");
    EXPECT_EQ(m_boxes[0].icon, unsigned(MB_ICONERROR));
    EXPECT_EQ(m_beeps, (std::vector<unsigned>{0}));
    EXPECT_EQ(g_serverName, "127.0.0.2");
    EXPECT_EQ(StationRows(), stations);
    EXPECT_EQ(ChannelRows(), channels);
    EXPECT_EQ(m_dlg->Catalog().CountSelectedChannels(), 1);
    EXPECT_EQ(ReadIni(), ini);
    EXPECT_EQ(Combo()->count(), 1) << "a server that failed is not remembered";
    EXPECT_FALSE(GetDlgItem(m_dlg.get(), IDC_STATUS)->isVisible());

    // Chosen from the list: the other caption, with the server's name.
    Combo()->addItem("127.0.0.2");
    // Setting the index from code starts no query, which the ticks still present below confirm.
    // The Down key then moves to the added entry as a user's choice, and that does start one.
    Combo()->setCurrentIndex(0);
    QTest::keyClick(Combo(), Qt::Key_Down);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].text, "Load Config from HALO server '127.0.0.2' error\n\n" + reason);
    EXPECT_EQ(m_boxes[1].caption, "Zuda Dav");
    EXPECT_EQ(StationRows(), stations);
    EXPECT_EQ(ChannelRows(), channels);
    EXPECT_EQ(ReadIni(), ini);

    // Chosen again: the working server answers and its catalogue replaces the old one.
    QTest::keyClick(Combo(), Qt::Key_Up);
    // The count is still 2, so the successful query added no box.
    EXPECT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(g_serverName, "127.0.0.1");
    EXPECT_EQ(m_dlg->Catalog().CountSelectedChannels(), 0);
    EXPECT_EQ(ReadIni()["STA2/CH0.Selected"], "0");
    EXPECT_EQ(IniSection(ReadIni(), "KEO SERVERS"), IniSection(ini, "KEO SERVERS"))
        << "a server chosen from the list is not added again";
    refusing.stop();
}

TEST_F(SelectDlgQuery, ACancelledQueryLeavesEverythingAsItWas) {
    StartStandardServer();
    Dialog();
    Click(IDC_QUERY_SERVER);
    TickStationAndChannel("STA1", "BHE");
    Click(IDC_UPDATE_TIMES);
    const IniMap ini = ReadIni();
    const auto stations = StationRows();
    const auto channels = ChannelRows();
    const QString span = Channels()->GetItemText(0, kColBegin);
    // The begin cell must hold a time here, or the later comparisons with it would prove nothing.
    ASSERT_FALSE(span.isEmpty());

    SilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    g_serverPort = silent.Port();
    CancelWhenPanelShows();
    const auto start = std::chrono::steady_clock::now();
    Click(IDC_QUERY_SERVER);
    // The connection's own time-out is 30 s: ending well before it means Cancel did it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(m_cancelPresses, 1);
    EXPECT_TRUE(m_statusDuringQuery);
    EXPECT_TRUE(m_boxes.empty()) << "the user knows why the query ended";
    EXPECT_EQ(m_beeps, (std::vector<unsigned>{0}));
    EXPECT_EQ(StationRows(), stations);
    EXPECT_EQ(ChannelRows(), channels);
    EXPECT_EQ(Channels()->GetItemText(0, kColBegin), span);
    EXPECT_EQ(ReadIni(), ini);
    EXPECT_FALSE(ServerQueryRunning(m_dlg.get()));

    // Update times: only the beep.
    CancelWhenPanelShows();
    Click(IDC_UPDATE_TIMES);
    EXPECT_EQ(m_cancelPresses, 1);
    EXPECT_TRUE(m_boxes.empty());
    // The beeps are not cleared in between: one from the cancelled server query, one from the
    // cancelled update.
    EXPECT_EQ(m_beeps, (std::vector<unsigned>{0, 0}));
    EXPECT_EQ(ChannelRows(), channels);
    EXPECT_EQ(Channels()->GetItemText(0, kColBegin), span);
    EXPECT_FALSE(GetDlgItem(m_dlg.get(), IDC_STATUS)->isVisible());
}

TEST_F(SelectDlgQuery, TheOpeningQueryCanBeCancelled) {
    SilentServer silent;
    SetConfig("127.0.0.1", silent.Port());
    AppendIni("[-STATIONS-]\nN=1\nSTATION0=STA1\n[STA1]\nN=1\nSelected=1\nCH0=BHZ\n"
              "CH0.LCODE=00\nCH0.Selected=1\n");
    // Built without being shown, so the canceller can be armed before show() sets off the opening
    // query.
    CSelectDlg &dlg = Dialog(false);
    CancelWhenPanelShows();
    m_dlg->show();
    // The limit of 20 s lies below the connection's own 30 s, so a query that merely timed out
    // would not pass.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.IsReady(); }, 20000));
    EXPECT_EQ(m_cancelPresses, 1);
    EXPECT_EQ(m_beeps, (std::vector<unsigned>{0}));
    EXPECT_TRUE(m_boxes.empty());
    // The row comes from quaver.ini and keeps its tick, although no span was received.
    EXPECT_EQ(ChannelRows(), (std::vector<std::string>{"STA1 BHZ 00 2"}));
}

TEST_F(SelectDlgQuery, AnUnreachableServerEndsEveryQueryAfterThreeAttemptsWithTheReason) {
    const int port = ClosedPort();
    ASSERT_GT(port, 0);
    const std::string p = std::to_string(port);
    SetConfig("127.0.0.1", port);
    AppendIni("[KEO SERVERS]\nserver1=127.0.0.1\nserver2=localhost\n"
              "[-STATIONS-]\nN=1\nSTATION0=STA1\n[STA1]\nN=1\nSelected=1\nCH0=BHZ\n"
              "CH0.LCODE=00\nCH0.Selected=1\n");
    PanelWatch watch(m_dlg);
    Dialog(false);
    // Long enough for the panel (shown after 300 ms) to show the second attempt for a while.
    m_dlg->Catalog().SetRetryDelayMs(400);
    // Records without cancelling, but starts the 15 s watchdog, since this query has to end by
    // itself.
    watch.StopOnAttempt(PanelWatch::Stop::Never);
    Open();
    EXPECT_FALSE(watch.WatchdogFired()) << "the opening query did not end by itself";
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Load data spans from HALO server '127.0.0.1:" + p +
                                   "' error\n\nconnection refused by 127.0.0.1:" + p +
                                   " (3 attempts)");
    EXPECT_EQ(m_boxes[0].caption, "Quaver");
    EXPECT_EQ(m_boxes[0].icon, unsigned(MB_ICONERROR));
    // The second attempt fails after about 400 ms and its text stays for the next 400 ms. The
    // panel is up from 300 ms, so this text is there to be seen. The address has two colons in the
    // panel's first part and one in the reason.
    const std::string secondAttempt = "Attempting to connect 127.0.0.1::" + p +
                                      " | connection refused by 127.0.0.1:" + p +
                                      ", retrying in 400 ms, attempt 2";
    EXPECT_TRUE(watch.Saw(secondAttempt)) << testing::PrintToString(watch.Seen());
    EXPECT_EQ(ChannelRows(), (std::vector<std::string>{"STA1 BHZ 00 2"}));

    struct Case {
        const char *what;
        std::function<void()> start;
        std::string text;
        const char *caption;
    };
    const std::string refused = "\n\nconnection refused by 127.0.0.1:" + p + " (3 attempts)";
    // The choice from the list comes last because it switches the server to localhost, while the
    // texts of the other cases name 127.0.0.1.
    const Case cases[] = {
        {"query server", [this] { Click(IDC_QUERY_SERVER); },
         "Load Config from HALO server error" + refused, "vexTap"},
        {"update times", [this] { Click(IDC_UPDATE_TIMES); },
         "Load data spans from HALO server '127.0.0.1:" + p + "' error" + refused, "Quaver"},
        {"chosen from the list", [this] { QTest::keyClick(Combo(), Qt::Key_Down); },
         "Load Config from HALO server 'localhost' error\n\nconnection refused by localhost:" + p +
             " (3 attempts)",
         "Zuda Dav"},
    };
    // The panel's texts are no longer checked, so the pauses can be short; the boxes must still
    // report 3 attempts.
    m_dlg->Catalog().SetRetryDelayMs(20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        c.start();
        EXPECT_FALSE(watch.WatchdogFired());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, c.text);
        EXPECT_EQ(m_boxes[0].caption, c.caption);
        EXPECT_FALSE(ServerQueryRunning(m_dlg.get()));
    }
    // The beeps are not cleared in the loop: one for the opening query and one for each of the
    // three cases.
    EXPECT_EQ(m_beeps.size(), 4u) << "each box comes with its beep";
    EXPECT_EQ(ChannelRows(), (std::vector<std::string>{"STA1 BHZ 00 2"}));
    // No failed server was added to the two from the file.
    EXPECT_EQ(Combo()->count(), 2);
}

TEST_F(SelectDlgQuery, AServerNameThatDoesNotResolveFailsAtOnceWithTheReason) {
    // The top-level domain .invalid is reserved and does not resolve, so the failure comes from
    // the name lookup and not from a connection.
    SetConfig("no-such-host.invalid", 16000);
    const auto start = std::chrono::steady_clock::now();
    Dialog();
    Click(IDC_QUERY_SERVER);
    // A retry would pause 10 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    const std::string reason = "\n\nserver name no-such-host.invalid does not resolve";
    // One box from the opening query and one from Query server; both failures have to fit into the
    // 5 s.
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].text,
              "Load data spans from HALO server 'no-such-host.invalid:16000' error" + reason);
    EXPECT_EQ(m_boxes[0].caption, "Quaver");
    EXPECT_EQ(m_boxes[1].text, "Load Config from HALO server error" + reason);
    EXPECT_EQ(m_boxes[1].caption, "vexTap");
    EXPECT_TRUE(StationRows().empty());
}

TEST_F(SelectDlgQuery, CancelDuringTheRetriesEndsTheQueryWithoutABox) {
    const int port = ClosedPort();
    ASSERT_GT(port, 0);
    const std::string p = std::to_string(port);
    const std::string firstAttempt = "Attempting to connect 127.0.0.1::" + p +
                                     " | connection refused by 127.0.0.1:" + p +
                                     ", retrying in 10 s, attempt 1";
    SetConfig("127.0.0.1", port);
    PanelWatch watch(m_dlg);
    // Not shown yet, because the first case opens the dialog itself and cancels the opening query.
    Dialog(false);
    struct Case {
        const char *what;
        PanelWatch::Stop stop;
        std::function<void()> start;
    };
    // The retry delay is left at its default, the 10 s of the expected text, so each query is sure
    // to be in its pause when the cancel arrives.
    const Case cases[] = {
        {"opening, Cancel", PanelWatch::Stop::Button, [this] { Open(); }},
        {"query server, Esc", PanelWatch::Stop::Esc, [this] { Click(IDC_QUERY_SERVER); }},
        {"update times, Esc", PanelWatch::Stop::Esc, [this] { Click(IDC_UPDATE_TIMES); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case expects a single beep. The boxes need no clearing, since none may appear in
        // the whole test.
        m_beeps.clear();
        // Also resets the cancel count, so the check for 1 below holds for each case alone.
        watch.StopOnAttempt(c.stop);
        const auto start = std::chrono::steady_clock::now();
        c.start();
        // The pause before the second attempt is 10 s: ending well before means Cancel did it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(watch.Cancels(), 1);
        EXPECT_TRUE(watch.Saw(firstAttempt)) << testing::PrintToString(watch.Seen());
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_EQ(m_beeps, (std::vector<unsigned>{0}));
        EXPECT_FALSE(ServerQueryRunning(m_dlg.get()));
    }
    // Cancelling the opening query must still leave a dialog that is ready for use.
    EXPECT_TRUE(m_dlg->IsReady());
}

TEST_F(SelectDlgQuery, TypingANameSetsTheServerAndEnterQueriesIt) {
    StartStandardServer();
    // Nothing listens on 127.0.0.3: the opening query retries until it is cancelled.
    WritePrivateProfileString(kConfigSection, "SERVER", "127.0.0.3", kSettingsFile);
    // The server that works is in the list from the start, so the test can tell typing its name
    // from choosing it.
    AppendIni("[KEO SERVERS]\nserver1=halo.example\nserver2=127.0.0.1\n");
    CSelectDlg &dlg = Dialog(false);
    CancelWhenPanelShows();
    Open();
    EXPECT_EQ(m_cancelPresses, 1);
    // Makes sure a canceller that has not fired cannot press Cancel in the query that Enter starts
    // later.
    m_canceller.stop();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_TRUE(dlg.DlgButton(IDC_VIEW_DATA)->isDefault());

    Combo()->setFocus();
    // The default button depends on where the focus is, so the test waits until the focus has
    // arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Combo()->hasFocus(); }));
    EXPECT_TRUE(dlg.DlgButton(IDC_QUERY_SERVER)->isDefault());
    EXPECT_FALSE(dlg.DlgButton(IDC_VIEW_DATA)->isDefault());
    Combo()->lineEdit()->selectAll();
    // Typed key by key: the edits update the current server, but the station list stays empty
    // because no query goes out.
    QTest::keyClicks(Combo()->lineEdit(), "127.0.0.1");
    EXPECT_EQ(g_serverName, "127.0.0.1");
    EXPECT_TRUE(StationRows().empty()) << "typing queries nothing";

    // The name is one of the list's, but typing it is no choice from the list: one query.
    const uint64_t connections = m_server->accepted();
    // Return presses the default button, which is Query server while the combo box has the focus.
    // The server's count of accepted connections must grow by exactly 1; a second query for the
    // matching list entry would make it 2.
    QTest::keyClick(Combo()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(StationRows(), (std::vector<std::string>{"STA1 1", "STA2 1"}));
    EXPECT_EQ(m_server->accepted(), connections + 1);
    EXPECT_EQ(Combo()->count(), 2);
    // With View data as the default button, Enter could have closed the dialog.
    EXPECT_TRUE(dlg.isVisible());

    // Moving the focus away gives the default back to View data, and the connection count shows
    // that leaving the edited box starts no query.
    Stations()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Stations()->hasFocus(); }));
    EXPECT_TRUE(dlg.DlgButton(IDC_VIEW_DATA)->isDefault());
    EXPECT_EQ(m_server->accepted(), connections + 1) << "leaving the box queries nothing";
}

} // namespace
