// The whole program following live data: Quaver starts as the quaver program starts it, against
// an in-process halod whose synthetic streams grow with the wall clock. The user ticks the
// channels and Live in the real selection dialog, picks a span and views the data; the view then
// follows the newest samples while the server drops every connection after a few seconds'
// worth of packets, and F5 stops it.
//
// With QUAVER_SCREENSHOT_DIR set, the main window following live data is also written there as
// live_view.png.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "display/live_samples.h"
#include "program_fixture.h"
#include "server/release_clock.h"

namespace {

constexpr double kRate = 20.0;
constexpr Channel kLivZ{"LIV", "HHZ", "00"};
constexpr Channel kLivN{"LIV", "HHN", "00"};

HalodSyntheticSpec LiveStream(const Channel &c, double begin) {
    HalodSyntheticSpec spec = Synthetic(c.station, c.channel, c.location, kRate, begin, 0);
    spec.live = true;
    return spec;
}

uint64_t HeldSamples(const CTraceWnd &wnd) {
    uint64_t held = 0;
    for (const auto &trace : wnd.Traces())
        for (const auto &s : trace->m_segments)
            held += uint64_t(s->m_count);
    return held;
}

class EndToEndLive : public RunningProgram {
protected:
    // In the dialog: Query server, tick the channels, tick Live, type the span, View data.
    void SelectLiveInDialog(CSelectDlg &dlg, const std::vector<Channel> &channels,
                            const char *span) {
        QueryServer(dlg);
        TickChannels(dlg, channels);
        auto *live = GetDlgItemAs<QCheckBox>(&dlg, IDC_LIVE);
        auto *spans = GetDlgItemAs<QComboBox>(&dlg, IDC_LIVE_SPAN);
        ASSERT_NE(live, nullptr);
        ASSERT_NE(spans, nullptr);
        QTest::mouseClick(live, Qt::LeftButton);
        ASSERT_TRUE(live->isChecked());
        ASSERT_TRUE(spans->isEnabled());
        spans->lineEdit()->setFocus();
        spans->lineEdit()->selectAll();
        QTest::keyClicks(spans->lineEdit(), QString::fromLatin1(span));
        ClickButton(dlg, IDC_VIEW_DATA);
        EXPECT_TRUE(messages.boxes.empty()) << messages.boxes[0].text.toStdString();
        EXPECT_EQ(dlg.result(), int(IDOK));
    }

    QAction *FollowItem() const { return FindCommand(Menu(kCommandsMenuPos), ID_FOLLOW_LIVE); }

    KeptLog clientLog{"client"};
};

TEST_F(EndToEndLive, FollowsTheChosenChannelsAcrossDropsUntilF5) {
    const double begin = std::floor(halodWallClock() - 90.0);
    HalodConfig config;
    config.synthetic = {LiveStream(kLivZ, begin), LiveStream(kLivN, begin)};
    config.packetSamples = 4; // a packet of each stream every 200 ms
    config.heartbeatSec = 0.05;
    config.dropAfter = 40; // every connection closes without a word after 40 packets: 4 s live
    config.dropEvery = true;
    ASSERT_NO_FATAL_FAILURE(Serve(config));
    CMainFrame &frame = Start();
    // The client waits 5 s before it resumes a lost connection; here it resumes at once, so
    // that the catching up over a minute of backlog, 15 connections long, stays short.
    LoadSettings settings = Trace().Model().GetLoadSettings();
    settings.resumeDelayMs = 10;
    settings.log = &clientLog.log;
    Trace().Model().SetLoadSettings(settings);

    // The view as following starts, before any batch has moved it.
    TimeWindow first{-1.0, -1.0};
    const QMetaObject::Connection starts =
        QObject::connect(&Trace(), &CTraceWnd::liveStatusChanged, &Trace(), [&] {
            if (first.begin < 0.0 && Trace().IsFollowing())
                first = Trace().View();
        });
    WithSelectionDialog([&](CSelectDlg &dlg) { SelectLiveInDialog(dlg, {kLivZ, kLivN}, "1 min"); });
    QObject::disconnect(starts);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Trace().IsFollowing());
    EXPECT_FALSE(Trace().IsLoading()) << "following is no load to wait for";
    EXPECT_NEAR(first.end - first.begin, 60.0, 0.5);
    EXPECT_NEAR(first.end, halodWallClock(), 1.0);

