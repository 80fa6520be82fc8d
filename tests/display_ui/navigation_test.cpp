// The trace window's wheel, navigation keys and view history, driven with real Qt events on
// traces held in memory (file mode: every view change draws at once, with no server).
#include <gtest/gtest.h>

#include <cmath>

#include <QWheelEvent>

#include "display/trace_zoom.h"
#include "platform/message_box.h"
#include "wnd_fixture.h"

namespace {

// Time of the first sample of both traces. The expected views below are worked out from it, from
// kView's width of 100 and from the extent noted in SetUp.
constexpr double kT0 = 1000.0;
const TimeWindow kView{1100.0, 1200.0};

// Fixture with two traces in memory and kView on screen. Tests send real events to the window and
// then read the view, the amplitude windows and the history back from it.
class Navigation : public WndTest {
protected:
    void SetUp() override {
        WndTest::SetUp();
        // Answers a message box with OK at once, so that none can hold up a test waiting for a
        // click.
        PlatformSetMessageBoxHook([](const MessageBoxRequest &) { return int(IDOK); });
        std::vector<std::unique_ptr<CTrace>> traces;
        // Two traces with the same samples, so that a test can change one and check that the other
        // kept its amplitude window.
        for (const char *station : {"AAA", "BBB"}) {
            traces.push_back(testdraw::MakeTrace(10.0, station));
            testdraw::AddSamples(*traces.back(), kT0, Sine(3000, 500));
        }
        wnd->Model().ApplyFiles(std::move(traces)); // extent 999 .. 1301
        ShowView(kView);
    }
    void TearDown() override {
        PlatformSetMessageBoxHook({});
        WndTest::TearDown();
    }
    /// Sets the view as the program's own code would, outside the history.
    void ShowView(TimeWindow view) {
        // Setting the view on the model records nothing, so a test's starting view does not add to
        // BackCount().
        wnd->Model().SetView(view);
        wnd->Redraw();
    }
    /// Sends one wheel event at (x, y) and lets the window apply it.
    bool Wheel(int x, int y, QPoint angle, Qt::KeyboardModifiers keys = {}) {
        const bool accepted = SendWheel(x, y, angle, keys);
        Settle();
        return accepted;
    }
    // Sends the event without running the event loop, so several calls in a row form one burst.
    // The view stays as it was until Settle(). The result tells whether the window accepted the
    // event.
    bool SendWheel(int x, int y, QPoint angle, Qt::KeyboardModifiers keys = {}) {
        const QPointF at(x, y);
        QWheelEvent event(at, wnd->mapToGlobal(at), QPoint(), angle, Qt::NoButton, keys,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(wnd.get(), &event);
        return event.isAccepted();
    }
    // Runs the event loop three times, so that work queued during one pass still gets its turn in
    // a later one.
    static void Settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Time at client x under the view of the moment. Its result for a fixed x changes with a zoom
    // or pan, so a test must take the reference value beforehand.
    double TimeAt(int x) const {
        return TimeAtX(wnd->View(), {wnd->Geometry().plotLeft, wnd->Geometry().plotRight}, x);
    }
    int PlotX(int dx) const { return wnd->Geometry().plotLeft + dx; }
    /// Every trace's amplitude window, by trace index.
    std::vector<std::pair<int32_t, int32_t>> Windows() const {
        std::vector<std::pair<int32_t, int32_t>> windows;
        for (const auto &trace : wnd->Traces())
            windows.push_back({trace->m_ampMin, trace->m_ampMax});
        return windows;
    }
    double Width() const { return wnd->View().end - wnd->View().begin; }
};

// The factor is 1.25 to the power of the summed delta over 120, the delta of one notch. Eight
// deltas of 15 add up to one notch and give a width of 80, as a single 120 does; two notches give
// 64.
TEST_F(Navigation, WheelZoomsTimeAboutTheTimeUnderTheCursor) {
    struct Case {
        std::vector<int> deltas; // one burst
        double width;
    };
    const Case cases[] = {
        {{120}, 100.0 / 1.25},
        {{-120}, 100.0 * 1.25},
        {{60}, 100.0 / std::sqrt(1.25)}, // half a notch: the square root of the factor
        {{15, 15, 15, 15, 15, 15, 15, 15}, 100.0 / 1.25},
        {{120, 120}, 100.0 / 1.25 / 1.25},
    };
    double begin = kView.begin;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deltas.size());
        // Each from a view of its own, so that each records one.
        const TimeWindow view{begin, begin + 100.0};
        begin += 1.0;
        ShowView(view);
        const int x = PlotX(150);
        // Taken before the wheel turns: the time under x has to be the same after the zoom.
        const double t = TimeAt(x);
        // The history grows from case to case, so the check below compares with this count and not
        // with a fixed number.
        const size_t recorded = wnd->History().BackCount();
        for (int delta : c.deltas)
            EXPECT_TRUE(SendWheel(x, MidRow(0), {0, delta}));
        EXPECT_EQ(wnd->View(), view) << "applied once the burst is over";
        Settle();
        EXPECT_NEAR(Width(), c.width, 1e-9);
        EXPECT_NEAR(TimeAt(x), t, 1e-9);
        EXPECT_EQ(wnd->History().BackCount(), recorded + 1) << "one view change per burst";
    }
}

