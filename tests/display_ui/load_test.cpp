// The trace window against an in-process halod: choosing channels, the view window moved and
// zoomed by the mouse with the loads that follow, the progress panel and its Cancel button, and
// servers that are not there, refuse, or go away in the middle of a load, with the message box
// that says why no data came.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QPushButton>
#include <QSignalSpy>

#include "loading_fixture.h"

namespace {

using namespace std::chrono_literals;

constexpr double kT0 = 1700000000.0; // the synthetic streams start here
constexpr double kSpan = 600.0;
constexpr int kP = kWndWidth - 101;
constexpr int kDemoFilter = 6; // "0.1-1.0 BP"

HalodConfig Streams() {
    HalodConfig config;
    config.synthetic = {Synthetic("SYN", "BHZ", "00", 20.0, kT0, kT0 + kSpan),
                        Synthetic("SYN", "BHN", "00", 20.0, kT0, kT0 + kSpan)};
    return config;
}

TEST_F(Loading, SelectChannelsLoadsThenDraws) {
    LoadServer server(Streams());
    UseServer(server.Port());
    QSignalSpy viewChanged(wnd.get(), &CTraceWnd::viewChanged);
    cat.Add("SYN", "BHZ", "00", 20.0, true);
    cat.Add("SYN", "BHN", "00", 20.0, false);
    Choose(kT0 + 100.0, kT0 + 400.0);
    EXPECT_EQ(wnd->View(), (TimeWindow{kT0 + 100.0, kT0 + 400.0}));
    EXPECT_TRUE(wnd->IsLoading());
    ASSERT_EQ(wnd->Traces().size(), 1u);
    EXPECT_EQ(wnd->Geometry().height, kWndHeight); // the new band is laid out at once
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(wnd->Model().GetLastLoadEnd(), LoadEnd::Complete);
    EXPECT_EQ(AllSamples(*wnd->Traces()[0]),
              server.Expected("SYN", "BHZ", "00", kT0 + 100.0, kT0 + 400.0));
    EXPECT_NEAR(wnd->Extent().begin, kT0 + 99.0, 0.06);
    EXPECT_NEAR(wnd->Extent().end, kT0 + 401.0, 0.06);
    EXPECT_GE(viewChanged.count(), 1);
    // Auto scaling ran on the samples, and they are drawn.
    EXPECT_NE(wnd->Traces()[0]->m_ampMax, 3000);
    const QImage screen = Screen();
    int yellow = 0;
    for (int x = 100; x < kWndWidth; ++x)
        yellow += screen.pixel(x, MidRow(0)) == 0xFFFFFF00u;
    EXPECT_GT(yellow, 0);

    // The dialog opens with the view window; Cancel there changes nothing.
    wnd->SetSelectChannelsDialog([this](QWidget *, double b, double e, const SelectionAccepted &) {
        presets.push_back({b, e});
        return int(IDCANCEL);
    });
    wnd->SelectChannels();
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0], (TimeWindow{-1.0, -1.0}));
    EXPECT_EQ(presets[1], (TimeWindow{kT0 + 100.0, kT0 + 400.0}));
    EXPECT_FALSE(wnd->IsLoading());
    EXPECT_EQ(wnd->Traces().size(), 1u);
}

