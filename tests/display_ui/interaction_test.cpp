// The trace window's mouse, keys and menu operations on traces filled directly: marking by
// label, amplitude zooms, the cursor readout, the crosshair's readouts, the amplitude commands,
// and windows and traces that would divide by zero.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QWidget>
#include <QWindow>

#include "display_ui/readout_wnd.h"
#include "select/catalog.h"
#include "util/time.h"
#include "wnd_fixture.h"

namespace {

constexpr int kP = kWndWidth - 101; // pixels across the view window

class Interaction : public WndTest {
protected:
    PlotRows RowsOf(int pos) const {
        const CTrace &t = Shown(pos);
        return {t.m_plotRect.lower, t.m_plotRect.upper, t.m_ampMin, t.m_ampMax};
    }
    std::vector<bool> Marks() const {
        std::vector<bool> marks;
        for (int p = 0; p < wnd->DisplayList().GetCount(); ++p)
            marks.push_back(wnd->DisplayList().IsMarked(p));
        return marks;
    }
};

TEST_F(Interaction, DraggingOverLabelsTogglesEachEntryOnce) {
    ShowTraces(4);
    // Down from the top label row by row: between two bands the pointer is on no label, and
    // moving within a label toggles nothing.
    Press(Qt::LeftButton, 50, MidRow(3));
    for (int y = MidRow(3) + 1; y <= MidRow(0); ++y)
        Move(60, y, Qt::LeftButton);
    EXPECT_EQ(Marks(), (std::vector<bool>{true, true, true, true}));
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(wnd->DisplayList().GetMarkOrder(p), 3 - p); // marked top down
    // Between two bands the pointer is on no label: coming back toggles again.
    Move(60, Row(Shown(0).m_bandRect.upper));
    Move(60, MidRow(0), Qt::LeftButton);
    EXPECT_EQ(Marks(), (std::vector<bool>{false, true, true, true}));
    Release(Qt::LeftButton, 60, MidRow(0));
    Move(60, MidRow(1));
    EXPECT_EQ(Marks(), (std::vector<bool>{false, true, true, true})); // the drag has ended
    // Only the press chooses the current trace.
    EXPECT_EQ(wnd->CurrentTrace(), wnd->DisplayList().GetTrace(3));
}

// The current trace is remembered by its stream. A new selection that removes it and adds
// another stream (whose trace may be made in the memory of the one removed) gives the role to
// the first trace shown, never to the newcomer; a current trace that stays keeps it wherever
// it moves in the list.
TEST_F(Interaction, ANewSelectionFindsTheCurrentTraceByItsStream) {
    CStationCatalog catalog("/nonexistent/quaver-current-trace.ini");
    auto tick = [&catalog](const char *station, bool on) {
        catalog.FindStation(station)->FindChannel("BHZ.00")->m_selected = on ? 1 : 0;
    };
    for (const char *station : {"AAA", "BBB", "CCC"})
        catalog.AddChannel(station, "BHZ", "00", 20.0);
    auto select = [&] {
        wnd->Model().SetChannels(ChannelChoicesOf(catalog));
        wnd->BuildTraces();
        wnd->Redraw();
    };
    auto current = [this] { return wnd->Traces()[size_t(wnd->CurrentTrace())]->m_station; };
    tick("AAA", true);
    tick("BBB", true);
    select();
    wnd->SetCurrentTrace(1);
    ASSERT_EQ(current(), "BBB");

    tick("BBB", false);
    tick("CCC", true);
    select();
    ASSERT_EQ(wnd->Traces().size(), 2u);
    EXPECT_EQ(current(), "AAA");

    wnd->SetCurrentTrace(1);
    ASSERT_EQ(current(), "CCC");
    tick("AAA", false);
    select();
    EXPECT_EQ(wnd->CurrentTrace(), 0);
    EXPECT_EQ(current(), "CCC");
}

TEST_F(Interaction, LabelPressWithoutTracesDoesNothing) {
    SetView(0.0, 100.0);
    wnd->Redraw();
    Press(Qt::LeftButton, 50, 100);
    Release(Qt::LeftButton, 50, 100);
    EXPECT_EQ(wnd->DisplayList().GetCount(), 0);
    EXPECT_EQ(wnd->CurrentTrace(), -1);
    EXPECT_FALSE(wnd->IsLoading()); // and a plain click in the plot loads nothing either
    Press(Qt::LeftButton, 300, 100);
    EXPECT_FALSE(wnd->IsLoading());
    EXPECT_EQ(wnd->View(), (TimeWindow{0.0, 100.0}));
}

TEST_F(Interaction, AmplitudeZoomsSetTheWindowOfTheTraceSelected) {
    ShowTraces(3);
    const int y = MidRow(1);
    // Ctrl + left press, move, left press: the rows between become the whole window.
    PlotRows rows = RowsOf(1);
    Press(Qt::LeftButton, 300, y - 20, Qt::ControlModifier);
    EXPECT_TRUE(wnd->SelectionPending());
    Move(310, y + 15, {}, Qt::ControlModifier);
    Press(Qt::LeftButton, 310, y + 15);
    EXPECT_FALSE(wnd->SelectionPending());
    AmplitudeRange expected = ZoomedInWindow(rows, H() - (y - 20), H() - (y + 15));
    EXPECT_EQ(Shown(1).m_ampMin, expected.min);
    EXPECT_EQ(Shown(1).m_ampMax, expected.max);
    EXPECT_LT(expected.max - expected.min, 2000);
    // The others keep theirs; base windows stay.
    EXPECT_EQ(Shown(0).m_ampMin, -1000);
    EXPECT_EQ(Shown(1).m_baseMax, 1000);

    // Ctrl + right press, right press: zoom out, the old window filling the selected rows.
    rows = RowsOf(1);
    Press(Qt::RightButton, 300, y - 5, Qt::ControlModifier);
    Press(Qt::RightButton, 300, y + 5);
    expected = ZoomedOutWindow(rows, H() - (y - 5), H() - (y + 5));
    EXPECT_EQ(Shown(1).m_ampMin, expected.min);
    EXPECT_EQ(Shown(1).m_ampMax, expected.max);
    EXPECT_GT(expected.max - expected.min, rows.ampMax - rows.ampMin);
}

TEST_F(Interaction, ZoomSelectionsThatSelectNothingChangeNothing) {
    ShowTraces(2);
    const TimeWindow view = wnd->View();
    // Ctrl + press outside every plot (in the axis strip) starts no selection.
    Press(Qt::LeftButton, 300, H() - 3, Qt::ControlModifier);
    EXPECT_FALSE(wnd->SelectionPending());
    // An amplitude selection ended on its own row.
    Press(Qt::LeftButton, 300, MidRow(0), Qt::ControlModifier);
    Press(Qt::LeftButton, 300, MidRow(0));
    EXPECT_EQ(Shown(0).m_ampMin, -1000);
    EXPECT_EQ(Shown(0).m_ampMax, 1000);
    // Time selections ended at their starting column.
    Press(Qt::LeftButton, 250, 100, Qt::ShiftModifier);
    Press(Qt::LeftButton, 250, 100);
    Press(Qt::RightButton, 250, 100, Qt::ShiftModifier);
    Press(Qt::RightButton, 250, 100);
    EXPECT_FALSE(wnd->SelectionPending());
    EXPECT_EQ(wnd->View(), view);
    EXPECT_FALSE(wnd->IsLoading());
    // A middle press abandons a pending selection.
    Press(Qt::LeftButton, 250, 100, Qt::ShiftModifier);
    Press(Qt::MiddleButton, 250, 100);
    Release(Qt::MiddleButton, 250, 100);
    EXPECT_FALSE(wnd->SelectionPending());
    EXPECT_EQ(wnd->View(), view);
}

// Two gain items, x2 then /2: the gain is exactly 1 again, so the windows are the base windows
// and, in the Fixed mode, a manual adjustment survives a redraw. A gain a hair off 1 would
// reshape this asymmetric window (-9 .. 3) and undo the adjustment.
TEST_F(Interaction, GainTimesTwoThenHalfGivesTheBaseWindowsBack) {
    AddTrace("ASYM", 10.0, {-10, 3, 0, 2}, 0.0);
    SetView(0.0, 100.0);
    wnd->SetAmplitudeMode(AmplitudeMode::Auto);
    auto window = [this] { return std::pair{Shown(0).m_ampMin, Shown(0).m_ampMax}; };
    EXPECT_EQ(window(), (std::pair{-10, 3}));
    wnd->SetGain(2.0, 1);
    EXPECT_EQ(window(), (std::pair{-6, 0})); // centre -3, half 7 / 2
    wnd->SetGain(0.5, 1);
    EXPECT_EQ(wnd->Settings().gain, 1.0);
    EXPECT_EQ(window(), (std::pair{-10, 3}));
    EXPECT_EQ(window(), (std::pair{Shown(0).m_baseMin, Shown(0).m_baseMax}));

    wnd->SetAmplitudeMode(AmplitudeMode::Fixed);
    wnd->SelectAllTraces();
    wnd->ExpandVertical();
    EXPECT_EQ(window(), (std::pair{-8, 2})); // mid -3, half 6 x 0.83 + 0.5
    wnd->Redraw();
    EXPECT_EQ(window(), (std::pair{-8, 2}));
}

// Counts the mouse presses, moves and releases an object receives.
struct MouseEvents : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        const QEvent::Type type = event->type();
        count += type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                 type == QEvent::MouseButtonRelease;
        return false;
    }
};

