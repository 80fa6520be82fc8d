// The selection dialog's server queries: "Query server", a server chosen from the list, typing a
// name and pressing Enter, "Update times", failures and cancelling a query that hangs.

#include "select_dlg_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "select/select_query_runner.h"

namespace {

// A server that takes connections and never says a word: the kernel completes the TCP handshake
// into the listen backlog, and the client then waits for the WEFT handshake.
class SilentServer {
public:
    // The zeroed address asks the kernel for a free port, and getsockname reads back which one it
    // chose. The chain stops at the first call that fails and leaves the port at 0, so a test can
    // check Port before using it.
    SilentServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname takes the buffer's size from this variable, so it must be set before the
        // call.
        socklen_t len = sizeof addr;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
            ::listen(m_fd, 8) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
    }
    // Connections were never accepted, so the listening socket is the only descriptor to close; -1
    // means that none was opened.
    ~SilentServer() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Adds a way to cancel a query from inside the test. A click on a query button returns only when
// the query has ended, so nothing after the click could press Cancel; a timer does it from the
// event loop that runs meanwhile.
class SelectDlgQuery : public SelectDlgTest {
protected:
    // Presses the progress panel's Cancel as soon as the panel shows.
    void SetUp() override {
        // The base set-up comes first, as it installs the working directory and the hooks that
        // every test here relies on.
        SelectDlgTest::SetUp();
        m_canceller.setInterval(10);
        // The handler uses m_dlg unchecked, so the timer may be started only once Dialog has made
        // the dialog.
        QObject::connect(&m_canceller, &QTimer::timeout, [this] {
            auto *panel = m_dlg->findChild<QDialog *>(kQueryPanelName);
            if (panel == nullptr || !panel->isVisible())
                return;
            // The status text is hidden again when the query ends, so it has to be sampled now,
            // before the press.
            m_statusDuringQuery = GetDlgItem(m_dlg.get(), IDC_STATUS)->isVisible();
            // Stopping before the click keeps it to one press for each start, even if events are
            // handled during the click.
            m_canceller.stop();
            ++m_cancelPresses;
            QTest::mouseClick(panel->findChild<QPushButton *>("cancel"), Qt::LeftButton);
        });
    }

    // Must be called before the action that starts the query, and again for each further query,
    // because the timer stops itself after a press.
    void CancelWhenPanelShows() {
        m_cancelPresses = 0;
        m_canceller.start();
    }

