// What the trace window shows, pixel by pixel: the bitmaps with the grid lines, the marks, the
// current trace's bar, the crosshair and the selection strips drawn over them and taken away
// again, the pan's preview, and a new layout after a resize.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "display/trace_redraw.h"
#include "wnd_fixture.h"

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kGrey = 0xFF808080u;
constexpr QRgb kYellow = 0xFFFFFF00u;

TraceScene SceneOf(const CTraceWnd &wnd) {
    TraceScene scene;
    scene.traces = TraceList(wnd.Traces());
    scene.display = &wnd.DisplayList();
    scene.view = wnd.View();
    scene.settings = wnd.Settings();
    scene.axisHeight = wnd.AxisHeight();
    return scene;
}

// The client x of the labelled ticks of the window's time axis.
std::vector<int32_t> TickXs(const CTraceWnd &wnd) {
    std::vector<int32_t> ticks;
    RenderTimeAxis(SceneOf(wnd), wnd.View().begin, wnd.View().end, wnd.Geometry().rightEdge + 1,
                   &ticks);
    return ticks;
}

int CountIn(const QImage &image, int x0, int x1, int y0, int y1, QRgb colour) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// Pixels of the mark numbers' red, allowing for the smoothing of the text's edges.
int CountReddish(const QImage &image, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 200 && qGreen(p) < 100 && qBlue(p) < 100;
        }
    return n;
}

bool HasWhite(const QImage &image, int x, int y0, int y1) {
    return CountIn(image, x, x + 1, y0, y1, kWhite) > 0;
}

class Paint : public WndTest {
protected:
    int A() const { return wnd->AxisHeight(); }
    // Every label pixel right of the current trace's bar equals a freshly rendered label strip.
    void ExpectPlainLabels(const QImage &screen) {
        const QImage labels = RenderLabels(SceneOf(*wnd), H()).GetImage();
        for (int y = 0; y < H(); ++y)
            for (int x = 3; x < kLabelWidth; ++x)
                ASSERT_EQ(screen.pixel(x, y), labels.pixel(x, y)) << x << "," << y;
    }
};

TEST_F(Paint, RedrawShowsLabelsTracesAxisAndDottedGridLines) {
    ShowTraces(3);
    const QImage screen = Screen();
    ExpectPlainLabels(screen);
    // Every band holds yellow strokes of its trace.
    for (int p = 0; p < 3; ++p) {
        const LiftedRect &band = Shown(p).m_bandRect;
        EXPECT_GT(
            CountIn(screen, kLabelWidth, kWndWidth, Row(band.upper), Row(band.lower), kYellow), 400)
            << p;
    }
    // A dotted white line at every labelled tick from the top of the axis up to row 2, and
    // no white anywhere else above the axis.
    const std::vector<int32_t> ticks = TickXs(*wnd);
    ASSERT_GE(ticks.size(), 3u);
    const int top = 2, bottom = H() - A() + 1; // rows 2 .. H - A
    for (int x = kLabelWidth + 1; x < kWndWidth; ++x) {
        const int whites = CountIn(screen, x, x + 1, top, bottom, kWhite);
        if (std::find(ticks.begin(), ticks.end(), x) == ticks.end()) {
            EXPECT_EQ(CountIn(screen, x, x + 1, top, H() - A(), kWhite), 0) << x;
            continue;
        }
        EXPECT_NEAR(whites, (bottom - top) / 2, 1) << x;
        for (int y = top; y + 1 < bottom; ++y)
            ASSERT_FALSE(screen.pixel(x, y) == kWhite && screen.pixel(x, y + 1) == kWhite);
    }
}

TEST_F(Paint, MarksAppearOnTheLabelsAndGoAgain) {
    ShowTraces(3);
    wnd->SelectAllTraces();
    const QImage marked = Screen();
    for (int p = 0; p < 3; ++p) {
        const LiftedRect &band = Shown(p).m_bandRect;
        const int top = Row(band.upper - 4), bottom = Row(band.lower + 4);
        EXPECT_EQ(CountIn(marked, 4, 96, top, top + 1, kGrey), 92) << p;
        EXPECT_EQ(CountIn(marked, 96, 97, top + 1, bottom, kWhite), bottom - top - 1) << p;
        EXPECT_GT(CountReddish(marked, 5, 40, top, bottom), 5) << "mark number " << p + 1;
    }
    wnd->DeleteAllTraces();
    ExpectPlainLabels(Screen());
}