TEST_F(Navigation, CtrlWheelZoomsTheAmplitudeOfTheTraceUnderTheCursorOnly) {
    const std::vector<std::pair<int32_t, int32_t>> before = Windows();
    const LiftedRect &plot = Shown(1).m_plotRect;
    // Three quarters of the way up the plot, away from the middle: a zoom about the centre would
    // shift the count at this row and fail the check below. Lifted rows grow upwards, and Row()
    // turns them into client rows.
    const int ly = plot.lower + (plot.upper - plot.lower) * 3 / 4;
    const PlotRows rows{plot.lower, plot.upper, Shown(1).m_ampMin, Shown(1).m_ampMax};
    const int32_t count = CountAtRow(rows, ly);
    ASSERT_TRUE(Wheel(PlotX(200), Row(ly), {0, 120}, Qt::ControlModifier));
    const std::vector<std::pair<int32_t, int32_t>> after = Windows();
    // Shown() goes by display position, Windows() by trace index; GetTrace() maps the one to the
    // other. With two traces, 1 - shown is the other one.
    const size_t shown = size_t(wnd->DisplayList().GetTrace(1));
    EXPECT_EQ(after[1 - shown], before[1 - shown]);
    const double span = before[shown].second - before[shown].first;
    // The window's limits are whole counts, so the new span may miss the exact quotient by
    // rounding. The way back below rounds a second time and gets twice the tolerance.
    EXPECT_NEAR(after[shown].second - after[shown].first, span / 1.25, 1.0);
    EXPECT_NEAR(CountAtRow({plot.lower, plot.upper, after[shown].first, after[shown].second}, ly),
                count, 1.0);
    EXPECT_EQ(wnd->View(), kView);
    // A notch back widens it again.
    Wheel(PlotX(200), Row(ly), {0, -120}, Qt::ControlModifier);
    EXPECT_NEAR(Windows()[shown].second - Windows()[shown].first, span, 2.0);
}

TEST_F(Navigation, ShiftAndHorizontalWheelsPanByATenthPerNotch) {
    struct Case {
        QPoint angle;
        Qt::KeyboardModifiers keys;
        // Expected shift of the view in seconds. A notch is a tenth of the 100 s width, and a
        // positive delta goes back in time: -60 is half a notch the other way, hence +5.
        double moved;
    };
    const Case cases[] = {
        {{0, 120}, Qt::ShiftModifier, -10.0}, {{0, -60}, Qt::ShiftModifier, 5.0},
        {{120, 0}, Qt::NoModifier, -10.0},    {{-240, 0}, Qt::NoModifier, 20.0},
        {{-30, 0}, Qt::ShiftModifier, 2.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.moved);
        ShowView(kView);
        Wheel(PlotX(300), MidRow(0), c.angle, c.keys);
        EXPECT_NEAR(wnd->View().begin, kView.begin + c.moved, 1e-9);
        EXPECT_NEAR(Width(), 100.0, 1e-9);
    }
}