TEST_F(Loading, PlainClicksMoveTheViewAndReload) {
    LoadServer server(Streams());
    UseServer(server.Port());
    ChooseBoth(kT0 + 100.0, kT0 + 200.0);
    const TimeWindow old = wnd->View();
    const double span = old.end - old.begin;

    // Left: the clicked time becomes the left edge.
    Press(Qt::LeftButton, 400, 100);
    Release(Qt::LeftButton, 400, 100);
    const double d = span * 300 / kP;
    EXPECT_DOUBLE_EQ(wnd->View().begin, old.begin + d);
    EXPECT_DOUBLE_EQ(wnd->View().end, old.end + d);
    EXPECT_TRUE(wnd->IsLoading());
    EXPECT_GE(wnd->Extent().end, old.end + d); // widened at once
    ASSERT_TRUE(WaitLoaded());
    // Only the part uncovered was fetched, appended to the samples held.
    EXPECT_EQ(wnd->Model().Held(), (TimeWindow{old.begin, old.end + d}));
    EXPECT_EQ(SamplesInTimeOrder(*wnd->Traces()[1]),
              server.Expected("SYN", "BHN", "00", old.begin, old.end + d));

    // At the plot's left edge nothing moves.
    Press(Qt::LeftButton, 100, 100);
    EXPECT_DOUBLE_EQ(wnd->View().begin, old.begin + d);
    ASSERT_TRUE(WaitLoaded());

    // Right: the time at the left edge moves to the clicked place, inside the samples held.
    Press(Qt::RightButton, 400, 100);
    EXPECT_NEAR(wnd->View().begin, old.begin, 1e-6);
    EXPECT_NEAR(wnd->View().end, old.end, 1e-6);
    EXPECT_FALSE(wnd->IsLoading());

    // At the plot's right end: almost one whole span later, loaded; and back with the right.
    const TimeWindow before = wnd->View();
    const double almostSpan = span * (kWndWidth - 102) / kP;
    Press(Qt::LeftButton, kWndWidth - 2, 100);
    EXPECT_DOUBLE_EQ(wnd->View().begin, before.begin + almostSpan);
    EXPECT_DOUBLE_EQ(wnd->View().end, before.end + almostSpan);
    ASSERT_TRUE(WaitLoaded());
    const TimeWindow held = wnd->Model().Held();
    EXPECT_LE(held.begin, wnd->View().begin);
    EXPECT_EQ(held.end, wnd->View().end);
    EXPECT_EQ(SamplesInTimeOrder(*wnd->Traces()[0]),
              server.Expected("SYN", "BHZ", "00", held.begin, held.end));
    Press(Qt::RightButton, kWndWidth - 2, 100);
    EXPECT_NEAR(wnd->View().begin, before.begin, 1e-6);
    EXPECT_NEAR(wnd->View().end, before.end, 1e-6);
    ASSERT_TRUE(WaitLoaded());
}

TEST_F(Loading, ShiftSelectionsZoomTheViewInAndOut) {
    LoadServer server(Streams());
    UseServer(server.Port());
    ChooseBoth(kT0 + 100.0, kT0 + 300.0);
    const TimeWindow extent = wnd->Extent();
    TimeWindow old = wnd->View();
    const PlotSpan plot{100, kWndWidth - 1};

    Press(Qt::LeftButton, 350, 120, Qt::ShiftModifier);
    Move(300, 120, {}, Qt::ShiftModifier);
    Move(200, 130, {}, Qt::ShiftModifier);
    Press(Qt::LeftButton, 200, 130);
    EXPECT_DOUBLE_EQ(wnd->View().begin, TimeAtX(old, plot, 200));
    EXPECT_DOUBLE_EQ(wnd->View().end, TimeAtX(old, plot, 350));
    EXPECT_EQ(wnd->Extent(), extent); // a zoom in leaves the extent
    EXPECT_FALSE(wnd->IsLoading());   // and is drawn from the samples held
    EXPECT_EQ(SamplesInTimeOrder(*wnd->Traces()[0]),
              server.Expected("SYN", "BHZ", "00", kT0 + 100.0, kT0 + 300.0));

    old = wnd->View();
    Press(Qt::RightButton, 250, 120, Qt::ShiftModifier);
    Move(400, 120, {}, Qt::ShiftModifier);
    Press(Qt::RightButton, 400, 120);
    TimeWindow wider;
    ASSERT_TRUE(ZoomedOutView(old, plot, 250, 400, &wider));
    EXPECT_EQ(wnd->View(), wider);
    // The old view now fills the selected strip.
    EXPECT_NEAR(TimeAtX(wnd->View(), plot, 250), old.begin, 1e-6);
    EXPECT_NEAR(TimeAtX(wnd->View(), plot, 400), old.end, 1e-6);
    EXPECT_LE(wnd->Extent().begin, wider.begin);
    EXPECT_GE(wnd->Extent().end, wider.end);
    ASSERT_TRUE(WaitLoaded());
    // What the zoom out added on both sides was fetched and appended.
    const TimeWindow held = wnd->Model().Held();
    EXPECT_LE(held.begin, wider.begin);
    EXPECT_GE(held.end, wider.end);
    EXPECT_EQ(SamplesInTimeOrder(*wnd->Traces()[1]),
              server.Expected("SYN", "BHN", "00", held.begin, held.end));
}