TEST_F(Paint, CurrentTraceBarFollowsTheLabelPressedLast) {
    ShowTraces(3);
    QSignalSpy viewChanged(wnd.get(), &CTraceWnd::viewChanged);
    // Before any press the lowest band is current.
    EXPECT_EQ(wnd->CurrentTrace(), wnd->DisplayList().GetTrace(0));
    auto barRows = [&](const QImage &screen, int pos) {
        const LiftedRect &band = Shown(pos).m_bandRect;
        return CountIn(screen, 0, 3, Row(band.upper), Row(band.lower), kOrange);
    };
    const int bandRows = Shown(0).m_bandRect.upper - Shown(0).m_bandRect.lower;
    QImage screen = Screen();
    EXPECT_EQ(barRows(screen, 0), 3 * bandRows);
    EXPECT_EQ(barRows(screen, 2), 0);

    Press(Qt::LeftButton, 50, MidRow(2));
    Release(Qt::LeftButton, 50, MidRow(2));
    EXPECT_EQ(wnd->CurrentTrace(), wnd->DisplayList().GetTrace(2));
    EXPECT_TRUE(wnd->DisplayList().IsMarked(2));
    EXPECT_EQ(viewChanged.count(), 1); // the preview outlines the new current trace
    screen = Screen();
    EXPECT_EQ(barRows(screen, 0), 0);
    EXPECT_EQ(barRows(screen, 2), 3 * bandRows);

    // "Delete" takes it off the display: the lowest band becomes current again.
    wnd->DeleteTraces();
    EXPECT_EQ(wnd->DisplayList().GetCount(), 2);
    EXPECT_EQ(wnd->CurrentTrace(), wnd->DisplayList().GetTrace(0));
}

TEST_F(Paint, CrosshairIsXoredOverThePictureAndTakenAwayWhole) {
    ShowTraces(2);
    const QImage before = Screen();
    SetScrollLock(wnd.get(), true);
    const int x = 400, y = MidRow(1);
    Move(x, y);
    ASSERT_EQ(wnd->CrosshairPos(), (CPoint{x, H() - y}));
    const QImage with = Screen();
    auto xored = [&](int px, int py) {
        return with.pixel(px, py) == ((before.pixel(px, py) ^ 0x00C0C0C0u) | 0xFF000000u);
    };
    int vertical = 0, horizontal = 0;
    for (int py = 0; py < H(); ++py)
        for (int px = 0; px < kWndWidth; ++px) {
            if (with.pixel(px, py) == before.pixel(px, py))
                continue;
            ASSERT_TRUE(xored(px, py)) << px << "," << py;
            ASSERT_TRUE(px == x || py == y) << px << "," << py;
            vertical += px == x && py != y;
            horizontal += py == y && px != x;
        }
    // Dotted: every other pixel of rows 4 .. H - A - 2 and of x = 102 .. W - 4.
    EXPECT_NEAR(vertical, (H() - A() - 2 - 4 + 1) / 2, 2);
    EXPECT_NEAR(horizontal, (kWndWidth - 4 - 102 + 1) / 2, 2);

    // A repaint for any other reason shows the same crosshair.
    wnd->InvalidateRect(nullptr, true);
    EXPECT_EQ(Screen(), with);

    // Moving it leaves nothing of the old one behind; releasing Shift removes it.
    Move(300, MidRow(0));
    Move(x, y);
    EXPECT_EQ(Screen(), with);
    QTest::keyRelease(wnd.get(), Qt::Key_Shift);
    EXPECT_EQ(wnd->CrosshairPos(), (CPoint{-1, -1}));
    EXPECT_FALSE(wnd->TimeReadout().isVisible());
    EXPECT_EQ(Screen(), before);
}

