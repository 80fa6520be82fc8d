// The main frame: its bars and children, the layout after resizes, the commands and the menu
// state they keep, the notifications of the trace window, the readout pane, the prompts of the
// message pane, Shift release and printing.

#include "frame_fixture.h"

#include <cmath>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>

#include "app/print_dlg.h"
#include "app/print_job.h"
#include "display/display_list.h"
#include "display/preview_geometry.h"
#include "display/trace_samples.h"
#include "platform/dlg_items.h"
#include "platform/key_state.h"
#include "platform/message_box.h"

namespace {

// Drives a shown main frame from outside and reads back what it changes. Input takes three routes:
// SendCommand with a number, triggering the menu item of that number, and synthetic mouse or key
// events; results are read from the display settings, menu texts and marks, status panes, the
// widgets' geometry and the preview's pixels. Tests that need data call ShowTrace first, since
// plot positions, marks and overviews depend on a drawn trace. Emptying the channels and
// rebuilding the traces takes that data away again. kPreview is the preview height in pixels that
// the layout tests expect.
constexpr int kPreview = 35;

// The rectangle of w in the frame's coordinates.
QRect InFrame(const QWidget *w, const QWidget *frame) {
    // geometry() is relative to each widget's own parent, so rectangles of differently nested
    // widgets only compare after this mapping. mapTo needs frame to be an ancestor of w.
    return QRect(w->mapTo(frame, QPoint(0, 0)), w->size());
}

// Delivers a mouse move straight to target, independent of the real pointer. sendEvent is
// synchronous, so the handlers have run when this returns and the caller can read the readout or
// crosshair at once. x and y are in target's own pixels; no button or modifier is held.
void MoveMouse(QWidget *target, int x, int y) {
    const QPointF at(x, y);
    QMouseEvent event(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

class Frame : public FrameTest {
protected:
    // A trace of 10 samples per second with a sine of amplitude 800 over 0 .. 100 s, shown, with
    // the view and the extent over it, drawn.
    void ShowTrace() {
        CTraceModel &model = Trace().Model();
        // AddTrace gives the index that TraceAt looks up, so the samples below go into the model's
        // own trace.
        CTrace &trace = *model.TraceAt(model.AddTrace(testdraw::MakeTrace(10.0, "STA")));
        // 1000 samples at 10 per second cover the 100 s of the view and extent set below.
        std::vector<int32_t> samples(1000);
        // One period is 40 samples, or 4 s, so the trace holds 25 periods. Sample 10 is the first
        // peak: sin(2π · 10 / 40) = 1, giving 800.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int32_t(800 * std::sin(6.283185307179586 * double(i) / 40.0));
        testdraw::AddSamples(trace, 0.0, samples);
        model.SetView({0.0, 100.0});
        model.SetExtent({0.0, 100.0});
        Trace().Redraw();
    }
    // The middle of the plot of the lowest band, in trace window pixels.
    QPoint PlotMiddle() const {
        // Takes the first trace without checking that there is one, so ShowTrace has to come
        // first.
        const LiftedRect &r = Trace().Traces()[0]->m_plotRect;
        // The plot rectangle counts its vertical values upwards from the bottom edge, while mouse
        // positions count down from the top, hence the subtraction. With a height of 400, lower 20
        // and upper 120, the middle is 70 from the bottom and y is 330.
        return {(r.left + r.right) / 2, Trace().Geometry().height - (r.lower + r.upper) / 2};
    }
    // Brings Scroll Lock to the wanted state. A key click toggles the lock, so it is sent only
    // when the state differs; an unconditional click would switch off a lock that is already on. A
    // failed ASSERT here leaves this helper only, not the calling test.
    void SetScrollLock(bool on) {
        if (IsScrollLockOn() != on)
            QTest::keyClick(&Trace(), Qt::Key_ScrollLock);
        ASSERT_EQ(IsScrollLockOn(), on);
    }
};

TEST_F(Frame, BuildsItsBarsAndChildren) {
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Quaver(VEX)"));
    EXPECT_EQ(GetDlgItem(frame.get(), 901), &Trace());
    EXPECT_EQ(GetDlgItem(frame.get(), 902), &frame->PreviewWnd());
    EXPECT_EQ(frame->PreviewWnd().toolTip(), QStringLiteral("Preview Window"));
    EXPECT_TRUE(Trace().toolTip().isEmpty());

    // The tool bar: every button of the table with its command, hidden, and the tool bar only
    // commands without a handler disabled.
    QToolBar *bar = frame->ToolBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    std::vector<int> ids;
    // Separators are entered as 0, so the comparison below fixes the grouping of the buttons as
    // well as their order.
    for (const QAction *action : bar->actions())
        ids.push_back(action->isSeparator() ? 0 : CommandId(action));
    EXPECT_EQ(ids, (std::vector<int>{57601, 32771, 0, 32772, 32784, 32774, 32775, 0, 32782, 32783,
                                     32778, 32779, 32780, 32781, 0, 57664}));
    EXPECT_FALSE(FindCommand(bar, 57601)->isEnabled());
    EXPECT_FALSE(FindCommand(bar, 32781)->isEnabled());
    EXPECT_TRUE(FindCommand(bar, 32772)->isEnabled());
    EXPECT_FALSE(FindCommand(bar, 57664)->isEnabled()) << "no application takes About";
    EXPECT_EQ(FindCommand(bar, 32774)->statusTip(), QStringLiteral("Shift to left"));
    EXPECT_EQ(bar->iconSize(), QSize(16, 15));

    // The status bar: "Ready" and the readout pane as wide as 30 blanks.
    EXPECT_EQ(frame->MessageText(), QStringLiteral("Ready"));
    const QFontMetrics metrics(frame->StatusBar()->font());
    EXPECT_EQ(frame->ReadoutWidth(), metrics.horizontalAdvance(QString(30, QLatin1Char(' '))));
    EXPECT_GT(frame->ReadoutWidth(), 0);
    EXPECT_TRUE(frame->ReadoutPane().isVisible());
}

TEST_F(Frame, LayoutKeepsThePreviewAboveTheStatusBar) {
    const int strip = frame->ToolBarStrip();
    EXPECT_FALSE(frame->ToolBar()->isVisible());
    EXPECT_EQ(strip, 1) << "the hidden tool bar takes no room";
    // The sizes go down, up and down again, so the layout has to follow both shrinking and growing
    // from whatever the previous size left.
    for (const QSize size : {QSize(800, 600), QSize(640, 300), QSize(1200, 900), QSize(500, 450)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        frame->resize(size);
        // Lets layout work that is still queued finish before any rectangle is read.
        QCoreApplication::processEvents();
        const QRect client = frame->centralWidget()->geometry();
        const QRect status = frame->StatusBar()->geometry();
        const QRect preview = InFrame(&frame->PreviewWnd(), frame.get());
        const QRect trace = InFrame(&Trace(), frame.get());
        EXPECT_EQ(preview.height(), kPreview);
        // QRect::bottom() is the last row inside the rectangle, so + 1 gives the first row below
        // it: top 100 and height 35 make bottom 134, and the status bar must start at 135.
        EXPECT_EQ(preview.bottom() + 1, status.top()) << "directly above the status bar";
        EXPECT_EQ(preview.left(), client.left());
        EXPECT_EQ(preview.width(), client.width());
        EXPECT_EQ(trace.top(), client.top() + strip);
        EXPECT_EQ(trace.left(), client.left());
        EXPECT_EQ(trace.width(), client.width());
        EXPECT_EQ(trace.bottom() + 1, preview.top()) << "the trace window fills the rest";
        EXPECT_EQ(Trace().width(), size.width());
    }
}

TEST_F(Frame, AFrameTooLowForTheTraceWindowGivesItNoHeight) {
    // Bars and menu take their height; the client area keeps 30 pixels.
    frame->resize(400, frame->minimumSizeHint().height() + 30);
    QCoreApplication::processEvents();
    const int clientHeight = frame->centralWidget()->height();
    // Checks the premise of the test: with about 30 pixels of client area, the preview's 35 and
    // the tool bar strip do not fit. The trace window must then get a height of 0 rather than a
    // negative remainder, and the preview keeps its full height.
    ASSERT_LT(clientHeight, kPreview + frame->ToolBarStrip());
    EXPECT_EQ(Trace().height(), 0);
    EXPECT_EQ(frame->PreviewWnd().height(), kPreview);
}

// One amplitude mode: the command that selects it, the setting it must produce and the title the
// amplitude menu then carries.
struct ModeCase {
    int id;
    AmplitudeMode mode;
    const char *title;
};

TEST_F(Frame, ModeCommandsRetitleTheAmpMenuAndCheckOneItem) {
    const ModeCase cases[] = {{32791, AmplitudeMode::Fixed, "Ampl:Fx"},
                              {32792, AmplitudeMode::Auto, "Ampl:A"},
                              {32796, AmplitudeMode::Auto0, "Ampl:A0"},
                              {32797, AmplitudeMode::Auto1, "Ampl:A1"},
                              {32795, AmplitudeMode::AutoA, "Ampl:AA"}};
    // Held across all the cases to show that retitling changes the existing menu and does not put
    // a new one in its place.
    QMenu *const amp = Amp();
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.title);
        Item(c.id)->trigger();
        EXPECT_EQ(Settings().ampMode, c.mode);
        EXPECT_EQ(frame->GetSubMenu(kAmpMenuPos), amp) << "the same drop-down";
        EXPECT_EQ(frame->GetMenu()->actions()[kAmpMenuPos]->text(), QString::fromLatin1(c.title));
        // Looks at every mode item after each command, so a mark left on the previous mode fails
        // as much as a missing one.
        for (const ModeCase &other : cases)
            EXPECT_EQ(Item(other.id)->isChecked(), other.id == c.id) << other.title;
    }
}

TEST_F(Frame, FixedAutoAndClipKeepTheMenuReachable) {
    EXPECT_EQ(Amp()->title(), QStringLiteral("Ampl:A"));
    // The comparison is case sensitive: the text at the start, "Clip off", differs from the "Clip
    // Off" that the first toggle sets. The item shows its state through its text and carries no
    // check mark.
    EXPECT_EQ(Item(32794)->text(), QStringLiteral("Clip off"));
    // Kept to show further down that the retitling and the clip toggles leave the menu's other
    // items in place as the same objects.
    const QAction *invert = Item(32798);

    ASSERT_TRUE(SendCommand(frame.get(), 32791));
    EXPECT_EQ(Amp()->title(), QStringLiteral("Ampl:Fx"));
    ASSERT_TRUE(SendCommand(frame.get(), 32792));
    EXPECT_EQ(Amp()->title(), QStringLiteral("Ampl:A"));
    ASSERT_TRUE(SendCommand(frame.get(), 32794));
    EXPECT_TRUE(Settings().clipOff);
    EXPECT_EQ(Item(32794)->text(), QStringLiteral("Clip Off"));
    EXPECT_FALSE(Item(32794)->isChecked());
    ASSERT_TRUE(SendCommand(frame.get(), 32794));
    EXPECT_FALSE(Settings().clipOff);
    EXPECT_EQ(Item(32794)->text(), QStringLiteral("Clip On"));

    // The drop-down still opens from the menu bar and holds its items, which stay enabled.
    QMenuBar *bar = frame->GetMenu();
    bar->setActiveAction(bar->actions()[kAmpMenuPos]);
    // The drop-down may not be visible as soon as it is activated, so the test waits for it, for
    // up to 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Amp()->isVisible(); }, 5000));
    EXPECT_EQ(Item(32798), invert);
    for (const QAction *action : Amp()->actions())
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    Amp()->hide();
    EXPECT_FALSE(Item(32791)->isChecked());
    EXPECT_TRUE(Item(32792)->isChecked());
}

// The gain runs 1, 2, 4, then 2, then 3, stays at 3 for the two numbers that carry no factor, and
// returns to 1. These values are exact in binary, so comparing doubles for equality is sound here.
TEST_F(Frame, GainItemsMultiplyTheGain) {
    ASSERT_EQ(Item(5000)->text(), QStringLiteral("GAINx2"));
    Item(5000)->trigger();
    Item(5000)->trigger();
    EXPECT_EQ(Settings().gain, 4.0) << "gains accumulate";
    ASSERT_TRUE(SendCommand(frame.get(), 5001)); // GAIN/2
    EXPECT_EQ(Settings().gain, 2.0);
    ASSERT_TRUE(SendCommand(frame.get(), 5002)); // GAINx1.5
    EXPECT_EQ(Settings().gain, 3.0);
    ASSERT_TRUE(SendCommand(frame.get(), 5003)); // GAIN2: no marker
    EXPECT_EQ(Settings().gain, 3.0);
    EXPECT_TRUE(SendCommand(frame.get(), 5010)) << "a number of the range without an item";
    EXPECT_EQ(Settings().gain, 3.0);
    Item(32799)->trigger(); // Gain=1
    EXPECT_EQ(Settings().gain, 1.0);
}

TEST_F(Frame, FilterInvertAndTraceCommandsReachTheTraceWindow) {
    // The filter index is the command number less 5500: 5503 selects 3 and 5510 selects 10. The
    // item without a filter sets -1.
    Item(5503)->trigger();
    EXPECT_EQ(Settings().filterIndex, 3);
    ASSERT_TRUE(SendCommand(frame.get(), 5510));
    EXPECT_EQ(Settings().filterIndex, 10);
    Item(32804)->trigger();
    EXPECT_EQ(Settings().filterIndex, -1);
    Item(32798)->trigger();
    EXPECT_TRUE(Settings().invert);

    ShowTrace();
    // Delete acts on marked traces, so the only trace is marked first; Original then brings it
    // back into the display list.
    Trace().DisplayList().ToggleMark(0);
    Item(32786)->trigger(); // Traces > Delete: the marked trace leaves the display
    EXPECT_EQ(Trace().DisplayList().GetCount(), 0);
    Item(32787)->trigger(); // Original
    EXPECT_EQ(Trace().DisplayList().GetCount(), 1);
}

TEST_F(Frame, CommandsWithoutEffectAreAcceptedAndChangeNothing) {
    ShowTrace();
    // A copy taken before the commands, so that later changes to the live settings cannot alter
    // what they are compared with.
    const DisplaySettings before = Settings();
    const TimeWindow view = Trace().View();
    for (int id : {32801, 32782, 700}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(SendCommand(frame.get(), id));
        EXPECT_EQ(Settings().ampMode, before.ampMode);
        EXPECT_EQ(Settings().gain, before.gain);
        EXPECT_EQ(Trace().View().begin, view.begin);
        EXPECT_EQ(Trace().View().end, view.end);
    }
    // SendCommand reports whether a handler took the number, not whether anything changed: the
    // numbers above return true without effect, while these two return false.
    EXPECT_FALSE(SendCommand(frame.get(), 12345)) << "no handler, not accepted";
    EXPECT_FALSE(SendCommand(frame.get(), 57664)) << "no application to take About";
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(Frame, AboutGoesToTheApplicationsCommands) {
    CCommandTable app;
    int abouts = 0;
    app.OnCommand(57664, [&] { ++abouts; });
    frame->SetAppCommands(&app);
    // The same handler must be reached by number and by menu item, one count each, which makes 2.
    EXPECT_TRUE(SendCommand(frame.get(), 57664));
    Item(57664)->trigger();
    EXPECT_EQ(abouts, 2);
    EXPECT_EQ(Item(57664)->text(), QStringLiteral("&About Quaver..."));
}

TEST_F(Frame, ViewNotificationsReachThePreview) {
    ShowTrace();
    // Puts the view over the first half of the extent, so that the column at 75 s, used below,
    // starts outside the view box.
    Trace().Model().SetView({Trace().View().begin, 50.0});
    CPreviewWnd &preview = frame->PreviewWnd();
    preview.Render();
    ASSERT_TRUE(preview.Range().valid) << "the current trace's overview";

    // 10000 rebuilds the picture: without a current trace, no overview.
    Trace().Model().SetChannels({}); // no channels: every trace goes
    Trace().Model().BuildTraces();
    ASSERT_TRUE(SendCommand(frame.get(), 10000));
    EXPECT_FALSE(preview.Range().valid);

    // 10001 repaints the view box where the view window now is.
    const PreviewGeometry g = preview.Geometry();
    // 75 s is the middle of the later view of 50 to 100 s and lies outside the present 0 to 50 s,
    // so this column meets the box's top edge only after the box has moved.
    const int x = *PreviewX(g, Trace().Extent(), 75.0);
    const QRgb white = 0xFFFFFFFFu;
    // Carries out any repaint still pending, so that the pixel read next is up to date.
    preview.UpdateWindow();
    ASSERT_NE(preview.Surface().pixel(x, 4), white);
    // Changes the model directly, which tells the preview nothing. The UpdateWindow that follows
    // shows that no repaint was waiting, so the later change of the pixel is due to command 10001
    // alone.
    Trace().Model().SetView({50.0, 100.0});
    preview.UpdateWindow();
    EXPECT_NE(preview.Surface().pixel(x, 4), white) << "nothing repaints without the command";
    ASSERT_TRUE(SendCommand(frame.get(), 10001));
    preview.UpdateWindow();
    EXPECT_EQ(preview.Surface().pixel(x, 4), white) << "the box's top edge";
}

TEST_F(Frame, TheTraceWindowsSignalsArriveAsCommands) {
    ShowTrace();
    CPreviewWnd &preview = frame->PreviewWnd();
    Trace().Model().SetChannels({}); // no channels: every trace goes
    Trace().Model().BuildTraces();
    // Starts from a preview known to have no overview. The test does not call Render again after
    // the data returns, so the valid range at the end has to come by way of the frame.
    preview.Render();
    ASSERT_FALSE(preview.Range().valid);
    ShowTrace();
    Trace().NotifyViewChanged(); // command 10000 through the frame
    EXPECT_TRUE(preview.Range().valid);
}

TEST_F(Frame, TheReadoutPaneGrowsAndNeverShrinks) {
    ShowTrace();
    const int initial = frame->ReadoutWidth();
    const QPoint at = PlotMiddle();
    MoveMouse(&Trace(), at.x(), at.y());
    const QString readout = frame->ReadoutPane().text();
    ASSERT_TRUE(readout.startsWith(QStringLiteral("A:"))) << readout.toStdString();
    EXPECT_EQ(readout, Trace().Readout());
    // The width reached with a real readout, which the shorter preview text below must leave
    // exactly as it is.
    const int widened = frame->ReadoutWidth();
    EXPECT_GE(widened, initial);
    const QFontMetrics metrics(frame->StatusBar()->font());
    EXPECT_GE(widened, metrics.horizontalAdvance(readout));

    // Without an overview the preview's readout ("T:..." without an amplitude) is shorter: the
    // pane keeps its width.
    CPreviewWnd &preview = frame->PreviewWnd();
    Trace().Model().SetChannels({}); // no channels: every trace goes
    Trace().Model().BuildTraces();
    preview.Render();
    MoveMouse(&preview, preview.width() / 2, 2);
    const QString previewText = frame->ReadoutPane().text();
    ASSERT_TRUE(previewText.startsWith(QStringLiteral("T:"))) << previewText.toStdString();
    EXPECT_EQ(frame->ReadoutWidth(), widened);

    // Eighty wide letters need more room than any width reached so far, which forces the pane to
    // grow again.
    const QString longText(80, QLatin1Char('W'));
    frame->SetReadout(longText);
    const int widest = frame->ReadoutWidth();
    EXPECT_EQ(widest, metrics.horizontalAdvance(longText));
    EXPECT_GT(widest, widened);
    // contentsRect leaves out the pane's border and margins, so this checks the room for the text
    // itself and not just the outer width.
    EXPECT_GE(frame->ReadoutPane().contentsRect().width(), widest) << "the text fits";
    frame->SetReadout(QStringLiteral("A:1"));
    EXPECT_EQ(frame->ReadoutWidth(), widest);
    EXPECT_EQ(frame->ReadoutPane().text(), QStringLiteral("A:1"));
    // Lets the status bar lay itself out again after the short text; the actual width, not only
    // the recorded one, must hold.
    QCoreApplication::processEvents();
    EXPECT_GE(frame->ReadoutPane().width(), widest);
}

TEST_F(Frame, AHighlightedItemShowsItsPromptThenReady) {
    QMenuBar *bar = frame->GetMenu();
    QMenu *amp = Amp();
    bar->setActiveAction(bar->actions()[kAmpMenuPos]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return amp->isVisible(); }, 5000));
    // Making an item active highlights it as the pointer or arrow keys would, without choosing it,
    // so the prompts change while the settings stay as they are.
    amp->setActiveAction(Item(32791));
    EXPECT_EQ(frame->MessageText(), QStringLiteral("Fixed Amp"));
    amp->setActiveAction(Item(32794));
    EXPECT_EQ(frame->MessageText(), QStringLiteral("Clip On/Off"));
    amp->setActiveAction(Item(5000));
    // An item without a prompt must replace the previous item's "Clip On/Off"; otherwise that text
    // would seem to describe the gain item.
    EXPECT_EQ(frame->MessageText(), QStringLiteral("Ready")) << "a gain item has no prompt";
    amp->setActiveAction(Item(32799));
    EXPECT_EQ(frame->MessageText(), QStringLiteral("Gain=1"));
    amp->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->MessageText(), QStringLiteral("Ready"));
    // currentMessage is Qt's own temporary status message. It must stay empty, because the prompts
    // belong in the frame's message pane.
    EXPECT_TRUE(frame->StatusBar()->currentMessage().isEmpty());
}