// A window that loads the view whole from the server, in one load a second wider at each end:
// what the window under test must show when it draws the same view from samples held. (The
// first column also draws the samples up to half a pixel before the view's begin, which a load
// of exactly the view does not bring.)
class ReferenceWindow {
public:
    ReferenceWindow(const LoadSettings &settings, const TestCatalogue &cat, TimeWindow view) {
        wnd.resize(kWndWidth, kWndHeight);
        wnd.show();
        wnd.Model().SetLoadSettings(settings);
        wnd.SetSelectChannelsDialog(
            [&](QWidget *, double, double, const SelectionAccepted &accept) {
                accept(cat.Channels(), view.begin - 1.0, view.end + 1.0);
                return int(IDOK);
            });
        wnd.SelectChannels();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !wnd.IsLoading(); }, 30000));
        wnd.MoveViewWindow(view.begin, view.end, false, kAfterRedraw);
        EXPECT_FALSE(wnd.IsLoading());
    }
    QImage Screen() {
        wnd.UpdateWindow();
        return wnd.Surface().copy();
    }
    CTraceWnd wnd;
};

TEST_F(Loading, AViewPiecedFromPartialFetchesLooksLikeItsWholeLoad) {
    LoadServer server(Streams());
    UseServer(server.Port());
    ChooseBoth(kT0 + 100.0, kT0 + 200.0);
    const uint64_t first = server.Server().accepted();
    const TimeWindow moves[] = {{kT0 + 150.0, kT0 + 250.0}, // after
                                {kT0 + 80.25, kT0 + 180.0}, // before
                                {kT0 + 90.3, kT0 + 190.7}}; // inside
    for (const TimeWindow &move : moves) {
        wnd->MoveViewWindow(move.begin, move.end, true, kAfterRedraw | kAfterViewChanged);
        ASSERT_TRUE(WaitLoaded());
    }
    EXPECT_EQ(server.Server().accepted(), first + 2);
    ReferenceWindow whole(wnd->Model().GetLoadSettings(), cat, wnd->View());
    EXPECT_EQ(Screen(), whole.Screen());
}

// The middle-button pan loads nothing and redraws on release: inside the samples held, the part
// it uncovers is drawn from them.
TEST_F(Loading, APanInsideTheSamplesHeldDrawsTheUncoveredPart) {
    LoadServer server(Streams());
    UseServer(server.Port());
    ChooseBoth(kT0 + 100.0, kT0 + 200.0);
    wnd->MoveViewWindow(kT0 + 20.0, kT0 + 120.0, true, kAfterRedraw | kAfterViewChanged);
    ASSERT_TRUE(WaitLoaded());
    const uint64_t before = server.Server().accepted();

    Press(Qt::MiddleButton, 500, 100);
    Move(200, 100, Qt::MiddleButton);
    Release(Qt::MiddleButton, 200, 100);
    EXPECT_FALSE(wnd->IsLoading());
    EXPECT_EQ(server.Server().accepted(), before);
    ASSERT_GT(wnd->View().begin, kT0 + 20.0);
    ASSERT_LT(wnd->View().end, kT0 + 200.0);
    ReferenceWindow whole(wnd->Model().GetLoadSettings(), cat, wnd->View());
    EXPECT_EQ(Screen(), whole.Screen());
}