// The middle button holds the mouse for the pan: dragged out over a neighbouring window and
// released there, the moves and the release still come to the trace window. A drag that ends
// where it began leaves the view as it was, and the mouse is let go: the next move over the
// neighbour is the neighbour's. The events come through the window system, as the user's do.
TEST_F(Interaction, MiddleDragOfNoPixelsKeepsTheViewAndLetsGoOfTheMouse) {
    QWidget frame;
    frame.resize(kWndWidth + 100, kWndHeight);
    wnd->setParent(&frame);
    struct GiveBack { // the fixture owns the trace window
        CTraceWnd *wnd;
        ~GiveBack() { wnd->setParent(nullptr); }
    } giveBack{wnd.get()};
    auto *neighbour = new QWidget(&frame);
    neighbour->setGeometry(kWndWidth, 0, 100, kWndHeight);
    neighbour->setMouseTracking(true);
    MouseEvents atWnd, atNeighbour;
    wnd->installEventFilter(&atWnd);
    neighbour->installEventFilter(&atNeighbour);
    wnd->move(0, 0);
    wnd->show();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ShowTraces(2);
    QWindow *window = frame.windowHandle();
    const TimeWindow view = wnd->View();
    const QPoint start(300, 150), outside(kWndWidth + 50, 150);

    QTest::mousePress(window, Qt::MiddleButton, {}, start);
    ASSERT_TRUE(wnd->IsPanning());
    const int pressed = atWnd.count;
    QTest::mouseMove(window, outside);
    EXPECT_GT(atWnd.count, pressed);
    EXPECT_EQ(atNeighbour.count, 0);
    EXPECT_EQ(Screen().pixel(kLabelWidth + 10, 20), kPurple); // the plot follows, 450 pixels on
    QTest::mouseMove(window, start);
    QTest::mouseRelease(window, Qt::MiddleButton, {}, start);
    EXPECT_FALSE(wnd->IsPanning());
    EXPECT_EQ(wnd->View(), view);
    EXPECT_EQ(wnd->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(atNeighbour.count, 0);

    const int released = atWnd.count;
    QTest::mouseMove(window, outside);
    EXPECT_GT(atNeighbour.count, 0);
    EXPECT_EQ(atWnd.count, released);

    // Released out there, a real drag ends there too: the view moves by the distance dragged.
    QTest::mousePress(window, Qt::MiddleButton, {}, QPoint(kWndWidth - 50, 150));
    QTest::mouseMove(window, outside);
    QTest::mouseRelease(window, Qt::MiddleButton, {}, outside);
    EXPECT_FALSE(wnd->IsPanning());
    const double d = (view.end - view.begin) * 100 / kP;
    EXPECT_DOUBLE_EQ(wnd->View().begin, view.begin - d);
    EXPECT_DOUBLE_EQ(wnd->View().end, view.end - d);
}

TEST_F(Interaction, CursorReadoutGoesToTheStatusBar) {
    ShowTraces(2);
    QSignalSpy readout(wnd.get(), &CTraceWnd::readoutChanged);
    const int x = 345, y = MidRow(1) - 17;
    Move(x, y);
    ASSERT_EQ(readout.count(), 1);
    const int32_t a = CountAtRow(RowsOf(1), H() - y);
    const double t = 0.0 + 100.0 * (x - 100) / kP;
    const QString expected = QString::asprintf("A:%d T:%s", int(a), utilTimeString(t, 1));
    EXPECT_EQ(readout.takeFirst().at(0).toString(), expected);
    EXPECT_EQ(wnd->Readout(), expected);
    // Outside the plots the last text stays.
    Move(50, y);
    Move(300, H() - 2);
    EXPECT_EQ(readout.count(), 0);
    EXPECT_EQ(wnd->Readout(), expected);
}

TEST_F(Interaction, CrosshairReadoutsFollowTheCursorWithinTheirStrips) {
    ShowTraces(2);
    SetScrollLock(wnd.get(), true);
    const CReadoutWnd &time = wnd->TimeReadout();
    const CReadoutWnd &amp = wnd->AmpReadout();
    const int y = MidRow(0) + 9;
    Move(400, y);
    ASSERT_TRUE(time.isVisible());
    ASSERT_TRUE(amp.isVisible());
    EXPECT_EQ(time.Text(), QString::fromLatin1(utilTimeString(100.0 * 300 / kP, 1)));
    EXPECT_EQ(time.geometry().bottom() + 1, H() - 2);
    EXPECT_NEAR(time.geometry().center().x(), 400, 1);
    EXPECT_EQ(amp.Text(), QString::number(CountAtRow(RowsOf(0), H() - y)));
    EXPECT_EQ(amp.geometry().right() + 1, 100);
    EXPECT_NEAR(amp.geometry().center().y(), y, 1);
    // Near the edges the time readout stays within x = 102 .. W - 3.
    Move(101, y);
    EXPECT_EQ(time.geometry().left(), 102);
    Move(kWndWidth - 2, y);
    EXPECT_EQ(time.geometry().right() + 1, kWndWidth - 3);
    // Off the traces only the time readout stays.
    Move(400, H() - 3);
    EXPECT_TRUE(time.isVisible());
    EXPECT_FALSE(amp.isVisible());
    // With the left button held the time readout measures from the last selection's start.
    Press(Qt::LeftButton, 300, 100, Qt::ShiftModifier);
    Press(Qt::LeftButton, 300, 100); // ends it without a change
    Move(420, 100, Qt::LeftButton);
    EXPECT_EQ(time.Text(), QString::asprintf("%.3f", 100.0 * 120 / kP));
    Release(Qt::LeftButton, 420, 100);
    // A pending selection hides the crosshair; so does Scroll Lock off.
    Press(Qt::LeftButton, 300, 100, Qt::ShiftModifier);
    Move(310, 100, {}, Qt::ShiftModifier);
    EXPECT_EQ(wnd->CrosshairPos(), (CPoint{-1, -1}));
    EXPECT_FALSE(time.isVisible());
    QTest::keyClick(wnd.get(), Qt::Key_Escape);
    Move(320, 100);
    EXPECT_EQ(wnd->CrosshairPos().x, 320);
    SetScrollLock(wnd.get(), false);
    Move(330, 100);
    EXPECT_EQ(wnd->CrosshairPos(), (CPoint{-1, -1}));
    EXPECT_FALSE(time.isVisible());
}

TEST_F(Interaction, AmplitudeCommandsRescaleTheTraces) {
    ShowTraces(2); // Fixed: -1000 .. 1000
    wnd->SelectAllTraces();
    wnd->ExpandVertical();
    EXPECT_EQ(Shown(0).m_ampMin, -833);
    EXPECT_EQ(Shown(1).m_ampMax, 833);
    wnd->ContractVertical();
    EXPECT_EQ(Shown(0).m_ampMax, 1000); // 833 × 1.2 + 0.5
    // Shift Up and Down move the current trace only: the label pressed last.
    Press(Qt::LeftButton, 50, MidRow(1));
    Release(Qt::LeftButton, 50, MidRow(1));
    wnd->ShiftUp();
    EXPECT_EQ(Shown(1).m_ampMin, -1000 + 200);
    EXPECT_EQ(Shown(0).m_ampMin, -1000);
    wnd->ShiftDown();
    wnd->ShiftDown();
    EXPECT_EQ(Shown(1).m_ampMin, -1000 - 200);

    // Auto: each trace its range; a gain of 2 halves it; gains that read as zero are ignored.
    wnd->SetAmplitudeMode(AmplitudeMode::Auto);
    const int32_t top = Shown(0).m_ampMax;
    EXPECT_NEAR(top, 800, 2);
    wnd->SetGain(2.0, 1);
    EXPECT_NEAR(Shown(0).m_ampMax, top / 2, 1);
    wnd->SetGain(0.0, 1);
    wnd->SetGain(-3.0, 1);
    EXPECT_EQ(wnd->Settings().gain, 2.0);
    wnd->SetGain(1.0, 0);
    EXPECT_EQ(Shown(0).m_ampMax, top);
    EXPECT_TRUE(wnd->ToggleClip());
    EXPECT_FALSE(wnd->ToggleClip());
    wnd->SetFilter(6);
    EXPECT_EQ(wnd->Settings().filterIndex, 6);
}

TEST_F(Interaction, AmplitudeZoomWithClippingOffSurvivesItsRedraw) {
    ShowTraces(2);
    wnd->SetAmplitudeMode(AmplitudeMode::Auto);
    ASSERT_TRUE(wnd->ToggleClip());
    const int y = MidRow(0);
    const PlotRows rows = RowsOf(0);
    Press(Qt::LeftButton, 300, y - 10, Qt::ControlModifier);
    Press(Qt::LeftButton, 300, y + 10);
    const AmplitudeRange expected = ZoomedInWindow(rows, H() - (y - 10), H() - (y + 10));
    EXPECT_EQ(Shown(0).m_ampMin, expected.min);
    EXPECT_EQ(Shown(0).m_ampMax, expected.max);
}

TEST_F(Interaction, NothingDividesByZero) {
    // A trace without a sample rate, a constant one, and one with no sample in view.
    AddTrace("NORATE", 0.0, {1, 2, 3}, 10.0);
    AddTrace("FLAT", 10.0, std::vector<int32_t>(500, 5), 0.0);
    AddTrace("LATE", 10.0, {7, 8}, 5000.0);
    SetView(0.0, 100.0);
    wnd->SetAmplitudeMode(AmplitudeMode::Auto);
    EXPECT_EQ(Shown(0).m_ampMin, -1);
    EXPECT_EQ(Shown(0).m_ampMax, 1);
    EXPECT_EQ(Shown(1).m_ampMin, 4);
    EXPECT_EQ(Shown(1).m_ampMax, 6);
    EXPECT_EQ(Shown(2).m_ampMin, -1);
    wnd->SetGain(1e12, 1); // the half-height would be 0: the window stays a count wide
    for (int p = 0; p < 3; ++p)
        EXPECT_GT(Shown(p).m_ampMax, Shown(p).m_ampMin);
    SetScrollLock(wnd.get(), true);
    Move(400, MidRow(0));
    EXPECT_FALSE(wnd->Readout().isEmpty());

    // A window too narrow for a plot, and one with more traces than rows.
    wnd->resize(101, 60);
    for (int i = 0; i < 100; ++i)
        AddTrace("MANY", 10.0, {1}, 0.0);
    wnd->Redraw();
    for (int x : {0, 50, 100, 101}) {
        Move(x, 30);
        Press(Qt::LeftButton, x, 30, Qt::ShiftModifier);
        Press(Qt::LeftButton, x + 1, 30);
        Press(Qt::RightButton, x, 30, Qt::ShiftModifier | Qt::ControlModifier);
        Press(Qt::RightButton, x + 3, 20);
        Press(Qt::MiddleButton, x, 30);
        Move(x + 5, 30, Qt::MiddleButton);
        Release(Qt::MiddleButton, x + 5, 30);
    }
    EXPECT_EQ(wnd->View(), (TimeWindow{0.0, 100.0}));
    Screen();
}

} // namespace
