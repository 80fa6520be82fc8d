// The whole program, as a seismologist uses it: Quaver starts the way the quaver program starts
// it, in a working directory whose quaver.ini names an in-process halod serving COLA's record of
// the Chile earthquake of 2010-02-27 and one synthetic channel. Channels and the interval are
// chosen in the real selection dialog with mouse clicks and typed digits, the samples travel
// over loopback into the trace window, and the menus, the cursor readout, printing and Exit are
// used as the user would. The samples are checked against libmseed's own decoding of the file.
//
// With QUAVER_SCREENSHOT_DIR set, the main window is also written there as main_window.png.

#include <gtest/gtest.h>

#include <libmseed.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include "app/print_dlg.h"
#include "display_ui/preview_wnd.h"
#include "print_fixture.h"
#include "program_fixture.h"
#include "util/time.h"

namespace {

// The interval chosen in the dialog, 2010-02-27 06:55:00 to 07:55:00 UTC: the P waves, the
// S waves and the surface waves at COLA, inside the hour and ten minutes the file holds.
constexpr double kBegin = 1267253700.0;
constexpr double kEnd = 1267257300.0;
constexpr const char *kBeginDigits = "02272010065500"; // MM.DD.YYYY hour:min:sec
constexpr const char *kEndDigits = "02272010075500";

// The file's stream and the synthetic one.
constexpr Channel kCola{"COLA", "LHZ", "00"};
constexpr Channel kSyn{"SYN", "BHZ", "00"};

constexpr QRgb kTraceYellow = qRgb(255, 255, 0);

// Every sample of the demo file with begin <= t <= end, in file order, as libmseed decodes it.
std::vector<int32_t> LibmseedSamples(double begin, double end) {
    std::vector<int32_t> samples;
    MSRecord *msr = nullptr;
    while (ms_readmsr(&msr, QUAVER_DEMO_MSEED, 0, nullptr, nullptr, 1, 1, 0) == MS_NOERROR) {
        if (msr->sampletype != 'i' || msr->samprate <= 0.0)
            continue;
        const double t0 = double(msr->starttime) / HPTMODULUS;
        const auto *data = static_cast<const int32_t *>(msr->datasamples);
        for (int64_t i = 0; i < msr->numsamples; ++i) {
            const double t = t0 + double(i) / msr->samprate;
            if (t >= begin && t <= end)
                samples.push_back(data[i]);
        }
    }
    ms_readmsr(&msr, nullptr, 0, nullptr, nullptr, 0, 0, 0);
    return samples;
}

// A time stamp from the readout's "Feb 27, 2010 07:27:50.270"; -1 when the text is not one.
double ParseReadoutTime(const std::string &text) {
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char month[4] = {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0, msec = 0;
    if (std::sscanf(text.c_str(), "%3s %d, %d %d:%d:%d.%d", month, &day, &year, &hour, &minute,
                    &second, &msec) != 7)
        return -1.0;
    for (int m = 0; m < 12; ++m)
        if (std::strcmp(month, kMonths[m]) == 0) {
            const int yday = utilMonthDayToYday(year, m + 1, day);
            return utilComposeTime(year, yday, hour, minute, second, 0) + msec / 1000.0;
        }
    return -1.0;
}

class EndToEnd : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        HalodConfig config;
        config.mseedFiles = {QUAVER_DEMO_MSEED};
        // Over the whole hour and ten minutes of the file.
        config.synthetic = {
            Synthetic(kSyn.station, kSyn.channel, kSyn.location, 20.0, 1267253400.0, 1267257600.0)};
        Serve(config, "[GAIN]\ngain0=x2\ngain1=/2\n");
    }