TEST_F(Navigation, WheelOffThePlotOrDuringASelectionChangesNothing) {
    EXPECT_FALSE(Wheel(40, MidRow(0), {0, 120})) << "over the labels";
    EXPECT_FALSE(Wheel(PlotX(100), MidRow(0) - 1000, {0, 120}, Qt::ControlModifier))
        << "Ctrl off every trace";
    // Shift and a left press leave a time selection pending. The plain wheel that follows is over
    // the plot, where it would otherwise zoom, so the refusal comes from the selection.
    Press(Qt::LeftButton, PlotX(100), MidRow(0), Qt::ShiftModifier);
    ASSERT_TRUE(wnd->SelectionPending());
    EXPECT_FALSE(Wheel(PlotX(100), MidRow(0), {0, 120}));
    EXPECT_EQ(wnd->View(), kView);
    EXPECT_EQ(wnd->History().BackCount(), 0u);
}

// From 1100 .. 1200, the arrows move by a quarter of the width and the page keys by all of it.
// Plus halves and minus doubles the width about the centre, 1150. Home and End keep the width and
// go to the ends of the extent, 999 and 1301.
TEST_F(Navigation, KeysMoveAndZoomTheView) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers keys;
        TimeWindow view;
    };
    const Case cases[] = {
        {Qt::Key_Left, Qt::NoModifier, {1075, 1175}},
        {Qt::Key_Right, Qt::NoModifier, {1125, 1225}},
        {Qt::Key_PageUp, Qt::NoModifier, {1000, 1100}},
        {Qt::Key_PageDown, Qt::NoModifier, {1200, 1300}},
        {Qt::Key_Plus, Qt::NoModifier, {1125, 1175}},
        {Qt::Key_Plus, Qt::KeypadModifier, {1125, 1175}},
        {Qt::Key_Minus, Qt::NoModifier, {1050, 1250}},
        {Qt::Key_Minus, Qt::KeypadModifier, {1050, 1250}},
        {Qt::Key_Home, Qt::NoModifier, {999, 1099}},
        {Qt::Key_End, Qt::NoModifier, {1201, 1301}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        ShowView(kView);
        QTest::keyClick(wnd.get(), c.key, c.keys);
        EXPECT_EQ(wnd->View(), c.view);
    }
    // A move past the extent widens it, as the menu's shifts do.
    ShowView({1250, 1350});
    // One width on from 1250 .. 1350 is 1350 .. 1450, so the extent's end goes from 1301 to 1450
    // while its beginning stays.
    QTest::keyClick(wnd.get(), Qt::Key_PageDown);
    EXPECT_EQ(wnd->Extent(), (TimeWindow{999, 1450}));
}

TEST_F(Navigation, TheEarlierKeysKeepTheirMeaning) {
    const std::vector<std::pair<int32_t, int32_t>> windows = Windows();
    // Up and Down, with Shift or without, must alter neither the view nor an amplitude window.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
        QTest::keyClick(wnd.get(), key, Qt::ShiftModifier);
        QTest::keyClick(wnd.get(), key);
    }
    EXPECT_EQ(wnd->View(), kView);
    EXPECT_EQ(Windows(), windows);
    // Esc still abandons a pending selection, and nothing else.
    Press(Qt::RightButton, PlotX(100), MidRow(0), Qt::ShiftModifier);
    ASSERT_TRUE(wnd->SelectionPending());
    const TimeWindow view = wnd->View();
    QTest::keyClick(wnd.get(), Qt::Key_Escape);
    EXPECT_FALSE(wnd->SelectionPending());
    EXPECT_EQ(wnd->View(), view);
    // Scroll Lock still turns the crosshair on.
    SetScrollLock(wnd.get(), true);
    Move(PlotX(100), MidRow(0));
    // An x of -1 means that no crosshair is shown.
    EXPECT_NE(wnd->CrosshairPos().x, -1);
}

