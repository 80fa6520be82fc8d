// Local files in the whole program: a file named on the command line is on the screen at
// start-up, File "Open files..." chooses files in a file dialog, a drop anywhere on the frame
// opens them, the preview and a printed page show the file's trace, and "Save data as..." and
// "Export picture..." write what is shown in the format the dialog's filter or the name says.

#include "app/quaver_app.h"

#include <libmseed.h>

#include "frame_fixture.h"
#include "print_fixture.h"

#include <cstdlib>

#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

namespace {

constexpr QRgb kYellow = 0xFFFFFF00u;
const QString kDemo = QStringLiteral(QUAVER_DEMO_MSEED);

int CountYellow(const QImage &image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == kYellow;
    return n;
}

bool WaitRead(const CTraceWnd &wnd) {
    return QTest::qWaitFor([&] { return !wnd.IsReadingFiles(); }, 30000);
}

// The demo recording as the trace window shows it: one trace, the whole record in view.
void ExpectDemoShown(CMainFrame &frame) {
    const CTraceWnd &wnd = frame.TraceWnd();
    ASSERT_EQ(wnd.Traces().size(), 1u);
    const CTrace &trace = *wnd.Traces()[0];
    EXPECT_EQ(trace.m_station, "COLA");
    EXPECT_EQ(trace.m_channel, "LHZ");
    EXPECT_FALSE(trace.m_network.empty());
    EXPECT_FALSE(trace.m_segments.empty());
    EXPECT_TRUE(wnd.Model().InFileMode());
    EXPECT_EQ(wnd.View(), wnd.Extent());
    EXPECT_GT(wnd.View().end - wnd.View().begin, 3600.0);
}

TEST(FilesAtStartUp, AFileOnTheCommandLineIsOnTheScreenWithItsPreview) {
    ScopedWorkDir dir;
    CQuaverApp app;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("quaver"), QStringLiteral("-Embedding"), kDemo}));
    CMainFrame &frame = *app.MainWnd();
    ASSERT_TRUE(WaitRead(frame.TraceWnd()));
    ExpectDemoShown(frame);
    QCoreApplication::sendPostedEvents();
    frame.TraceWnd().UpdateWindow();
    EXPECT_GT(CountYellow(frame.TraceWnd().Surface()), 200);
    // The overview strip is drawn from the held samples of the whole record.
    frame.PreviewWnd().UpdateWindow();
    EXPECT_GT(CountYellow(frame.PreviewWnd().Surface()), 100);
    // "Embedding" still turns the splash off while a file is named.
    EXPECT_FALSE(app.CommandLine().m_bShowSplash);
    CSplashScreen::EnableSplashScreen(true);
}

class FilesFrame : public FrameTest {};

TEST_F(FilesFrame, OpenFilesChoosesMiniSeedFilesInAFileDialog) {
    QStringList filters;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        dialog->selectFile(kDemo);
        static_cast<QDialog *>(dialog)->accept();
    });
    ASSERT_TRUE(SendCommand(frame.get(), ID_OPEN_FILES));
    EXPECT_EQ(filters,
              (QStringList{QStringLiteral("miniSEED files (*.mseed *.miniseed *.msd *.seed)"),
                           QStringLiteral("All files (*)")}));
    ASSERT_TRUE(WaitRead(Trace()));
    ExpectDemoShown(*frame);
    EXPECT_EQ(Item(ID_OPEN_FILES)->statusTip(),
              QStringLiteral("Open miniSEED files and show their traces"));
}

TEST_F(FilesFrame, CancellingTheDialogOpensNothing) {
    QTimer::singleShot(0, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            static_cast<QDialog *>(dialog)->reject();
    });
    ASSERT_TRUE(SendCommand(frame.get(), ID_OPEN_FILES));
    EXPECT_FALSE(Trace().IsReadingFiles());
    EXPECT_TRUE(Trace().Traces().empty());
}