    // In the dialog: Query server, tick the channels of stations, type the interval, View data.
    void SelectInDialog(CSelectDlg &dlg, const std::vector<Channel> &channels) {
        QueryServer(dlg);
        auto *stations = GetDlgItemAs<CListCtrl>(&dlg, IDC_STATION_LIST);
        ASSERT_NE(stations, nullptr);
        ASSERT_EQ(stations->GetItemCount(), 2) << "COLA and SYN";
        TickChannels(dlg, channels);
        TypeTime(dlg, IDC_START_TIME, kBeginDigits);
        TypeTime(dlg, IDC_END_TIME, kEndDigits);
        ClickButton(dlg, IDC_VIEW_DATA);
        EXPECT_TRUE(messages.boxes.empty()) << messages.boxes[0].text.toStdString();
        EXPECT_EQ(dlg.result(), int(IDOK));
    }

    // Starts the program, chooses channels through the dialog and waits for their samples.
    void StartAndLoad(const std::vector<Channel> &channels = {kCola, kSyn}) {
        Start();
        ASSERT_NO_FATAL_FAILURE(
            WithSelectionDialog([&](CSelectDlg &dlg) { SelectInDialog(dlg, channels); }));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Trace().IsLoading(); }, 120000))
            << "the load did not end";
        ASSERT_EQ(Trace().Model().GetLastLoadEnd(), LoadEnd::Complete);
        ASSERT_EQ(Trace().DisplayList().GetCount(), int(channels.size()));
    }

    // The trace window as it shows now.
    QImage Screen() const {
        Trace().UpdateWindow();
        return Trace().Surface().copy();
    }
    // The part of image inside the plot rectangle of display position pos.
    QImage PlotOf(const QImage &image, int pos) const {
        const LiftedRect &r = Shown(pos).m_plotRect;
        const int h = Trace().Geometry().height;
        return image.copy(QRect(QPoint(r.left, h - r.upper), QPoint(r.right, h - r.lower)));
    }
    // The columns of plot that hold trace-coloured pixels.
    static int DrawnColumns(const QImage &plot) {
        int columns = 0;
        for (int x = 0; x < plot.width(); ++x)
            for (int y = 0; y < plot.height(); ++y)
                if (plot.pixel(x, y) == kTraceYellow) {
                    ++columns;
                    break;
                }
        return columns;
    }
};

TEST_F(EndToEnd, StartsThenLoadsTheChannelsChosenInTheDialogAndDrawsThem) {
    CMainFrame &frame = Start();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Quaver(VEX)"));
    EXPECT_EQ(Menu(kAmpMenuPos)->title(), QStringLiteral("Ampl:A"));
    EXPECT_EQ(CSplashScreen::Instance(), nullptr) << "-Embedding: no splash";
    EXPECT_TRUE(Trace().Traces().empty());

    WithSelectionDialog([&](CSelectDlg &dlg) { SelectInDialog(dlg, {kCola, kSyn}); });
    // The view window is the typed interval at once; the samples follow.
    EXPECT_EQ(Trace().View().begin, kBegin);
    EXPECT_EQ(Trace().View().end, kEnd);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Trace().IsLoading(); }, 120000));
    ASSERT_EQ(Trace().Model().GetLastLoadEnd(), LoadEnd::Complete);
    EXPECT_TRUE(messages.boxes.empty());

    // One trace per ticked channel, in the catalogue's order from the bottom band up.
    ASSERT_EQ(Trace().Traces().size(), 2u);
    ASSERT_EQ(Trace().DisplayList().GetCount(), 2);
    EXPECT_EQ(Name(Shown(0)), Name(kCola));
    EXPECT_EQ(Name(Shown(1)), Name(kSyn));

    // Every sample of the interval, exactly as libmseed decodes the file and as the server
    // holds the synthetic channel.
    const std::vector<int32_t> decoded = LibmseedSamples(kBegin, kEnd);
    ASSERT_EQ(decoded.size(), 3600u) << "one sample a second over the hour";
    const CTrace *colaTrace = Find(kCola), *synTrace = Find(kSyn);
    ASSERT_NE(colaTrace, nullptr);
    ASSERT_NE(synTrace, nullptr);
    const CTrace &cola = *colaTrace;
    EXPECT_EQ(AllSamples(cola), decoded);
    EXPECT_DOUBLE_EQ(cola.m_sampleRate, 1.0);
    const std::vector<int32_t> synthetic =
        server->Expected(kSyn.station, kSyn.channel, kSyn.location, kBegin, kEnd);
    ASSERT_EQ(synthetic.size(), 72001u);
    EXPECT_EQ(AllSamples(*synTrace), synthetic);
    ExpectContiguous(cola);
    ExpectContiguous(*synTrace);

    // Mode Auto: each trace's window is the range of its samples in the view.
    const auto [lowest, highest] = std::minmax_element(decoded.begin(), decoded.end());
    EXPECT_EQ(cola.m_ampMin, *lowest);
    EXPECT_EQ(cola.m_ampMax, *highest);

    // Both bands are drawn: the curve crosses (nearly) every column of its plot.
    const QImage screen = Screen();
    for (int pos = 0; pos < 2; ++pos) {
        const QImage plot = PlotOf(screen, pos);
        ASSERT_GT(plot.width(), 100) << pos;
        EXPECT_GT(DrawnColumns(plot), plot.width() * 9 / 10) << pos;
    }
    // The preview panel shows the current trace's overview under the view box.
    EXPECT_TRUE(frame.PreviewWnd().Range().valid);
}

