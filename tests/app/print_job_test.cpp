// The printed page read back from PDF: its texts through pdftotext, its geometry in the pixels
// pdftoppm renders at the resolution the page was printed with (5 pixels per millimetre).

#include "app/print_job.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "app/print_dlg.h"
#include "display/time_axis.h"
#include "platform/dlg_items.h"
#include "platform/message_box.h"
#include "print_fixture.h"

using namespace printtest;

namespace {

// Traces whose display order differs from their order in the list, so that a page printed in
// list order shows up.
class PrintedPage : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_POPPLER();
        ASSERT_TRUE(dir.isValid());
        scene.view = {kT0 + 2.5, kT0 + 102.5}; // ticks every 10 s, none on the left margin
        const int aaa = scene.AddSquareWave("AAA", "BHZ");
        const int bbb = scene.AddSquareWave("BBB", "BHN");
        const int ccc = scene.AddSquareWave("CCC", "BHE");
        const int ddd = scene.AddSquareWave("DDD", "LHZ");
        for (int trace : {ccc, aaa, ddd, bbb})
            scene.display.Append(trace);
        scene.settings.ampMode = AmplitudeMode::Fixed;
        scene.settings.filterIndex = -1;
    }

    // Prints the scene at 127 pixels per inch into name; the job that did it stays in job.
    QString PrintToPdf(const char *name, const QString &header) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        auto pdf = PdfPage(path);
        CPrintDC dc(pdf.get());
        job = std::make_unique<CPrintJob>(scene.Get());
        EXPECT_TRUE(job->Print(dc, header));
        return path;
    }

    QTemporaryDir dir;
    Scene scene;
    std::unique_ptr<CPrintJob> job;
};

struct CaughtBoxes {
    CaughtBoxes() {
        PlatformSetMessageBoxHook([this](const MessageBoxRequest &r) {
            boxes.push_back(r);
            return IDOK;
        });
        PlatformSetBeepHook([](unsigned) {});
    }
    ~CaughtBoxes() {
        PlatformSetMessageBoxHook({});
        PlatformSetBeepHook({});
    }
    std::vector<MessageBoxRequest> boxes;
};

// Resets the print dialog hook when a test ends, whatever happens in it.
struct DialogHook {
    explicit DialogHook(std::function<int(CPrintDlg &)> hook) {
        CPrintJob::SetDialogHook(std::move(hook));
    }
    ~DialogHook() { CPrintJob::SetDialogHook({}); }
};

// Picks the PDF entry, the last of the printer list whatever printers the machine has.
void ChoosePdf(CPrintDlg &dlg) {
    dlg.SelectEntry(GetDlgItemAs<QComboBox>(&dlg, CPrintDlg::IDC_PRINTER)->count() - 1);
    ASSERT_TRUE(dlg.PrintsToPdf());
}

size_t Find(const std::string &text, const std::string &part) {
    const size_t at = text.find(part);
    EXPECT_NE(at, std::string::npos) << "\"" << part << "\" not in the page:\n" << text;
    return at;
}