TEST_F(FilesFrame, FilesDroppedOnTheFrameGoToTheTraceWindow) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(kDemo)});
    const QPoint at = frame->PreviewWnd().mapTo(frame.get(), QPoint(100, 10));
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(frame.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(frame.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(WaitRead(Trace()));
    ExpectDemoShown(*frame);
}

TEST_F(FilesFrame, AFileIsPrintedOnAPage) {
    REQUIRE_POPPLER();
    Trace().OpenFiles({kDemo});
    ASSERT_TRUE(WaitRead(Trace()));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PrintDestination dest;
    dest.pdf = true;
    dest.pdfFile = dir.filePath(QStringLiteral("file.pdf"));
    CPrintJob job(Trace().PrintScene());
    ASSERT_TRUE(job.PrintTo(dest, QStringLiteral("COLA from a file")));
    const std::string text = printtest::PdfText(dest.pdfFile);
    EXPECT_NE(text.find("COLA::LHZ"), std::string::npos) << text;
    EXPECT_NE(text.find("2010058"), std::string::npos) << "day 58 of 2010 on the axis";
}

// Chooses name in the save dialog that opens next, with the filter at index filter.
void SaveAs(const QString &name, int filter) {
    QTimer::singleShot(0, [name, filter] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->selectNameFilter(dialog->nameFilters().value(filter));
        dialog->selectFile(name);
        static_cast<QDialog *>(dialog)->accept();
    });
}

// Samples of a miniSEED file, all records, through libmseed.
int64_t MseedSamples(const std::string &path) {
    MSTraceGroup *group = nullptr;
    if (ms_readtraces(&group, const_cast<char *>(path.c_str()), 0, -1.0, -1.0, 1, 1, 1, 0) !=
        MS_NOERROR)
        return -1;
    int64_t n = 0;
    for (MSTrace *t = group->traces; t != nullptr; t = t->next)
        n += t->numsamples;
    mst_freegroup(&group);
    return n;
}

TEST_F(FilesFrame, SaveDataWritesTheViewAsMiniSeedOrTextByFilterOrName) {
    Trace().OpenFiles({kDemo});
    ASSERT_TRUE(WaitRead(Trace()));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int64_t held = 0;
    for (const auto &segment : Trace().Traces()[0]->m_segments)
        held += segment->m_count;
    // The filter adds its extension to a bare name; the view is the whole record.
    SaveAs(dir.filePath(QStringLiteral("cola")), 0);
    ASSERT_TRUE(SendCommand(frame.get(), ID_SAVE_DATA));
    EXPECT_EQ(MseedSamples(dir.filePath(QStringLiteral("cola.mseed")).toStdString()), held);
    // A name ending in .txt is text whatever the filter.
    SaveAs(dir.filePath(QStringLiteral("cola.txt")), 0);
    ASSERT_TRUE(SendCommand(frame.get(), ID_SAVE_DATA));
    QFile text(dir.filePath(QStringLiteral("cola.txt")));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = text.readAll().split('\n');
    EXPECT_EQ(lines.size() - 1, held);
    EXPECT_TRUE(lines[0].startsWith("COLA.LHZ.00 2010-02-27T")) << lines[0].toStdString();
}

TEST_F(FilesFrame, ExportPictureWritesThePngOrTheSvgOfTheWindow) {
    Trace().OpenFiles({kDemo});
    ASSERT_TRUE(WaitRead(Trace()));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SaveAs(dir.filePath(QStringLiteral("cola")), 0);
    ASSERT_TRUE(SendCommand(frame.get(), ID_EXPORT_PICTURE));
    const QImage png(dir.filePath(QStringLiteral("cola.png")), "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), Trace().size());
    EXPECT_GT(CountYellow(png), 200);
    SaveAs(dir.filePath(QStringLiteral("cola")), 1);
    ASSERT_TRUE(SendCommand(frame.get(), ID_EXPORT_PICTURE));
    QFile svg(dir.filePath(QStringLiteral("cola.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().contains("<svg"));
}

// The main window with the demo recording opened from its file, written only when
// QUAVER_SCREENSHOT_DIR names a directory.
TEST_F(FilesFrame, Screenshot) {
    const char *shots = std::getenv("QUAVER_SCREENSHOT_DIR");
    if (shots == nullptr)
        GTEST_SKIP() << "QUAVER_SCREENSHOT_DIR not set";
    frame->showNormal();
    frame->setGeometry(QRect(0, 0, 1400, 850));
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->size() == QSize(1400, 850); }, 10000));
    Trace().OpenFiles({kDemo});
    ASSERT_TRUE(WaitRead(Trace()));
    QCoreApplication::processEvents();
    Trace().UpdateWindow();
    const QImage image = frame->grab().toImage();
    const QString path = QString::fromLocal8Bit(shots) + QStringLiteral("/file_view.png");
    EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

} // namespace