TEST_F(EndToEnd, AmplitudeModeFilterAndGainFromTheMenus) {
    ASSERT_NO_FATAL_FAILURE(StartAndLoad());
    const QImage plain = PlotOf(Screen(), 0);

    ChooseFromMenu(kAmpMenuPos, QStringLiteral("Fixed"));
    EXPECT_EQ(Menu(kAmpMenuPos)->title(), QStringLiteral("Ampl:Fx"));
    EXPECT_EQ(Trace().Settings().ampMode, AmplitudeMode::Fixed);
    ChooseFromMenu(kAmpMenuPos, QStringLiteral("Auto0"));
    EXPECT_EQ(Menu(kAmpMenuPos)->title(), QStringLiteral("Ampl:A0"));
    EXPECT_EQ(Trace().Settings().ampMode, AmplitudeMode::Auto0);
    EXPECT_TRUE(FindCommand(Menu(kAmpMenuPos), ID_AMP_AUTO0)->isChecked());
    EXPECT_FALSE(FindCommand(Menu(kAmpMenuPos), ID_AMP_AUTO)->isChecked());
    for (int pos = 0; pos < 2; ++pos) {
        EXPECT_EQ(Shown(pos).m_ampMin, -Shown(pos).m_ampMax) << "symmetric about zero, " << pos;
        EXPECT_GT(Shown(pos).m_ampMax, 0) << pos;
    }

    // "0.1 LP": filter row 1; COLA's long-period picture replaces the raw one.
    ChooseFromMenu(kFiltersMenuPos, QStringLiteral("0.1 LP"));
    EXPECT_EQ(Trace().Settings().filterIndex, 1);
    const QImage filtered = PlotOf(Screen(), 0);
    ASSERT_EQ(filtered.size(), plain.size());
    EXPECT_NE(filtered, plain);
    EXPECT_GT(DrawnColumns(filtered), filtered.width() * 9 / 10);

    // The gain items of quaver.ini: GAINx2 doubles the gain and halves every window.
    const int32_t half = Shown(0).m_ampMax;
    ChooseFromMenu(kAmpMenuPos, QStringLiteral("GAINx2"));
    EXPECT_EQ(Trace().Settings().gain, 2.0);
    EXPECT_NEAR(Shown(0).m_ampMax, half / 2.0, 1.0);
    EXPECT_NE(PlotOf(Screen(), 0), filtered);
    ChooseFromMenu(kAmpMenuPos, QStringLiteral("GAIN/2"));
    EXPECT_EQ(Trace().Settings().gain, 1.0);
    EXPECT_EQ(Shown(0).m_ampMax, half);
    EXPECT_EQ(Menu(kAmpMenuPos)->title(), QStringLiteral("Ampl:A0")) << "gain keeps the mode";

    ChooseFromMenu(kFiltersMenuPos, QStringLiteral("none"));
    EXPECT_EQ(Trace().Settings().filterIndex, -1);
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(EndToEnd, TheCursorReadoutGoesToTheStatusBar) {
    ASSERT_NO_FATAL_FAILURE(StartAndLoad());
    CMainFrame &frame = Frame();
    const int paneBefore = frame.ReadoutPane().width();
    const QString blanks = frame.ReadoutPane().text();
    EXPECT_EQ(blanks.trimmed(), QString()) << "the pane starts with its blanks";

    // Over COLA's band, a third of the way along the plot.
    const CTrace &cola = Shown(0);
    const LiftedRect &r = cola.m_plotRect;
    const int h = Trace().Geometry().height;
    const int x = r.left + (r.right - r.left) / 3;
    const int ly = r.lower + (r.upper - r.lower) * 3 / 4;
    QTest::mouseMove(&Trace(), QPoint(x, h - ly));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.ReadoutPane().text().startsWith("A:"); }, 10000))
        << frame.ReadoutPane().text().toStdString();

    const std::string text = frame.ReadoutPane().text().toStdString();
    int amplitude = 0;
    char rest[64] = {};
    ASSERT_EQ(std::sscanf(text.c_str(), "A:%d T:%63[^\n]", &amplitude, rest), 2) << text;
    const double t = ParseReadoutTime(rest);
    ASSERT_GT(t, 0.0) << text;
    EXPECT_GT(t, kBegin);
    EXPECT_LT(t, kEnd);
    // The time under the cursor and the count at its row of COLA's window.
    const TraceGeometry &g = Trace().Geometry();
    const double expected =
        kBegin + (kEnd - kBegin) * (x - g.plotLeft) / double(g.plotRight - g.plotLeft);
    EXPECT_NEAR(t, expected, 0.0015) << text;
    const double a = double(cola.m_ampMax - cola.m_ampMin) * (ly - r.lower) / (r.upper - r.lower) +
                     cola.m_ampMin + 0.5;
    EXPECT_EQ(amplitude, int(a)) << text;
    EXPECT_GT(amplitude, 0) << "above the middle of an Auto window around the signal";

    // The pane has grown to the text, measured with the status bar's font.
    const int textWidth =
        QFontMetrics(frame.StatusBar()->font()).horizontalAdvance(frame.ReadoutPane().text());
    EXPECT_GT(frame.ReadoutPane().width(), paneBefore);
    EXPECT_GE(frame.ReadoutWidth(), textWidth);
    EXPECT_GE(frame.ReadoutPane().contentsRect().width(), textWidth);

    // Leaving the traces for the label strip keeps the last text, and the pane keeps its width.
    const int paneAfter = frame.ReadoutPane().width();
    QTest::mouseMove(&Trace(), QPoint(20, h - ly));
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.ReadoutPane().text().toStdString(), text);
    EXPECT_EQ(frame.ReadoutPane().width(), paneAfter);
}

