// The print dialog: its template, the choice between printers and PDF, and what OK keeps.

#include "app/print_dlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/dialog_units.h"
#include "platform/dlg_items.h"
#include "platform/message_box.h"

namespace {

QComboBox *Printers(const CPrintDlg &dlg) {
    return GetDlgItemAs<QComboBox>(&dlg, CPrintDlg::IDC_PRINTER);
}

QLineEdit *Edit(const CPrintDlg &dlg, int id) {
    return GetDlgItemAs<QLineEdit>(&dlg, id);
}

} // namespace

TEST(PrintDlg, TemplateControlsAndTexts) {
    // Both empty arguments matter here: there are no printer names to list and no default printer
    // name.
    CPrintDlg dlg(nullptr, {}, {});
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Print"));
    const DialogBaseUnits units = DialogBaseUnitsOf(DialogFont(8));
    // The size is given in dialog units and mapped through the font's base units, so the expected
    // pixels follow the font on the machine instead of being fixed numbers.
    EXPECT_EQ(dlg.size(), MapDialogRect(units, 0, 0, 289, 170).size());
    const struct {
        int id;
        const char *text;
    } texts[] = {{CPrintDlg::IDC_PRINTER_GROUP, "Printer"},
                 {CPrintDlg::IDC_NAME_LABEL, "&Name:"},
                 {CPrintDlg::IDC_STATUS_LABEL, "Status:"},
                 {CPrintDlg::IDC_TYPE_LABEL, "Type:"},
                 {CPrintDlg::IDC_WHERE_LABEL, "Where:"},
                 {CPrintDlg::IDC_COMMENT_LABEL, "Comment:"},
                 {IDOK, "OK"},
                 {IDCANCEL, "Cancel"}};
    // The ampersand of "&Name:" is part of the expected text, because the mnemonic mark stays in
    // what GetDlgItemText returns. The id is streamed so that a failure tells which control
    // differs.
    for (const auto &t : texts)
        EXPECT_EQ(GetDlgItemText(&dlg, t.id), QString::fromLatin1(t.text)) << t.id;
    QLineEdit *header = Edit(dlg, CPrintDlg::IDC_HEADER);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->size(), MapDialogRect(units, 0, 0, 271, 14).size());
    EXPECT_EQ(header->maxLength(), 255);
    EXPECT_TRUE(GetDlgItemAs<QPushButton>(&dlg, IDOK)->isDefault());
    EXPECT_TRUE(dlg.m_headerText.isEmpty());
}

TEST(PrintDlg, WithoutPrintersPdfIsTheOnlyChoice) {
    CPrintDlg dlg(nullptr, {}, {});
    // The PDF entry is there even with no printers, so the list is not empty and index 0 can be
    // read below.
    ASSERT_EQ(Printers(dlg)->count(), 1);
    EXPECT_EQ(Printers(dlg)->itemText(0), QStringLiteral("Print to PDF file"));
    EXPECT_TRUE(dlg.PrintsToPdf());
    EXPECT_TRUE(dlg.PrinterName().isEmpty());
    EXPECT_TRUE(Edit(dlg, CPrintDlg::IDC_PDF_FILE)->isEnabled());
    // A file name is already proposed before the user types anything; only its ending is fixed
    // here.
    EXPECT_TRUE(dlg.PdfFileName().endsWith(QStringLiteral(".pdf")));
    EXPECT_EQ(GetDlgItemText(&dlg, CPrintDlg::IDC_STATUS), QStringLiteral("Ready"));
    EXPECT_EQ(GetDlgItemText(&dlg, CPrintDlg::IDC_TYPE), QStringLiteral("PDF file"));
}

