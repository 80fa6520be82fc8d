// The preview panel as a widget: its picture (frame, overview), the view box drawn at every
// paint, a click that moves the view window, and the readout that follows the mouse.
#include "display_ui/preview_wnd.h"

#include <gtest/gtest.h>

#include <QTest>

#include <cmath>

#include "display/load_fixture.h"
#include "display/trace_samples.h"
#include "display_ui/trace_wnd.h"
#include "platform/message_box.h"
#include "util/time.h"

namespace {

using testdraw::AddSamples;
using testdraw::MakeTrace;

constexpr QRgb kBlue = 0xFF0000C0u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kGrey = 0xFF808080u;
constexpr QRgb kYellow = 0xFFFFFF00u;

// Stands in for the trace window: times and a trace set by the test, moves recorded.
struct FakeSource : CPreviewSource {
    TimeWindow view{-1.0, -1.0};
    TimeWindow extent{-1.0, -1.0};
    const CTrace *trace = nullptr;
    std::vector<TimeWindow> moves;

    TimeWindow PreviewView() const override { return view; }
    TimeWindow PreviewExtent() const override { return extent; }
    const CTrace *PreviewTrace() const override { return trace; }
    void PreviewMoveView(TimeWindow moved) override {
        moves.push_back(moved);
        view = moved;
    }
};

// A shown panel 808 pixels wide (x0 4, x1 804) over an extent of 1000 .. 1800.
struct Panel {
    FakeSource source;
    CPreviewWnd wnd{&source};
    std::vector<std::string> readouts;