TEST_F(Loading, ProgressPanelShowsTheLoadAndCancelKeepsWhatArrived) {
    HalodConfig config = Streams();
    config.packetSamples = 20;
    config.packetDelayMs = 40; // 1200 packets: a load of nearly a minute
    LoadServer server(config);
    UseServer(server.Port());
    cat.Add("SYN", "BHZ", "00", 20.0, true);
    cat.Add("SYN", "BHN", "00", 20.0, true);
    Choose(kT0, kT0 + kSpan);
    const CLoadProgressPanel &panel = wnd->ProgressPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isVisible(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Model().GetLoadProgress().packets >= 3; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.Text().startsWith("Loading data: 0 "); }));
    EXPECT_TRUE(panel.Text().contains(" packets, ")) << panel.Text().toStdString();
    EXPECT_TRUE(panel.Text().contains(" samples, ")) << panel.Text().toStdString();

    // The window stays usable: marks, repaints and a crosshair while the samples come in.
    wnd->SelectAllTraces();
    const QImage during = Screen();
    EXPECT_EQ(during.pixel(50, Row(Shown(0).m_bandRect.upper - 4)), 0xFF808080u);
    SetScrollLock(wnd.get(), true);
    Move(400, MidRow(0));
    EXPECT_EQ(wnd->CrosshairPos().x, 400);

    QTest::mouseClick(panel.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitLoaded(10000));
    EXPECT_EQ(wnd->Model().GetLastLoadEnd(), LoadEnd::Cancelled);
    EXPECT_FALSE(panel.isVisible());
    const LoadProgress progress = wnd->Model().GetLoadProgress();
    EXPECT_GE(progress.packets, 3u);
    EXPECT_EQ(SegmentCount(*wnd), progress.packets);
    EXPECT_LT(progress.packets, 1200u);
    // The selection's follow-up ran on what arrived.
    EXPECT_GT(wnd->Extent().begin, 0.0);
}

struct DeadServer {
    const char *name;
    bool refuse;      // a halod that closes every connection; otherwise no server at all
    const char *host; // the server's name
    // The message box's text begins with this and ends with end; the panel showed attempt
    // during the load unless it is empty. "{}" stands for host:port in each.
    const char *begin;
    const char *end;
    const char *attempt;
};

class DeadServers : public Loading, public testing::WithParamInterface<DeadServer> {};

TEST_P(DeadServers, EndTheLoadWithEmptyTraces) {
    std::unique_ptr<LoadServer> server;
    if (GetParam().refuse) {
        HalodConfig config = Streams();
        config.refuseFirst = 1000000;
        server = std::make_unique<LoadServer>(config);
    }
    UseServer(server ? server->Port() : ClosedPort(), 1500ms);
    wnd->Model().SetServer(GetParam().host, wnd->Model().GetLoadSettings().port);
    const QString where =
        QStringLiteral("%1:%2").arg(GetParam().host).arg(wnd->Model().GetLoadSettings().port);
    auto expand = [&](const char *text) { return QString::fromUtf8(text).replace("{}", where); };
    cat.Add("SYN", "BHZ", "00", 20.0, true);
    Choose(kT0, kT0 + 60.0);
    bool attemptShown = false;
    ASSERT_TRUE(WaitLoadedWatchingPanel(expand(GetParam().attempt), &attemptShown));
    if (*GetParam().attempt != '\0') {
        EXPECT_TRUE(attemptShown) << "last panel text: "
                                  << wnd->ProgressPanel().Text().toStdString();
    }

    // One box, after the follow-up ran on the empty traces, saying which server and why.
    ASSERT_EQ(boxes.size(), 1u);
    const MessageBoxRequest &box = boxes[0].request;
    EXPECT_EQ(box.caption, QStringLiteral("Quaver"));
    EXPECT_EQ(box.icon, unsigned(MB_ICONERROR));
    EXPECT_TRUE(box.text.startsWith(expand(GetParam().begin))) << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith(expand(GetParam().end))) << box.text.toStdString();
    EXPECT_FALSE(boxes[0].loading);
    EXPECT_EQ(boxes[0].extent, (TimeWindow{-2.0, 0.0}));

    const LoadEnd end = wnd->Model().GetLastLoadEnd();
    EXPECT_TRUE(end == LoadEnd::NoConnection || end == LoadEnd::Stalled) << int(end);
    EXPECT_EQ(SegmentCount(*wnd), 0u);
    EXPECT_EQ(wnd->Extent(), (TimeWindow{-2.0, 0.0}));
    EXPECT_EQ(wnd->DisplayList().GetCount(), 1); // its band is there, empty
    EXPECT_FALSE(wnd->ProgressPanel().isVisible());
    // With no data the view window operations do nothing.
    wnd->ShiftLeft();
    EXPECT_FALSE(wnd->IsLoading());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeadServers,
    testing::Values(DeadServer{"Unreachable", false, "127.0.0.1",
                               "No data from {}: connection refused by {} (", " attempts).",
                               "\nconnection refused by {}, retrying in 50 ms, attempt "},
                    DeadServer{"Refusing", true, "127.0.0.1",
                               "No data from {}: {} accepted the connection but did not "
                               "complete the handshake (",
                               " attempts).", "\n{} accepted the connection but did not complete"},
                    DeadServer{"UnknownName", false, "no-such-host.invalid",
                               "No data from {}: server name no-such-host.invalid does "
                               "not resolve.",
                               "not resolve.", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Only a load that ended for want of a server says so: not one the user cancelled, not one a
// newer load replaced, not one that completed, even without data.
TEST_F(Loading, CancelledReplacedAndCompletedLoadsBringNoBox) {
    LoadServer server(Streams());
    UseServer(ClosedPort(), 1500ms);
    const QString refused = QStringLiteral("\nconnection refused by 127.0.0.1:%1")
                                .arg(wnd->Model().GetLoadSettings().port);
    const CLoadProgressPanel &panel = wnd->ProgressPanel();
    cat.Add("SYN", "BHZ", "00", 20.0, true);
    Choose(kT0 - 600.0, kT0 - 60.0); // before the streams begin
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panel.isVisible() && panel.Text().contains(refused); }));
    QTest::mouseClick(panel.CancelButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitLoaded(10000));
    EXPECT_EQ(wnd->Model().GetLastLoadEnd(), LoadEnd::Cancelled);

    // Refused again, then replaced by a load from the server that is there.
    Choose(kT0 - 600.0, kT0 - 60.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.Text().contains(refused); }));
    wnd->Model().SetServer("127.0.0.1", server.Port());
    wnd->LoadData();
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(wnd->Model().GetLastLoadEnd(), LoadEnd::Complete);
    EXPECT_EQ(SegmentCount(*wnd), 0u);
    QTest::qWait(50); // the replaced load's end is posted too
    EXPECT_TRUE(boxes.empty()) << boxes[0].request.text.toStdString();
}