TEST(PrintDlg, ThePrinterChosenFirstIsTheDefaultOneAndPdfComesLast) {
    // The default is the second name on purpose: a dialog that simply took the first entry would
    // report Alpha. Two printers plus the PDF entry make three, which puts PDF at index 2.
    CPrintDlg dlg(nullptr, {QStringLiteral("Alpha"), QStringLiteral("Beta")},
                  QStringLiteral("Beta"));
    ASSERT_EQ(Printers(dlg)->count(), 3);
    EXPECT_EQ(Printers(dlg)->itemText(2), CPrintDlg::PdfEntryText());
    EXPECT_FALSE(dlg.PrintsToPdf());
    EXPECT_EQ(dlg.PrinterName(), QStringLiteral("Beta"));
    EXPECT_FALSE(Edit(dlg, CPrintDlg::IDC_PDF_FILE)->isEnabled());

    // Changing the selection alone must update the file field and the type text; no other call is
    // made in between.
    Printers(dlg)->setCurrentIndex(2);
    EXPECT_TRUE(dlg.PrintsToPdf());
    EXPECT_TRUE(Edit(dlg, CPrintDlg::IDC_PDF_FILE)->isEnabled());
    EXPECT_EQ(GetDlgItemText(&dlg, CPrintDlg::IDC_TYPE), QStringLiteral("PDF file"));

    // A default that is not in the list falls back to the first printer, not to the PDF entry.
    CPrintDlg unknownDefault(nullptr, {QStringLiteral("Alpha")}, QStringLiteral("Gone"));
    EXPECT_EQ(unknownDefault.PrinterName(), QStringLiteral("Alpha"));
}

TEST(PrintDlg, OkKeepsTheHeaderUpTo255CharactersCancelKeepsNothing) {
    struct Case {
        QString typed;
        QString kept;
    } cases[] = {{QString(), QString()},
                 {QStringLiteral("M 6.1 near the coast & aftershocks"),
                  QStringLiteral("M 6.1 near the coast & aftershocks")},
                 {QString(300, u'x'), QString(255, u'x')}};
    for (const Case &c : cases) {
        // Each case gets a new dialog, so no header carries over from the case before. Having a
        // printer selects Alpha, which keeps the PDF file name out of this test.
        CPrintDlg dlg(nullptr, {QStringLiteral("Alpha")}, {});
        Edit(dlg, CPrintDlg::IDC_HEADER)->setText(c.typed);
        dlg.accept();
        EXPECT_EQ(dlg.result(), IDOK);
        // The 300 characters are cut to 255 by the edit field's maximum length as soon as setText
        // runs, so accept() only has to copy what the field holds.
        EXPECT_EQ(dlg.m_headerText, c.kept);
    }
    CPrintDlg dlg(nullptr, {}, {});
    Edit(dlg, CPrintDlg::IDC_HEADER)->setText(QStringLiteral("not kept"));
    dlg.reject();
    EXPECT_EQ(dlg.result(), IDCANCEL);
    EXPECT_TRUE(dlg.m_headerText.isEmpty());
}

TEST(PrintDlg, PdfWithoutAFileNameAsksForOneAndStaysOpen) {
    std::vector<MessageBoxRequest> boxes;
    // The hook stands in for the real message box, which would wait for a user. It records each
    // request and answers OK at once.
    PlatformSetMessageBoxHook([&](const MessageBoxRequest &r) {
        boxes.push_back(r);
        return IDOK;
    });
    PlatformSetBeepHook([](unsigned) {});
    CPrintDlg dlg(nullptr, {}, {});
    dlg.show();
    // A name made only of blanks counts as no name.
    Edit(dlg, CPrintDlg::IDC_PDF_FILE)->setText(QStringLiteral("   "));
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    // 0 is the result of a dialog that has not been ended; IDOK and IDCANCEL both differ from it.
    EXPECT_EQ(dlg.result(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Print"));
    EXPECT_EQ(boxes[0].icon, unsigned(MB_ICONERROR));

    Edit(dlg, CPrintDlg::IDC_PDF_FILE)->setText(QStringLiteral("/tmp/page.pdf"));
    // The same dialog accepts once a name is given, so the refused attempt leaves it usable.
    dlg.accept();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.PdfFileName(), QStringLiteral("/tmp/page.pdf"));
    PlatformSetMessageBoxHook({});
    PlatformSetBeepHook({});
}