TEST_F(EndToEnd, PrintsTheDisplayToAPdfFile) {
    REQUIRE_POPPLER();
    ASSERT_NO_FATAL_FAILURE(StartAndLoad());
    ChooseFromMenu(kFiltersMenuPos, QStringLiteral("0.1 LP"));
    ChooseFromMenu(kAmpMenuPos, QStringLiteral("Auto0"));

    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString path = out.filePath(QStringLiteral("chile.pdf"));
    bool asked = false;
    CPrintJob::SetDialogHook([&](CPrintDlg &dlg) {
        asked = true;
        auto *printers = GetDlgItemAs<QComboBox>(&dlg, CPrintDlg::IDC_PRINTER);
        dlg.SelectEntry(printers->count() - 1);
        EXPECT_EQ(printers->currentText(), CPrintDlg::PdfEntryText());
        EXPECT_TRUE(dlg.PrintsToPdf());
        GetDlgItemAs<QLineEdit>(&dlg, CPrintDlg::IDC_PDF_FILE)->setText(path);
        auto *header = GetDlgItemAs<QLineEdit>(&dlg, CPrintDlg::IDC_HEADER);
        QTest::keyClicks(header, QStringLiteral("COLA, Chile earthquake"));
        dlg.accept();
        return dlg.result();
    });
    ChooseFromMenu(kFileMenuPos, QStringLiteral("Print"));
    CPrintJob::SetDialogHook({});
    ASSERT_TRUE(asked) << "File > Print asked for a printer";
    ASSERT_TRUE(QFileInfo::exists(path));

    const std::string text = printtest::PdfText(path);
    const size_t header = text.find("COLA, Chile earthquake");
    const size_t syn = text.find("SYN::BHZ"), cola = text.find("COLA::LHZ");
    ASSERT_NE(header, std::string::npos) << text;
    ASSERT_NE(cola, std::string::npos) << text;
    // One band per trace, the highest display position on top.
    EXPECT_LT(header, syn);
    EXPECT_LT(syn, cola);
    EXPECT_EQ(text.find("SYN::BHZ", syn + 1), std::string::npos) << text;
    EXPECT_EQ(text.find("COLA::LHZ", cola + 1), std::string::npos) << text;
    EXPECT_NE(text.find("2010058"), std::string::npos) << "day 58 of 2010 on the axis";
    EXPECT_NE(text.find("Filter:0.1 LP, Amp:Auto0"), std::string::npos) << text;
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(EndToEnd, ExitEndsTheEventLoop) {
    ASSERT_NO_FATAL_FAILURE(StartAndLoad({kCola}));
    // File > Exit from inside the running event loop, as in the program; a loop that Exit does
    // not end is ended after a while with another code.
    QTimer::singleShot(0, [this] { ChooseFromMenu(kFileMenuPos, QStringLiteral("Exit")); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(60000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(Frame().isVisible());
}

// The main window at a desktop size with COLA's record of the earthquake through "0.1 LP", the
// cursor over the surface waves; written only when QUAVER_SCREENSHOT_DIR names a directory.
TEST_F(EndToEnd, MainWindowScreenshot) {
    const char *shots = std::getenv("QUAVER_SCREENSHOT_DIR");
    if (shots == nullptr)
        GTEST_SKIP() << "QUAVER_SCREENSHOT_DIR not set";
    CMainFrame &frame = Start();
    frame.showNormal();
    frame.setGeometry(QRect(0, 0, 1400, 850));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.size() == QSize(1400, 850); }, 10000));
    ASSERT_NO_FATAL_FAILURE(
        WithSelectionDialog([&](CSelectDlg &dlg) { SelectInDialog(dlg, {kCola}); }));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Trace().IsLoading(); }, 120000));
    ASSERT_EQ(Trace().Model().GetLastLoadEnd(), LoadEnd::Complete);
    ASSERT_EQ(Trace().DisplayList().GetCount(), 1);
    ChooseFromMenu(kFiltersMenuPos, QStringLiteral("0.1 LP"));

    const CTrace &cola = Shown(0);
    const LiftedRect &r = cola.m_plotRect;
    const int x = r.left + (r.right - r.left) * 85 / 100;
    const int ly = r.lower + (r.upper - r.lower) * 2 / 3;
    QTest::mouseMove(&Trace(), QPoint(x, Trace().Geometry().height - ly));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return frame.ReadoutPane().text().startsWith("A:"); }, 10000));
    Trace().UpdateWindow();
    QCoreApplication::processEvents();

    const QImage image = frame.grab().toImage();
    ASSERT_EQ(image.size(), QSize(1400, 850));
    const QString path = QString::fromLocal8Bit(shots) + QStringLiteral("/main_window.png");
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

} // namespace