// Changes the mode, the time and the amplitude in turn, keeps a snapshot after each step, then
// walks the history both ways and expects the same snapshots.
TEST_F(Navigation, BackAndForwardRestoreTimeAmplitudeAndMode) {
    struct Snapshot {
        TimeWindow view;
        std::vector<std::pair<int32_t, int32_t>> windows;
        AmplitudeMode mode;
        bool operator==(const Snapshot &) const = default;
    };
    auto now = [this] { return Snapshot{wnd->View(), Windows(), wnd->Settings().ampMode}; };
    std::vector<Snapshot> seen{now()};
    wnd->SetAmplitudeMode(AmplitudeMode::Fixed);
    seen.push_back(now());
    QTest::keyClick(wnd.get(), Qt::Key_Right);
    seen.push_back(now());
    Wheel(PlotX(200), MidRow(0), {0, 120}, Qt::ControlModifier);
    seen.push_back(now());
    wnd->ShiftLeft();
    seen.push_back(now());
    // Neighbouring snapshots have to differ, or a step back that did nothing would pass unnoticed.
    for (size_t i = 1; i < seen.size(); ++i)
        ASSERT_NE(seen[i], seen[i - 1]) << i;

    // The test i-- > 0 compares before it decrements, so the body sees 3, 2, 1, 0 for five
    // snapshots and the unsigned index never wraps inside it. Odd steps use Backspace and even
    // ones Alt+Left, which covers both keys for going back.
    for (size_t i = seen.size() - 1; i-- > 0;) {
        QTest::keyClick(wnd.get(), i % 2 ? Qt::Key_Backspace : Qt::Key_Left, //
                        i % 2 ? Qt::NoModifier : Qt::AltModifier);
        EXPECT_EQ(now(), seen[i]) << "back to " << i;
    }
    QTest::keyClick(wnd.get(), Qt::Key_Backspace);
    EXPECT_EQ(now(), seen[0]) << "nothing further back";
    for (size_t i = 1; i < seen.size(); ++i) {
        QTest::keyClick(wnd.get(), Qt::Key_Right, Qt::AltModifier);
        EXPECT_EQ(now(), seen[i]) << "forward to " << i;
    }
    // A new change after going back drops the way forward.
    QTest::keyClick(wnd.get(), Qt::Key_Backspace);
    // Home is the new change here. If the way forward were kept, Alt+Right would bring back the
    // last snapshot instead of leaving the view at 999.
    QTest::keyClick(wnd.get(), Qt::Key_Home);
    QTest::keyClick(wnd.get(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(wnd->View().begin, 999.0);
}

// 150 moves of one second lead from 1000 to 1150, but the history keeps the latest 100. Of the 120
// steps back, 100 take effect and end at 1050; the other 20 find nothing to restore.
TEST_F(Navigation, TheHistoryHoldsAHundredViews) {
    ShowView({1000, 1001});
    for (int i = 0; i < 150; ++i)
        QTest::keyClick(wnd.get(), Qt::Key_PageDown);
    ASSERT_EQ(wnd->View(), (TimeWindow{1150, 1151}));
    EXPECT_EQ(wnd->History().BackCount(), 100u);
    for (int i = 0; i < 120; ++i)
        QTest::keyClick(wnd.get(), Qt::Key_Backspace);
    EXPECT_EQ(wnd->View(), (TimeWindow{1050, 1051}));
}

TEST_F(Navigation, TheHistorySurvivesALoadAndGoesWithANewSelection) {
    QTest::keyClick(wnd.get(), Qt::Key_PageDown);
    // A reload of the same selection: the view recorded before it must still be there to go back
    // to.
    wnd->LoadData(kAfterRedraw);
    wnd->BuildTraces();
    QTest::keyClick(wnd.get(), Qt::Key_Backspace);
    EXPECT_EQ(wnd->View(), kView);
    // Puts one view into the history again, so that its clearing by the new selection can be seen.
    QTest::keyClick(wnd.get(), Qt::Key_PageDown);
    ASSERT_EQ(wnd->History().BackCount(), 1u);

    // A selection of no channels: nothing to fetch, nothing to connect to.
    LoadSettings settings = wnd->Model().GetLoadSettings();
    settings.server = "127.0.0.1";
    settings.port = 1;
    wnd->Model().SetLoadSettings(settings);
    // Stands in for the dialog: it accepts an empty channel list over 60 s and returns OK, so no
    // window opens and waits for input.
    wnd->SetSelectChannelsDialog([](QWidget *, double, double, const SelectionAccepted &accept) {
        accept({}, kT0, kT0 + 60);
        return int(IDOK);
    });
    wnd->SelectChannels();
    EXPECT_EQ(wnd->History().BackCount(), 0u);
    EXPECT_EQ(wnd->History().ForwardCount(), 0u);
    // Ends whatever load the selection began before the fixture is taken down.
    wnd->CancelLoad();
}

} // namespace