TEST_F(Paint, SelectionStripsAreInvertedUntilEsc) {
    ShowTraces(2);
    const QImage before = Screen();
    auto inverted = [&](const QImage &now, int px, int py) {
        return now.pixel(px, py) == ((~before.pixel(px, py)) | 0xFF000000u);
    };
    // Shift + left press starts a time selection; the strip follows the mouse.
    Press(Qt::LeftButton, 200, 100, Qt::ShiftModifier);
    Release(Qt::LeftButton, 200, 100, Qt::ShiftModifier);
    Move(260, 120, {}, Qt::ShiftModifier);
    Move(240, 120, {}, Qt::ShiftModifier);
    QImage now = Screen();
    for (int py = 0; py < H(); py += 7) {
        for (int px = 200; px < 240; ++px)
            ASSERT_TRUE(inverted(now, px, py)) << px << "," << py;
        EXPECT_EQ(now.pixel(199, py), before.pixel(199, py));
        EXPECT_EQ(now.pixel(240, py), before.pixel(240, py));
        EXPECT_EQ(now.pixel(250, py), before.pixel(250, py));
    }
    QTest::keyClick(wnd.get(), Qt::Key_Escape);
    EXPECT_FALSE(wnd->SelectionPending());
    EXPECT_EQ(Screen(), before);

    // Ctrl + left press on a trace starts an amplitude selection over its plot's width.
    const int y0 = MidRow(1);
    Press(Qt::LeftButton, 300, y0, Qt::ControlModifier);
    Release(Qt::LeftButton, 300, y0, Qt::ControlModifier);
    Move(320, y0 - 12, {}, Qt::ControlModifier);
    now = Screen();
    const LiftedRect &plot = Shown(1).m_plotRect;
    for (int py = y0 - 12; py < y0; ++py) {
        for (int px = plot.left; px < plot.right; ++px)
            ASSERT_TRUE(inverted(now, px, py)) << px << "," << py;
        EXPECT_EQ(now.pixel(plot.right, py), before.pixel(plot.right, py));
    }
    EXPECT_EQ(now.pixel(300, y0), before.pixel(300, y0));
    const int32_t min = Shown(1).m_ampMin, max = Shown(1).m_ampMax;
    QTest::keyClick(wnd.get(), Qt::Key_Escape);
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(Shown(1).m_ampMin, min);
    EXPECT_EQ(Shown(1).m_ampMax, max);
}

TEST_F(Paint, MiddleButtonPanPreviewsOverPurpleAndMovesTheViewOnRelease) {
    ShowTraces(2);
    const QImage before = Screen();
    const int plotRows = H() - A();
    Press(Qt::MiddleButton, 400, 150);
    EXPECT_TRUE(wnd->IsPanning());
    Move(450, 160, Qt::MiddleButton);
    const QImage during = Screen();
    // Uncovered on the left: purple, but for the dotted grid line of a tick of the shifted axis.
    EXPECT_EQ(CountIn(during, kLabelWidth, kLabelWidth + 50, 0, plotRows, kPurple) +
                  CountIn(during, kLabelWidth, kLabelWidth + 50, 0, plotRows, kWhite),
              50 * plotRows);
    EXPECT_GT(CountIn(during, kLabelWidth, kLabelWidth + 50, 0, plotRows, kPurple), 45 * plotRows);
    int compared = 0;
    for (int x = kLabelWidth; x + 50 < kWndWidth; ++x) {
        // Grid lines are drawn at the shifted axis's ticks: compare the columns free of them.
        if (HasWhite(before, x, 0, plotRows) || HasWhite(during, x + 50, 0, plotRows))
            continue;
        for (int y = 0; y < plotRows; ++y)
            ASSERT_EQ(during.pixel(x + 50, y), before.pixel(x, y)) << x << "," << y;
        ++compared;
    }
    EXPECT_GT(compared, 400);

    const TimeWindow old = wnd->View();
    Release(Qt::MiddleButton, 450, 160);
    EXPECT_FALSE(wnd->IsPanning());
    const double d = (old.end - old.begin) * 50 / (kWndWidth - 101);
    EXPECT_DOUBLE_EQ(wnd->View().begin, old.begin - d);
    EXPECT_DOUBLE_EQ(wnd->View().end, old.end - d);
    EXPECT_FALSE(wnd->IsLoading()); // a pan loads nothing
    EXPECT_EQ(CountIn(Screen(), 0, kWndWidth, 0, H(), kPurple), 0);

    // A pan of no pixels leaves the view and the picture as they were.
    const QImage after = Screen();
    Press(Qt::MiddleButton, 300, 150);
    Release(Qt::MiddleButton, 300, 150);
    EXPECT_EQ(wnd->View(), (TimeWindow{old.begin - d, old.end - d}));
    EXPECT_EQ(Screen(), after);
}

