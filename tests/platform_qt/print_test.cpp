// Printing contexts over a PDF writer: device sizes before the document, the document calls and
// the file they produce.

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/print_dc.h"

// Takes a printing context over a PDF writer through a whole document and then reads back the
// file. The page size is asked for before StartDoc, and then StartDoc, StartPage, EndPage and
// EndDoc follow in that order, while calls out of turn are expected to return 0. A target that
// cannot be written makes StartDoc itself return 0, and the later calls do the same.
TEST(PrintDC, ReportsThePageBeforeTheDocumentAndWritesOneNamedPage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    QPdfWriter pdf(path);
    pdf.setResolution(300);
    pdf.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    CPrintDC dc(&pdf);

    const int width = dc.GetDeviceCaps(HORZRES), height = dc.GetDeviceCaps(VERTRES);
    const int widthMm = dc.GetDeviceCaps(HORZSIZE), heightMm = dc.GetDeviceCaps(VERTSIZE);
    EXPECT_GT(width, height); // landscape
    EXPECT_NEAR(widthMm, 297, 1);
    EXPECT_NEAR(heightMm, 210, 1);
    EXPECT_NEAR(float(width) / float(widthMm), 300 / 25.4, 0.2); // pixels per millimetre

    EXPECT_EQ(dc.EndDoc(), 0);
    ASSERT_GT(dc.StartDoc(QStringLiteral("Quaver Output")), 0);
    // A second start is refused and must leave the open document alone: the calls after it still
    // succeed, and the file is searched for the first name.
    EXPECT_EQ(dc.StartDoc(QStringLiteral("again")), 0);
    EXPECT_GT(dc.StartPage(), 0);
    CPen thin(PS_SOLID, 1, RGB(0, 0, 0));
    dc.SelectObject(&thin);
    dc.MoveTo(354, height - 360);
    dc.LineTo(width, height - 360);
    CFont header;
    header.CreateFont(94, FW_NORMAL, true, false, "Helv");
    dc.SelectObject(&header);
    dc.SetBkMode(TRANSPARENT);
    CRect line{0, 236, width, 236 + dc.GetTextExtent(QStringLiteral("Header")).cy};
    dc.DrawText(QStringLiteral("Header"), line, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EXPECT_GT(dc.EndPage(), 0);
    EXPECT_GT(dc.EndDoc(), 0);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), width); // still known after the document

    QFile file(path);
    // The context and the writer are both still alive here, so EndDoc itself must have completed
    // the file.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.startsWith("%PDF"));
    QByteArray utf16("\xFE\xFF", 2); // how PDF writers store text strings
    // Each character becomes two bytes, high byte first, so Q is 00 51. The zero byte needs the
    // counted constructor, because appending it as a string literal would add nothing.
    for (char c : QByteArray("Quaver Output"))
        utf16 += QByteArray(1, '\0') + QByteArray(1, c);
    EXPECT_TRUE(content.contains("(Quaver Output)") || content.contains(utf16))
        << "document name not found in the file";
}

TEST(PrintDC, UnwritableTargetAndUnknownPrinterFailQuietly) {
    QPdfWriter pdf(QStringLiteral("/nonexistent-directory/out.pdf"));
    CPrintDC dc(&pdf);
    EXPECT_EQ(dc.StartDoc(QStringLiteral("Quaver Output")), 0);
    EXPECT_EQ(dc.StartPage(), 0);
    EXPECT_EQ(dc.EndDoc(), 0);
    EXPECT_EQ(OpenPrinter(QStringLiteral("no printer of this name"), true), nullptr);
}