    Panel() {
        source.view = {1100.0, 1200.0};
        source.extent = {1000.0, 1800.0};
        wnd.m_onReadout = [this](const std::string &text) { readouts.push_back(text); };
        wnd.resize(808, kPreviewHeight);
        wnd.show();
        wnd.Render();
        wnd.UpdateWindow();
    }
    const QImage &Screen() const { return wnd.Surface(); }
    // Columns of row y that are white, between the frame lines.
    std::vector<int> WhiteColumns(int y) const {
        std::vector<int> xs;
        for (int x = 2; x < Screen().width() - 1; ++x)
            if (Screen().pixel(x, y) == kWhite)
                xs.push_back(x);
        return xs;
    }
};

int Count(const QImage &image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

} // namespace

TEST(PreviewWnd, IsAFixedStripWithItsToolTip) {
    FakeSource source;
    CPreviewWnd wnd(&source);
    EXPECT_EQ(wnd.minimumHeight(), 35);
    EXPECT_EQ(wnd.maximumHeight(), 35);
    EXPECT_EQ(wnd.toolTip(), QString("Preview Window"));
    EXPECT_TRUE(wnd.Picture().IsNull()); // nothing until the first size
}

TEST(PreviewWnd, FrameAndViewBox) {
    Panel panel;
    const QImage &s = panel.Screen();
    // Raised frame: light along the top and left, dark along the right and bottom.
    for (int x = 0; x < 807; ++x) {
        ASSERT_EQ(s.pixel(x, 0), kWhite) << x;
        ASSERT_EQ(s.pixel(x, 34), kGrey) << x;
    }
    for (int y = 0; y < 34; ++y) {
        ASSERT_EQ(s.pixel(0, y), kWhite) << y;
        ASSERT_EQ(s.pixel(1, y), kWhite) << y;
        ASSERT_EQ(s.pixel(807, y), kGrey) << y;
    }
    EXPECT_EQ(s.pixel(2, 1), kBlue);
    EXPECT_EQ(s.pixel(806, 33), kBlue);

    // View 1100 .. 1200 of 1000 .. 1800: the box runs from x 104 to x 204, two pixels wide,
    // between rows 4 and 31.
    EXPECT_EQ(panel.WhiteColumns(17), (std::vector<int>{103, 104, 203, 204}));
    for (int x = 103; x <= 204; ++x) {
        ASSERT_EQ(s.pixel(x, 3), kWhite) << x;
        ASSERT_EQ(s.pixel(x, 4), kWhite) << x;
        ASSERT_EQ(s.pixel(x, 30), kWhite) << x;
        ASSERT_EQ(s.pixel(x, 31), kWhite) << x;
    }
    EXPECT_EQ(s.pixel(150, 17), kBlue);
    EXPECT_EQ(s.pixel(150, 2), kBlue);
    EXPECT_EQ(s.pixel(150, 32), kBlue);

    // A view equal to the extent gives a box from x0 to x1.
    panel.source.view = panel.source.extent;
    panel.wnd.Invalidate(false);
    panel.wnd.UpdateWindow();
    EXPECT_EQ(panel.WhiteColumns(17), (std::vector<int>{3, 4, 803, 804}));
}

TEST(PreviewWnd, BeforeAnyDataOnlyTheFrameShowsAndNothingReacts) {
    Panel panel;
    panel.source.view = panel.source.extent = {-1.0, -1.0};
    panel.wnd.Render();
    panel.wnd.UpdateWindow();
    EXPECT_TRUE(panel.WhiteColumns(17).empty());
    EXPECT_EQ(panel.Screen().pixel(404, 17), kBlue);

    QTest::mouseClick(&panel.wnd, Qt::LeftButton, {}, QPoint(404, 17));
    QTest::mouseMove(&panel.wnd, QPoint(300, 10));
    EXPECT_TRUE(panel.source.moves.empty());
    EXPECT_TRUE(panel.readouts.empty());

    // The same mouse once there are times: the panel did get the events above.
    panel.source.view = {1100.0, 1200.0};
    panel.source.extent = {1000.0, 1800.0};
    QTest::mouseMove(&panel.wnd, QPoint(404, 10));
    ASSERT_EQ(panel.readouts.size(), 1u);
    EXPECT_EQ(panel.readouts[0], "T:" + std::string(utilTimeString(1400.0, 1)));
    QTest::mouseClick(&panel.wnd, Qt::LeftButton, {}, QPoint(404, 17));
    EXPECT_EQ(panel.source.moves.size(), 1u);
}

TEST(PreviewWnd, ResizingRebuildsThePictureAtTheNewWidth) {
    Panel panel;
    panel.wnd.resize(500, kPreviewHeight);
    EXPECT_EQ(panel.wnd.Picture().Width(), 500);
    EXPECT_EQ(panel.wnd.Picture().Height(), 35);
    EXPECT_EQ(panel.wnd.Geometry().x1, 496);
    panel.wnd.UpdateWindow();
    EXPECT_EQ(panel.Screen().pixel(499, 17), kGrey);
    // 1100 .. 1200 of 1000 .. 1800 over x 4 .. 496: x 66 and 127.5, rounded.
    EXPECT_EQ(panel.WhiteColumns(17), (std::vector<int>{65, 66, 126, 127}));
}

TEST(PreviewWnd, ALeftClickCentresTheViewWindowThere) {
    Panel panel;
    QTest::mouseClick(&panel.wnd, Qt::LeftButton, {}, QPoint(404, 20));
    ASSERT_EQ(panel.source.moves.size(), 1u);
    EXPECT_DOUBLE_EQ(panel.source.moves[0].begin, 1350.0);
    EXPECT_DOUBLE_EQ(panel.source.moves[0].end, 1450.0);
    panel.wnd.UpdateWindow(); // the click invalidated the panel: the box moves
    EXPECT_EQ(panel.WhiteColumns(17), (std::vector<int>{353, 354, 453, 454}));

    // At x1 the view ends at the extent's end; at x0 it begins at its begin.
    QTest::mouseClick(&panel.wnd, Qt::LeftButton, {}, QPoint(804, 5));
    QTest::mouseClick(&panel.wnd, Qt::LeftButton, {}, QPoint(4, 5));
    ASSERT_EQ(panel.source.moves.size(), 3u);
    EXPECT_EQ(panel.source.moves[1], (TimeWindow{1700.0, 1800.0}));
    EXPECT_EQ(panel.source.moves[2], (TimeWindow{1000.0, 1100.0}));

    QTest::mouseClick(&panel.wnd, Qt::RightButton, {}, QPoint(404, 20));
    QTest::mouseClick(&panel.wnd, Qt::MiddleButton, {}, QPoint(404, 20));
    EXPECT_EQ(panel.source.moves.size(), 3u);
}

TEST(PreviewWnd, OverviewOfTheCurrentTraceAndItsReadout) {
    Panel panel;
    auto trace = MakeTrace(1.0);
    std::vector<int32_t> wave(801);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = int32_t(std::lround(1000.0 * std::sin(double(i) / 40.0)));
    AddSamples(*trace, 1000.0, wave);
    panel.source.trace = trace.get();
    panel.wnd.Render();
    panel.wnd.UpdateWindow();
    EXPECT_EQ(panel.wnd.Range(), (OverviewRange{true, 1000, -1000}));
    // Ink over the whole width, from the top to the bottom of the span and nowhere else.
    CRect ink{808, 35, 0, 0};
    for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 808; ++x)
            if (panel.Screen().pixel(x, y) == kYellow) {
                ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                       std::max(ink.bottom, y + 1)};
            }
    EXPECT_EQ(ink, (CRect{4, 4, 805, 32}));

    // The bottom of the span is the lowest value; adding 0.5 and truncating toward zero, as
    // the trace window's readout does, gives -999 for -1000.
    QTest::mouseMove(&panel.wnd, QPoint(404, 31));
    ASSERT_FALSE(panel.readouts.empty());
    EXPECT_EQ(panel.readouts.back(), "A:-999 T:" + std::string(utilTimeString(1400.0, 1)));
    QTest::mouseMove(&panel.wnd, QPoint(4, 4));
    EXPECT_EQ(panel.readouts.back(), "A:1000 T:" + std::string(utilTimeString(1000.0, 1)));
}