// Whatever redraws the plot while the middle button is held (a load ending, a resize) is what
// the drag moves: the moving picture and its shifted axis are rebuilt from the new plot, and
// the release moves the view by the distance shown.
TEST_F(Paint, APanMovesTheLatestDrawingThroughARedrawAndAResize) {
    ShowTraces(2);
    int plotRows = H() - A();
    Press(Qt::MiddleButton, 400, 150);
    Move(450, 160, Qt::MiddleButton);
    const QImage shiftedAxis = Screen().copy(0, plotRows, kWndWidth, A());
    wnd->ToggleInvert(); // a full redraw, as at the end of a load
    const QImage during = Screen();
    EXPECT_EQ(during.copy(0, plotRows, kWndWidth, A()), shiftedAxis);
    EXPECT_GT(CountIn(during, kLabelWidth, kLabelWidth + 50, 0, plotRows, kPurple), 45 * plotRows);
    // Back at the press the picture is the new plot itself, as the release leaves it.
    Move(400, 160, Qt::MiddleButton);
    const QImage atPress = Screen();
    Release(Qt::MiddleButton, 400, 160);
    EXPECT_EQ(Screen(), atPress);

    Press(Qt::MiddleButton, 400, 150);
    Move(450, 160, Qt::MiddleButton);
    wnd->resize(900, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Geometry().rightEdge == 899; }));
    plotRows = H() - A();
    Move(460, 160, Qt::MiddleButton);
    EXPECT_GT(CountIn(Screen(), kLabelWidth, kLabelWidth + 60, 0, plotRows, kPurple),
              55 * plotRows);
    const TimeWindow old = wnd->View();
    Release(Qt::MiddleButton, 460, 160);
    const double d = (old.end - old.begin) * 60 / (900 - 101);
    EXPECT_DOUBLE_EQ(wnd->View().begin, old.begin - d);
    EXPECT_EQ(CountIn(Screen(), 0, 900, 0, H(), kPurple), 0);
}

TEST_F(Paint, ResizeLaysOutAgainKeepingTheWindows) {
    ShowTraces(2);
    // An amplitude zoom in the Auto mode: a resize must not rescale it away.
    wnd->SetAmplitudeMode(AmplitudeMode::Auto);
    const int y = MidRow(0);
    Press(Qt::LeftButton, 300, y - 10, Qt::ControlModifier);
    Press(Qt::LeftButton, 300, y + 10);
    const int32_t min = Shown(0).m_ampMin, max = Shown(0).m_ampMax;
    ASSERT_LT(max - min, 1000);

    wnd->resize(900, 500);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wnd->Geometry().rightEdge == 899; }));
    EXPECT_EQ(H(), 500);
    const int band = (500 - A()) / 2;
    EXPECT_EQ(Shown(1).m_bandRect.upper, A() + 2 * band - 1);
    EXPECT_EQ(Shown(1).m_plotRect.right, 899);
    EXPECT_EQ(Shown(0).m_ampMin, min);
    EXPECT_EQ(Shown(0).m_ampMax, max);
    const QImage screen = Screen();
    ASSERT_EQ(screen.size(), QSize(900, 500));
    // The traces reach into the new columns, and the labels fill the new height.
    EXPECT_GT(CountIn(screen, 700, 900, Row(Shown(1).m_bandRect.upper),
                      Row(Shown(1).m_bandRect.lower), kYellow),
              100);
    ExpectPlainLabels(screen);
}

} // namespace