    // The station goes first, since its channels have rows only while it is ticked. It must be
    // unticked on entry: a click toggles, and would hide the channels instead.
    void TickStationAndChannel(const char *station, const char *channel) {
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
    ASSERT_EQ(Combo()->count(), 1);
    EXPECT_TRUE(StationRows().empty());

    Click(IDC_QUERY_SERVER);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(StationRows(), (std::vector<std::string>{"STA1 1", "STA2 1"}));
    EXPECT_TRUE(ChannelRows().empty());
    EXPECT_FALSE(GetDlgItem(&dlg, IDC_STATUS)->isVisible());
    IniMap ini = ReadIni();
    EXPECT_EQ(IniSection(ini, "KEO SERVERS"), (IniMap{{"KEO SERVERS/server1", "127.0.0.1"},
                                                      {"KEO SERVERS/server2", "halo.example"}}));
    EXPECT_EQ(IniSection(ini, "-STATIONS-"), (IniMap{{"-STATIONS-/N", "2"},
                                                     {"-STATIONS-/STATION0", "STA1"},
                                                     {"-STATIONS-/STATION1", "STA2"}}));
    // The blank location is saved as two spaces. ReadIni does not trim values, so the comparison
    // sees them.
    EXPECT_EQ(IniSection(ini, "STA2"), (IniMap{{"STA2/N", "1"},
                                               {"STA2/Selected", "0"},
                                               {"STA2/CH0", "LHZ"},
                                               {"STA2/CH0.SpS", "1.0000"},
                                               {"STA2/CH0.LCODE", "  "},
                                               {"STA2/CH0.Selected", "0"}}));
    // Channels are numbered from 0, so CH2 is the third of STA1's three.
    EXPECT_EQ(ini.count("STA1/CH2"), 1u);
    EXPECT_EQ(ini.count("-CONFIG-/TIMEBEG"), 0u) << "a query saves no interval";

    Click(IDC_QUERY_SERVER);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Combo()->count(), 2);
    EXPECT_EQ(Combo()->itemText(0), "halo.example");
    EXPECT_EQ(Combo()->itemText(1), "127.0.0.1");
    EXPECT_EQ(IniSection(ReadIni(), "KEO SERVERS"), IniSection(ini, "KEO SERVERS"));
    // The second query brings the same catalogue, so the file must come out the same key for key.
    EXPECT_EQ(ReadIni(), ini);
}

TEST_F(SelectDlgQuery, TicksAndSpansAreLostAfterAQuery) {
    StartStandardServer();
    Dialog();
    Click(IDC_QUERY_SERVER);
    TickStationAndChannel("STA1", "BHN");
    // Fills the time cells of the listed channel, so that the next query has a span to lose as
    // well as a tick.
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
    // CH1 is BHN, the channel ticked above: the server sends BHE, BHN, BHZ. The query has already
    // saved the lost tick.
    EXPECT_EQ(ReadIni()["STA1/CH1.Selected"], "0");
    // The query also unticked the station, so it must be ticked again before its channels can be
    // looked at.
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
    const IniMap ini = ReadIni();
    const auto stations = StationRows();
    const auto channels = ChannelRows();

    HalodConfig busy;
    // The dialog changes only the server's name and keeps the port, so the second server needs the
    // same port number on another loopback address.
    busy.port = port;
    busy.bind = "127.0.0.2";
    busy.maxClients = 0;
    // A station found nowhere else, which would show up in the rows if this server's catalogue
    // were taken over.
    busy.synthetic = {Stream("XXX", "BHZ", "", 1.0)};
    HalodServer refusing(busy);
    ASSERT_EQ(refusing.start(), port) << refusing.error();

    Combo()->setEditText("127.0.0.2");
    Click(IDC_QUERY_SERVER);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Load Config from HALO server error");
    EXPECT_EQ(m_boxes[0].caption, "vexTap");
    EXPECT_EQ(m_boxes[0].icon, unsigned(MB_ICONERROR));
    EXPECT_EQ(m_beeps, (std::vector<unsigned>{0}));
    // The typed name stays the current server even though its query failed.
    EXPECT_EQ(g_serverName, "127.0.0.2");
    EXPECT_EQ(StationRows(), stations);
    EXPECT_EQ(ChannelRows(), channels);
    EXPECT_EQ(m_dlg->Catalog().CountSelectedChannels(), 1);
    EXPECT_EQ(ReadIni(), ini);
    EXPECT_EQ(Combo()->count(), 1) << "a server that failed is not remembered";
    EXPECT_FALSE(GetDlgItem(m_dlg.get(), IDC_STATUS)->isVisible());

    // Chosen from the list: the other caption, with the server's name.
    Combo()->addItem("127.0.0.2");
    Combo()->setCurrentIndex(0);
    QTest::keyClick(Combo(), Qt::Key_Down);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].text, "Load Config from HALO server '127.0.0.2' error");
    EXPECT_EQ(m_boxes[1].caption, "Zuda Dav");
    EXPECT_EQ(StationRows(), stations);
    EXPECT_EQ(ChannelRows(), channels);
    EXPECT_EQ(ReadIni(), ini);

    // Chosen again: the working server answers and its catalogue replaces the old one.
    QTest::keyClick(Combo(), Qt::Key_Up);
    EXPECT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(g_serverName, "127.0.0.1");
    // This time the query succeeds, so the LHZ tick that survived both failures is dropped.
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
    // An empty cell here would make the later comparisons with span pass without proving anything.
    ASSERT_FALSE(span.isEmpty());

    SilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    // Only the global is changed, not quaver.ini, so the file can still be compared whole after
    // the query.
    g_serverPort = silent.Port();
    CancelWhenPanelShows();
    const auto start = std::chrono::steady_clock::now();
    Click(IDC_QUERY_SERVER);
    // The connection's own time-out is 30 s: ending well before it means Cancel did it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(m_cancelPresses, 1);
    EXPECT_TRUE(m_statusDuringQuery);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Load Config from HALO server error");
    EXPECT_EQ(m_boxes[0].caption, "vexTap");
    EXPECT_EQ(StationRows(), stations);
    EXPECT_EQ(ChannelRows(), channels);
    EXPECT_EQ(Channels()->GetItemText(0, kColBegin), span);
    EXPECT_EQ(ReadIni(), ini);
    // Checked right after the click: a cancelled query must not go on in the background.
    EXPECT_FALSE(ServerQueryRunning(m_dlg.get()));

    // Update times: only the beep.
    CancelWhenPanelShows();
    Click(IDC_UPDATE_TIMES);
    EXPECT_EQ(m_cancelPresses, 1);
    EXPECT_EQ(m_boxes.size(), 1u);
    // The first beep came with the message box of the cancelled server query, the second is from
    // Update times.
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
    // The dialog is made but not shown, because the timer needs an existing dialog and must be
    // running before the opening query starts.
    CSelectDlg &dlg = Dialog(false);
    CancelWhenPanelShows();
    m_dlg->show();
    // The wait is shorter than the connection's own 30 s time-out, so only Cancel can make the
    // dialog ready in time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.IsReady(); }, 20000));
    EXPECT_EQ(m_cancelPresses, 1);
    EXPECT_EQ(m_beeps, (std::vector<unsigned>{0}));
    EXPECT_TRUE(m_boxes.empty());
    // The row and its tick come from the file and outlive the cancelled query.
    EXPECT_EQ(ChannelRows(), (std::vector<std::string>{"STA1 BHZ 00 2"}));
}