TEST_F(Frame, ShiftReleaseOnTheFrameEndsTheCrosshair) {
    ShowTrace();
    // MoveMouse holds no modifier, so the lock is switched on for the move to draw a crosshair.
    SetScrollLock(true);
    const QPoint at = PlotMiddle();
    MoveMouse(&Trace(), at.x(), at.y());
    ASSERT_NE(Trace().CrosshairPos().x, -1) << "a crosshair is drawn";
    // The release goes to the frame, not to the trace window, so the frame has to pass it on. A
    // position of -1 in both coordinates means that no crosshair is drawn.
    QTest::keyRelease(frame.get(), Qt::Key_Shift);
    EXPECT_EQ(Trace().CrosshairPos().x, -1);
    EXPECT_EQ(Trace().CrosshairPos().y, -1);
    QTest::keyRelease(frame.get(), Qt::Key_Shift); // a second time does nothing
    EXPECT_EQ(Trace().CrosshairPos().x, -1);
    SetScrollLock(false);
}

TEST_F(Frame, PrintRunsThePrintJobOverTheFrame) {
    ShowTrace();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    QWidget *parent = nullptr;
    // The hook stands in for the user at the print dialog: it picks the last entry of the printer
    // list, which must be the one that prints to PDF, enters the file, accepts and returns the
    // dialog's result.
    CPrintJob::SetDialogHook([&](CPrintDlg &dlg) {
        parent = dlg.parentWidget();
        auto *printers = GetDlgItemAs<QComboBox>(&dlg, CPrintDlg::IDC_PRINTER);
        dlg.SelectEntry(printers->count() - 1);
        EXPECT_TRUE(dlg.PrintsToPdf());
        GetDlgItemAs<QLineEdit>(&dlg, CPrintDlg::IDC_PDF_FILE)->setText(path);
        dlg.accept();
        return dlg.result();
    });
    Item(32805)->trigger();
    // The hook is static and its lambda refers to this test's local variables, so it must be
    // cleared before they go out of scope.
    CPrintJob::SetDialogHook({});
    // parent stays null if the hook never ran, so this also shows that the dialog was reached.
    EXPECT_EQ(parent, frame.get());
    // QFileInfo gives a size of 0 for a missing file, so one check covers both a file that was not
    // written and an empty one.
    EXPECT_GT(QFileInfo(path).size(), 0) << "the page was printed";
}

TEST_F(Frame, ExitClosesTheFrame) {
    Item(32802)->trigger();
    // The frame object is still read after Exit, so closing may hide the window but must not
    // delete it.
    EXPECT_FALSE(frame->isVisible());
}

} // namespace