// The footer's second line for some moment between before and after.
bool FooterTimeBetween(const std::string &text, const DisplaySettings &settings, std::time_t before,
                       std::time_t after) {
    const std::string page = Squeezed(text);
    for (std::time_t t = before; t <= after; ++t) {
        const std::string footer = PrintFooterText(settings, t);
        if (page.find(Squeezed(footer.substr(footer.find('\n') + 1))) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST_F(PrintedPage, BandsInDisplayOrderUnderTheHeaderWithAxisAndFooter) {
    const std::time_t before = std::time(nullptr);
    const QString path = PrintToPdf("page.pdf", QStringLiteral("Aftershocks, station group 7"));
    const std::time_t after = std::time(nullptr);
    const PrintMetrics &m = job->Metrics();
    ASSERT_FLOAT_EQ(m.pxPerMmX, 5.0f);
    ASSERT_FLOAT_EQ(m.pxPerMmY, 5.0f);
    ASSERT_EQ(m.leftMargin, 150);

    const std::string text = PdfText(path);
    const size_t header = Find(text, "Aftershocks, station group 7");
    // Highest display position first: BBB (3), DDD (2), AAA (1), CCC (0) on the axis.
    const size_t b = Find(text, "BBB::BHN"), d = Find(text, "DDD::LHZ");
    const size_t a = Find(text, "AAA::BHZ"), c = Find(text, "CCC::BHE");
    EXPECT_LT(header, b);
    EXPECT_LT(b, d);
    EXPECT_LT(d, a);
    EXPECT_LT(a, c);
    Find(text, "-1000");
    // 1700000050 is 2023-11-14 22:14:10 UTC, day 318: the second tick.
    const size_t tick = Find(text, "22:14:10");
    EXPECT_LT(c, tick);
    Find(text, "2023318");
    const size_t footer = Find(text, "Filter:none, Amp:Fixed");
    EXPECT_LT(tick, footer);
    EXPECT_TRUE(FooterTimeBetween(text, scene.settings, before, after)) << text;

    const QImage page = PdfImage(path, dir.filePath(QStringLiteral("page")));
    // The renderer rounds the page's size in points up to whole pixels.
    ASSERT_NEAR(page.width(), m.pageWidth, 1);
    ASSERT_NEAR(page.height(), m.pageHeight, 1);
    const std::vector<PrintBand> bands = PrintBands(m, job->HeaderHeight(), 4);
    // The scale bars, 1 mm wide about the left margin; left of the margin nothing else is drawn
    // in that column above the axis.
    const auto bars = DarkRunsDown(page, m.leftMargin - 1, m.pageHeight - m.bottomMargin);
    ASSERT_EQ(bars.size(), 4u);
    const int32_t H = m.pageHeight;
    for (size_t i = 0; i < 4; ++i) {
        const PrintBand &band = bands[i];
        EXPECT_NEAR(bars[i].first, band.barTop, 4) << "band " << band.position;
        EXPECT_NEAR(bars[i].second, band.barBottom, 4) << "band " << band.position;
        // The square wave lies along the plot's upper and lower edges half of the time.
        const int plotWidth = m.pageWidth - m.leftMargin;
        EXPECT_GT(DarkAlongNear(page, H - band.plot.upper, m.leftMargin + 1, m.pageWidth),
                  plotWidth / 3);
        EXPECT_GT(DarkAlongNear(page, H - band.plot.lower, m.leftMargin + 1, m.pageWidth),
                  plotWidth / 3);
        // The top 5 mm of the band stay empty but for the grid lines.
        const int gapRow = H - (band.yt + m.MmY(2.5f));
        EXPECT_LT(DarkAlong(page, gapRow, m.leftMargin + 1, m.pageWidth), 30)
            << "band " << band.position;
    }
    // The highest band ends right under the header, the lowest sits on the axis.
    EXPECT_EQ(H - (bands.front().yb + PrintBandHeight(m, job->HeaderHeight(), 4)),
              m.topMargin + job->HeaderHeight());
    EXPECT_EQ(bands.back().yb, m.bottomMargin);
}

TEST_F(PrintedPage, ManyTracesKeepTheirCurvesOutOfTheTimeAxis) {
    scene.display.Clear();
    PrintToPdf("axis.pdf", QStringLiteral("Header"));
    const QImage axisOnly =
        PdfImage(dir.filePath(QStringLiteral("axis.pdf")), dir.filePath(QStringLiteral("axis")));
    const PrintMetrics &m = job->Metrics();
    // The tick labels under the lowest band, right of the scale bars and above the footer (whose
    // time may differ between the pages): what traces add there is a curve in the axis.
    const int top = m.pageHeight - m.bottomMargin + 2, bottom = top + m.MmY(15);
    const int left = m.leftMargin + m.MmX(1);
    for (int count : {29, 40}) {
        SCOPED_TRACE(std::to_string(count) + " traces");
        scene.display.Clear();
        while (scene.display.GetCount() < count) {
            const std::string name = "S" + std::to_string(scene.display.GetCount());
            scene.display.Append(scene.AddSquareWave(name.c_str(), "BHZ"));
        }
        const std::string file = "many" + std::to_string(count);
        const QString path = PrintToPdf((file + ".pdf").c_str(), QStringLiteral("Header"));
        const QImage page = PdfImage(path, dir.filePath(QString::fromStdString(file)));
        ASSERT_EQ(page.size(), axisOnly.size());
        int changed = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < page.width(); ++x)
                changed += Dark(page, x, y) != Dark(axisOnly, x, y) ? 1 : 0;
        EXPECT_EQ(changed, 0);
        // Bands this low cannot hold a trace's two amplitude numbers apart.
        EXPECT_EQ(PdfText(path).find("1000"), std::string::npos);
    }
}

TEST_F(PrintedPage, NothingDisplayedPrintsHeaderAxisAndFooterOnly) {
    scene.display.Clear();
    const QString path = PrintToPdf("empty.pdf", QStringLiteral("Nothing selected"));
    const std::string text = PdfText(path);
    Find(text, "Nothing selected");
    Find(text, "22:14:10");
    Find(text, "Filter:none, Amp:Fixed");
    EXPECT_EQ(text.find("::"), std::string::npos) << text;
    const QImage page = PdfImage(path, dir.filePath(QStringLiteral("empty")));
    const PrintMetrics &m = job->Metrics();
    EXPECT_TRUE(DarkRunsDown(page, m.leftMargin - 1, m.pageHeight - m.bottomMargin).empty())
        << "no scale bar";
}

TEST_F(PrintedPage, AnEmptyHeaderStillTakesALine) {
    PrintToPdf("with.pdf", QStringLiteral("Header"));
    const int32_t withText = job->HeaderHeight();
    PrintToPdf("without.pdf", QString());
    EXPECT_GT(withText, 0);
    EXPECT_EQ(job->HeaderHeight(), withText);
}

TEST_F(PrintedPage, TicksTooCloseToTheLeftEdgeLoseLabelAndGridLine) {
    PrintToPdf("metrics.pdf", QStringLiteral("Header"));
    const PrintMetrics &m = job->Metrics();
    const int32_t top = m.topMargin + job->HeaderHeight();
    QImage image(m.pageWidth, m.pageHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        CDC dc(&image);
        CPen thin(PS_SOLID, 1, RGB(0, 0, 0));
        dc.SelectObject(&thin);
        // A tick at the view's begin falls on x 0: its labels would begin left of the page.
        job->PrintTimeAxis(dc, kT0, kT0 + 100.0, 0, m.pageWidth, m.bottomMargin);
    }
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    EXPECT_TRUE(DarkRunsDown(gray, 0).empty()) << "the tick at x 0 has no grid line";
    const int32_t second = TickX(int64_t(kT0) + 10, kT0, kT0 + 100.0, 0, m.pageWidth);
    const auto grid = DarkRunsDown(gray, second);
    ASSERT_FALSE(grid.empty());
    EXPECT_EQ(grid.front().first, top) << "grid lines start under the header";
    EXPECT_EQ(grid.front().second, m.pageHeight - m.bottomMargin - 1) << "and end on the axis";
}

TEST_F(PrintedPage, NumbersEndAtTheirXCentredOnTheirHeight) {
    PrintToPdf("metrics.pdf", QStringLiteral("Header"));
    const PrintMetrics &m = job->Metrics();
    QImage image(m.pageWidth, m.pageHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    CFont font;
    font.CreateFont(40, FW_NORMAL, false, false, "Helv");
    {
        CDC dc(&image);
        dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        job->DrawNumber(dc, 600, 500, QStringLiteral("-88888"));
    }
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "nothing drawn";
    EXPECT_LE(right, 600);
    EXPECT_GE(right, 595);
    EXPECT_NEAR((top + bottom) / 2.0, m.pageHeight - 500, 4.0);
}

TEST_F(PrintedPage, RunPrintsToThePdfFileChosenInTheDialog) {
    scene.settings.ampMode = AmplitudeMode::Auto;
    scene.settings.filterIndex = 3;
    const QString path = dir.filePath(QStringLiteral("chosen.pdf"));
    DialogHook hook([&](CPrintDlg &dlg) {
        ChoosePdf(dlg);
        GetDlgItemAs<QLineEdit>(&dlg, CPrintDlg::IDC_PDF_FILE)->setText(path);
        GetDlgItemAs<QLineEdit>(&dlg, CPrintDlg::IDC_HEADER)->setText(QStringLiteral("Run header"));
        dlg.accept();
        return dlg.result();
    });
    CPrintJob job(scene.Get());
    ASSERT_TRUE(job.Run());
    const std::string text = PdfText(path);
    Find(text, "Run header");
    Find(text, "Filter:1.0 LP, Amp:Auto");
    const std::string info = Squeezed(printtest::Run(QUAVER_PDFINFO, {path}).toStdString());
    Find(info, "Title: Quaver Output");
    EXPECT_NEAR(job.Metrics().pxPerMmX, CPrintJob::kPdfResolution / 25.4, 0.05);
    EXPECT_GT(job.Metrics().pageWidth, job.Metrics().pageHeight) << "landscape";
}

TEST_F(PrintedPage, CancelAndUnknownPrinterPrintNothingSilently) {
    CaughtBoxes caught;
    {
        DialogHook hook([](CPrintDlg &dlg) {
            dlg.reject();
            return dlg.result();
        });
        CPrintJob job(scene.Get());
        EXPECT_FALSE(job.Run());
    }
    PrintDestination printer;
    printer.printer = QStringLiteral("no printer of this name");
    CPrintJob job(scene.Get());
    EXPECT_FALSE(job.PrintTo(printer, QStringLiteral("x")));
    EXPECT_TRUE(caught.boxes.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(PrintedPage, AFileThatCannotBeWrittenIsReported) {
    CaughtBoxes caught;
    const QString path = QStringLiteral("/nonexistent-directory/page.pdf");
    DialogHook hook([&](CPrintDlg &dlg) {
        ChoosePdf(dlg);
        GetDlgItemAs<QLineEdit>(&dlg, CPrintDlg::IDC_PDF_FILE)->setText(path);
        dlg.accept();
        return dlg.result();
    });
    CPrintJob job(scene.Get());
    EXPECT_FALSE(job.Run());
    ASSERT_EQ(caught.boxes.size(), 1u);
    EXPECT_TRUE(caught.boxes[0].text.contains(path)) << caught.boxes[0].text.toStdString();
    EXPECT_EQ(caught.boxes[0].icon, unsigned(MB_ICONERROR));
    EXPECT_FALSE(QFile::exists(path));
}