TEST(PreviewWnd, AConstantOrEmptyTraceDividesByNothing) {
    Panel panel;
    auto constant = MakeTrace(20.0);
    AddSamples(*constant, 1000.0, std::vector<int32_t>(16001, 7));
    panel.source.trace = constant.get();
    panel.wnd.Render();
    panel.wnd.UpdateWindow();
    EXPECT_EQ(panel.wnd.Range(), (OverviewRange{true, 7, 7}));
    std::set<int> rows;
    for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 808; ++x)
            if (panel.Screen().pixel(x, y) == kYellow)
                rows.insert(y);
    EXPECT_EQ(rows, (std::set<int>{18})); // the middle of rows 4 .. 31
    QTest::mouseMove(&panel.wnd, QPoint(404, 10));
    ASSERT_FALSE(panel.readouts.empty());
    EXPECT_EQ(panel.readouts.back().substr(0, 4), "A:7 ");

    auto empty = MakeTrace(20.0);
    AddSamples(*empty, 1000.0, {});
    panel.source.trace = empty.get();
    panel.wnd.Render();
    panel.wnd.UpdateWindow();
    EXPECT_FALSE(panel.wnd.Range().valid);
    EXPECT_EQ(Count(panel.Screen(), kYellow), 0);
    QTest::mouseMove(&panel.wnd, QPoint(404, 12));
    EXPECT_EQ(panel.readouts.back(), "T:" + std::string(utilTimeString(1400.0, 1)));
}

// The panel over a real trace window, connected as the frame connects them: a click moves the
// window's view window, which is loaded from the server and redrawn; the overview shows the
// current trace and follows the window's notifications.
TEST(PreviewWnd, AClickLoadsTheNewViewWindowFromTheServer) {
    const double t0 = 1267250400.0;
    HalodConfig config;
    config.synthetic = {Synthetic("SYN", "BHZ", "00", 10.0, t0, t0 + 3600.0)};
    LoadServer server(config);
    TestCatalogue catalogue;
    catalogue.Add("SYN", "BHZ", "00", 10.0, true);

    CTraceWnd traceWnd;
    KeptLog clientLog("client");
    LoadSettings load = traceWnd.Model().GetLoadSettings();
    load.log = &clientLog.log;
    load.server = "127.0.0.1";
    load.port = server.Port();
    traceWnd.Model().SetLoadSettings(load);
    traceWnd.resize(600, 300);
    traceWnd.show();
    CPreviewWnd wnd(&traceWnd);
    wnd.resize(308, kPreviewHeight);
    wnd.show();
    int redraws = 0;
    QObject::connect(&traceWnd, &CTraceWnd::viewChanged, [&wnd] { wnd.Render(); });
    QObject::connect(&traceWnd, &CTraceWnd::repaintRequested, [&wnd] { wnd.Invalidate(false); });
    auto loaded = [&traceWnd] {
        return QTest::qWaitFor([&traceWnd] { return !traceWnd.IsLoading(); }, 30000);
    };

    traceWnd.SetSelectChannelsDialog(
        [&](QWidget *, double, double, const SelectionAccepted &accept) {
            accept(catalogue.Channels(), t0 + 600.0, t0 + 900.0);
            return int(IDOK);
        });
    traceWnd.SelectChannels();
    ASSERT_TRUE(loaded());
    ASSERT_EQ(traceWnd.Traces().size(), 1u);
    ASSERT_EQ(traceWnd.Extent(), (TimeWindow{t0 + 599.0, t0 + 901.0}));
    // The extent's notification rebuilt the panel with the overview of the current trace.
    EXPECT_EQ(traceWnd.CurrentTrace(), 0);
    EXPECT_TRUE(wnd.Range().valid);
    wnd.UpdateWindow();
    EXPECT_GT(Count(wnd.Surface(), kYellow), 300);

    traceWnd.Model().m_onRedraw = [&] {
        ++redraws;
        traceWnd.Redraw();
    };
    QTest::mouseClick(&wnd, Qt::LeftButton, {}, QPoint(5, 17)); // near the extent's begin
    ASSERT_TRUE(loaded());
    EXPECT_EQ(traceWnd.View(), (TimeWindow{t0 + 599.0, t0 + 899.0}));
    EXPECT_EQ(traceWnd.Extent(), (TimeWindow{t0 + 599.0, t0 + 901.0}));
    EXPECT_EQ(redraws, 1);
    // The second before the samples held was fetched and appended to them.
    const std::vector<int32_t> want = server.Expected("SYN", "BHZ", "00", t0 + 599.0, t0 + 900.0);
    EXPECT_EQ(want.size(), 3011u);
    EXPECT_EQ(SamplesInTimeOrder(*traceWnd.Traces()[0]), want);
    // The box now starts at x0.
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.Surface().pixel(4, 17), kWhite);
}

