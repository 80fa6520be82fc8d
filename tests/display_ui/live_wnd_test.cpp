// The trace window following live streams of an in-process halod: chosen as an interval without
// end, the view keeps ending at the newest sample, every sample the server sent is held and drawn
// exactly once across dropped connections, the status says what happened, the oldest samples go,
// and any view change by the user stops following.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "display/live_samples.h"
#include "loading_fixture.h"
#include "server/release_clock.h"
#include "server/synthetic.h"
#include "vex/request.h"

namespace {

constexpr double kRate = 20.0;

HalodConfig LiveStreams(double begin) {
    HalodConfig config;
    config.synthetic = {HalodSyntheticSpec{"LIV", "HHZ", "00", kRate, begin, 0, true},
                        HalodSyntheticSpec{"LIV", "HHN", "00", kRate, begin, 0, true}};
    config.packetSamples = 4; // a packet every 200 ms
    config.heartbeatSec = 0.05;
    return config;
}

class Live : public Loading {
protected:
    void ChooseLive(double span) {
        cat.Add("LIV", "HHZ", "00", kRate, true);
        cat.Add("LIV", "HHN", "00", kRate, true);
        wnd->SetAmplitudeMode(AmplitudeMode::Fixed);
        Choose(halodWallClock() - span, VEX_TIME_FOREVER);
    }
};

} // namespace

TEST_F(Live, FollowsTheNewestSamplesAndDrawsEachOnceAcrossDrops) {
    const double begin = std::floor(halodWallClock() - 120.0);
    HalodConfig config = LiveStreams(begin);
    config.dropAfter = 40; // every connection closes without a word after 40 packets
    config.dropEvery = true;
    LoadServer server(config);
    UseServer(server.Port());
    QSignalSpy status(wnd.get(), &CTraceWnd::liveStatusChanged);
    ChooseLive(60.0);
    ASSERT_TRUE(wnd->IsFollowing());
    EXPECT_FALSE(wnd->IsLoading()) << "following is not a load to wait for";
    EXPECT_NEAR(wnd->View().end - wnd->View().begin, 60.0, 0.01);
    QTest::qWait(2500);
    ASSERT_TRUE(wnd->IsFollowing());
    EXPECT_GE(wnd->Model().GetLiveProgress().outageBegin, begin) << "connections were dropped";
    const double newest = NewestSample(wnd->Traces());
    EXPECT_GT(newest, halodWallClock() - 1.0) << "the newest samples keep arriving";
    EXPECT_GE(wnd->View().end, newest) << "the view ends at the newest sample";
    EXPECT_LT(wnd->View().end, newest + 0.2);
    EXPECT_GE(status.count(), 1);
    EXPECT_TRUE(wnd->LiveStatus().startsWith("Live: 2 channels"))
        << wnd->LiveStatus().toStdString();
    for (const auto &trace : wnd->Traces())
        ExpectEachSampleOnce(*trace, begin, kRate);

    // What is on screen is what a full redraw of the same samples draws.
    const QImage shown = Screen();
    wnd->Redraw();
    const QImage redrawn = Screen();
    int differ = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != redrawn.pixel(x, y) && differ++ == 0)
                firstX = x, firstY = y;
    EXPECT_EQ(differ, 0) << "first at " << firstX << "," << firstY;

    // A click in the plot moves the view: following stops, the window loads that view.
    Press(Qt::LeftButton, 300, MidRow(0));
    Release(Qt::LeftButton, 300, MidRow(0));
    EXPECT_FALSE(wnd->IsFollowing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return wnd->LiveStatus().isEmpty(); }, 200))
        << "the status goes at once, not with the next tick";
    EXPECT_TRUE(wnd->IsLoading());
    wnd->CancelLoad();
    EXPECT_TRUE(WaitLoaded(2000));
}

TEST_F(Live, OldSamplesGoAndTheMenuCommandFollowsWithTheViewsWidth) {
    const double begin = std::floor(halodWallClock() - 120.0);
    LoadServer server(LiveStreams(begin));
    UseServer(server.Port());
    ChooseLive(4.0);
    QTest::qWait(2000);
    const double cutoff = wnd->View().begin - 4.0 / 64 - 0.2;
    for (const auto &trace : wnd->Traces())
        for (const auto &s : trace->m_segments)
            EXPECT_GE(s->m_end, cutoff) << "segments before the retained span are let go";
    wnd->StopFollowing();
    EXPECT_FALSE(wnd->IsFollowing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return wnd->Model().GetLiveProgress().packets == 0; }, 500));
    QTest::qWait(100);
    EXPECT_GT(SegmentCount(*wnd), 0u) << "stopping keeps the samples";

    // Commands "Follow live data": the width of the view that is shown, ending now.
    SetView(begin + 10.0, begin + 40.0);
    wnd->StartFollowing();
    ASSERT_TRUE(wnd->IsFollowing());
    EXPECT_NEAR(wnd->View().end - wnd->View().begin, 30.0, 0.01);
    EXPECT_GT(wnd->View().end, halodWallClock() - 1.0);
    wnd->StopFollowing();
}

TEST_F(Live, RefusedServerIsRetriedWithTheStatusSayingSoAndStopWorks) {
    UseServer(ClosedPort());
    ChooseLive(60.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wnd->LiveStatus().contains("refused"); }, 3000))
        << wnd->LiveStatus().toStdString();
    EXPECT_TRUE(wnd->IsFollowing()) << "a live view keeps trying";
    wnd->StopFollowing();
    EXPECT_FALSE(wnd->IsFollowing());
    EXPECT_TRUE(wnd->LiveStatus().isEmpty());
    EXPECT_TRUE(boxes.empty()) << "no message box for a live fetch stopped by the user";
}