TEST_F(Loading, ServerLostInTheMiddleEndsWithWhatArrived) {
    HalodConfig config = Streams();
    config.packetSamples = 20;
    config.packetDelayMs = 20;
    auto server = std::make_unique<LoadServer>(config);
    UseServer(server->Port(), 1500ms);
    cat.Add("SYN", "BHZ", "00", 20.0, true);
    Choose(kT0, kT0 + kSpan);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Model().GetLoadProgress().packets >= 3; }));
    server.reset();
    ASSERT_TRUE(WaitLoaded(30000));
    EXPECT_NE(wnd->Model().GetLastLoadEnd(), LoadEnd::Complete);
    EXPECT_GE(SegmentCount(*wnd), 3u);
    EXPECT_EQ(SegmentCount(*wnd), wnd->Model().GetLoadProgress().packets);
}

// The picture for the documentation: COLA's record of the 2010 Chile earthquake, served by
// halod, over 06:50 .. 08:00 UTC, filtered. Written only when QUAVER_SCREENSHOT names a file.
TEST_F(Loading, DemoScreenshot) {
    const char *path = std::getenv("QUAVER_SCREENSHOT");
    if (path == nullptr || *path == '\0')
        GTEST_SKIP() << "QUAVER_SCREENSHOT not set";
    HalodConfig config;
    config.mseedFiles = {QUAVER_DEMO_MSEED};
    LoadServer server(config);
    UseServer(server.Port());
    wnd->resize(1100, 420);
    cat.Add("COLA", "LHZ", "00", 1.0, true);
    Choose(1267253400.0, 1267257600.0); // 2010-02-27 06:50 .. 08:00 UTC
    ASSERT_TRUE(WaitLoaded());
    ASSERT_EQ(wnd->Model().GetLastLoadEnd(), LoadEnd::Complete);
    ASSERT_GT(SegmentCount(*wnd), 0u);
    wnd->SetFilter(kDemoFilter);
    Press(Qt::LeftButton, 50, MidRow(0));
    Release(Qt::LeftButton, 50, MidRow(0));
    SetScrollLock(wnd.get(), true);
    Move(640, MidRow(0) - 60);
    ASSERT_TRUE(wnd->grab().save(QString::fromLocal8Bit(path), "PNG"));
}

} // namespace