TEST_F(SelectDlgQuery, TypingANameSetsTheServerAndEnterQueriesIt) {
    StartStandardServer();
    // Nothing listens on 127.0.0.3: the opening query retries until it is cancelled.
    WritePrivateProfileString(kConfigSection, "SERVER", "127.0.0.3", kSettingsFile);
    AppendIni("[KEO SERVERS]\nserver1=halo.example\nserver2=127.0.0.1\n");
    CSelectDlg &dlg = Dialog(false);
    CancelWhenPanelShows();
    Open();
    EXPECT_EQ(m_cancelPresses, 1);
    // Makes sure that no later query of this test gets cancelled.
    m_canceller.stop();
    // A widget has the keyboard focus only in the active window, and the default button checked
    // below follows the focus.
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_TRUE(dlg.DlgButton(IDC_VIEW_DATA)->isDefault());

    Combo()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Combo()->hasFocus(); }));
    // While the box has the focus Query server is the default button, so Enter there starts a
    // query and not View data.
    EXPECT_TRUE(dlg.DlgButton(IDC_QUERY_SERVER)->isDefault());
    EXPECT_FALSE(dlg.DlgButton(IDC_VIEW_DATA)->isDefault());
    Combo()->lineEdit()->selectAll();
    QTest::keyClicks(Combo()->lineEdit(), "127.0.0.1");
    EXPECT_EQ(g_serverName, "127.0.0.1");
    EXPECT_TRUE(StationRows().empty()) << "typing queries nothing";

    // The name is one of the list's, but typing it is no choice from the list: one query.
    const uint64_t connections = m_server->accepted();
    QTest::keyClick(Combo()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(StationRows(), (std::vector<std::string>{"STA1 1", "STA2 1"}));
    EXPECT_EQ(m_server->accepted(), connections + 1);
    // Both names were already in the list, so the successful query adds none.
    EXPECT_EQ(Combo()->count(), 2);
    EXPECT_TRUE(dlg.isVisible());

    // Moving the focus away ends the editing of the box, which must neither count as a choice nor
    // query again; it only hands the default back to View data.
    Stations()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Stations()->hasFocus(); }));
    EXPECT_TRUE(dlg.DlgButton(IDC_VIEW_DATA)->isDefault());
    EXPECT_EQ(m_server->accepted(), connections + 1) << "leaving the box queries nothing";
}

} // namespace