    // Let it run until connections have been lost and resumed many times while catching up,
    // and once more in the steady state (after 40 packets, 4 s of data), and the status pane
    // names the outage.
    const double caughtUp = halodWallClock() + 2.0;
    std::set<double> outages;
    const QLabel &pane = frame.LivePane();
    const bool named = QTest::qWaitFor(
        [&] {
            const LoadProgress progress = Trace().Model().GetLiveProgress();
            outages.insert(progress.outageBegin);
            return progress.outageBegin > caughtUp && progress.outageEnd > 0.0 &&
                   pane.text().contains("connection lost");
        },
        15000);
    EXPECT_TRUE(named) << outages.size() << " " << pane.text().toStdString();
    EXPECT_GE(outages.size(), 3u);
    ASSERT_TRUE(Trace().IsFollowing());
    EXPECT_TRUE(pane.isVisible());
    EXPECT_EQ(pane.text(), Trace().LiveStatus());
    EXPECT_TRUE(pane.text().startsWith("Live: ")) << pane.text().toStdString();
    ASSERT_NE(FollowItem(), nullptr);
    EXPECT_TRUE(FollowItem()->isChecked());

    // Every sample from the view's begin on, each exactly once, up to the newest; none from
    // before the view following started with.
    ASSERT_EQ(Trace().DisplayList().GetCount(), 2);
    const double newest = NewestSample(Trace().Traces());
    EXPECT_GT(newest, halodWallClock() - 1.0) << "the newest samples keep arriving";
    EXPECT_GE(Trace().View().end, newest);
    for (const Channel &c : {kLivZ, kLivN}) {
        const CTrace *trace = Find(c);
        ASSERT_NE(trace, nullptr) << Name(c);
        ASSERT_NO_FATAL_FAILURE(ExpectEachSampleOnce(*trace, begin, kRate));
        double oldest = HUGE_VAL;
        for (const auto &s : trace->m_segments)
            oldest = std::min(oldest, s->m_begin);
        EXPECT_GE(oldest, first.begin - 0.01 / kRate) << Name(c);
        EXPECT_LE(oldest, Trace().View().begin + 0.01 / kRate) << Name(c) << ": the view's begin";
    }
    const uint64_t held = HeldSamples(Trace());

    // F5 stops following: the check mark and the pane go, the samples stay and no more come.
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_F5);
    EXPECT_FALSE(Trace().IsFollowing());
    EXPECT_FALSE(FollowItem()->isChecked());
    EXPECT_TRUE(pane.isHidden());
    EXPECT_TRUE(Trace().LiveStatus().isEmpty());
    QTest::qWait(300);
    const uint64_t kept = HeldSamples(Trace());
    const TimeWindow view = Trace().View();
    EXPECT_GE(kept, held);
    QTest::qWait(600);
    EXPECT_EQ(HeldSamples(Trace()), kept);
    EXPECT_TRUE(Trace().View() == view) << "the view stays where it was";
    for (const Channel &c : {kLivZ, kLivN})
        ExpectEachSampleOnce(*Find(c), begin, kRate);
    EXPECT_TRUE(messages.boxes.empty());
}

// The main window at a desktop size following the three channels of station LIVE and a fourth
// one, LATE, whose stream ended two minutes before following starts: its label says how far
// behind it is and turns orange once nothing has come for a minute. Written only when
// QUAVER_SCREENSHOT_DIR names a directory; it takes a little over a minute.
TEST_F(EndToEndLive, MainWindowScreenshot) {
    const char *shots = std::getenv("QUAVER_SCREENSHOT_DIR");
    if (shots == nullptr)
        GTEST_SKIP() << "QUAVER_SCREENSHOT_DIR not set";
    const double now = std::floor(halodWallClock());
    constexpr Channel kLive[] = {
        {"LIVE", "BHZ", "00"}, {"LIVE", "BHN", "00"}, {"LIVE", "BHE", "00"}};
    constexpr Channel kLate{"LATE", "BHZ", "00"};
    HalodConfig config;
    for (const Channel &c : kLive)
        config.synthetic.push_back(LiveStream(c, now - 3600.0));
    config.synthetic.push_back(
        Synthetic(kLate.station, kLate.channel, kLate.location, kRate, now - 3600.0, now - 120.0));
    ASSERT_NO_FATAL_FAILURE(Serve(config));
    CMainFrame &frame = Start();
    frame.showNormal();
    frame.setGeometry(QRect(0, 0, 1400, 850));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.size() == QSize(1400, 850); }, 10000));
    ASSERT_NO_FATAL_FAILURE(WithSelectionDialog([&](CSelectDlg &dlg) {
        SelectLiveInDialog(dlg, {kLive[0], kLive[1], kLive[2], kLate}, "10 min");
    }));
    ASSERT_TRUE(Trace().IsFollowing());
    ASSERT_EQ(Trace().DisplayList().GetCount(), 4);

    const QLabel &pane = frame.LivePane();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.text().contains("1 late"); }, 75000))
        << pane.text().toStdString();
    const CTrace *late = Find(kLate);
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->m_late);
    EXPECT_GE(late->m_liveLag, 120.0);
    Trace().UpdateWindow();
    QCoreApplication::processEvents();

    const QImage image = frame.grab().toImage();
    ASSERT_EQ(image.size(), QSize(1400, 850));
    const QString path = QString::fromLocal8Bit(shots) + QStringLiteral("/live_view.png");
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

} // namespace