// The overview is drawn from the loaded samples, so every load rebuilds it: after the menu's
// view operations, which move only the view box themselves, and after a click in the panel, the
// picture and its readout range are those of the samples now loaded, on the extent now set.
TEST(PreviewWnd, EveryLoadRebuildsTheOverview) {
    const double t0 = 1267250400.0;
    HalodConfig config;
    config.synthetic = {Synthetic("SYN", "BHZ", "00", 10.0, t0, t0 + 3600.0)};
    LoadServer server(config);
    TestCatalogue catalogue;
    catalogue.Add("SYN", "BHZ", "00", 10.0, true);

    CTraceWnd traceWnd;
    KeptLog clientLog("client");
    LoadSettings load = traceWnd.Model().GetLoadSettings();
    load.log = &clientLog.log;
    load.server = "127.0.0.1";
    load.port = server.Port();
    traceWnd.Model().SetLoadSettings(load);
    traceWnd.resize(600, 300);
    traceWnd.show();
    CPreviewWnd wnd(&traceWnd);
    wnd.resize(308, kPreviewHeight);
    wnd.show();
    QObject::connect(&traceWnd, &CTraceWnd::viewChanged, [&wnd] { wnd.Render(); });
    QObject::connect(&traceWnd, &CTraceWnd::repaintRequested, [&wnd] { wnd.Invalidate(false); });
    auto loaded = [&traceWnd] {
        return QTest::qWaitFor([&traceWnd] { return !traceWnd.IsLoading(); }, 30000);
    };
    traceWnd.SetSelectChannelsDialog(
        [&](QWidget *, double, double, const SelectionAccepted &accept) {
            accept(catalogue.Channels(), t0 + 600.0, t0 + 900.0);
            return int(IDOK);
        });
    traceWnd.SelectChannels();
    ASSERT_TRUE(loaded());

    const std::vector<std::pair<const char *, std::function<void()>>> moves = {
        {"shift right", [&] { traceWnd.ShiftRight(); }},
        {"expand", [&] { traceWnd.ExpandHorizontal(); }},
        {"contract", [&] { traceWnd.ContractHorizontal(); }},
        {"shift left", [&] { traceWnd.ShiftLeft(); }},
        {"click", [&] { QTest::mouseClick(&wnd, Qt::LeftButton, {}, QPoint(290, 17)); }},
    };
    for (const auto &[name, move] : moves) {
        SCOPED_TRACE(name);
        const TimeWindow before = traceWnd.View();
        move();
        ASSERT_TRUE(loaded());
        ASSERT_NE(traceWnd.View(), before);
        const PreviewPicture fresh =
            RenderPreview(308, kPreviewHeight, traceWnd.Extent(), traceWnd.Traces()[0].get());
        EXPECT_EQ(wnd.Range(), fresh.range);
        EXPECT_EQ(wnd.Picture().GetImage(), fresh.bitmap.GetImage());
    }
}
