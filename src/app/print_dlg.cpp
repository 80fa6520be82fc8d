/*
 * Lays out the print dialog in dialog units and turns the user's choice into a printer name or a
 * PDF file name. The list holds the printers followed by one PDF entry, and the position in it
 * decides which of the two applies. A change of selection refreshes the details and enables or
 * disables the PDF controls. OK checks the PDF name and stores the header before the dialog
 * closes, so the caller runs DoModal() first and reads the results afterwards.
 */
#include "app/print_dlg.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include "platform/dialog_units.h"
#include "platform/dlg_items.h"
#include "platform/message_box.h"

namespace {

QString PrinterState(QPrinter::PrinterState state) {
    switch (state) {
    case QPrinter::Idle:
        return QStringLiteral("Ready");
    case QPrinter::Active:
        return QStringLiteral("Printing");
    case QPrinter::Aborted:
        return QStringLiteral("Aborted");
    case QPrinter::Error:
        return QStringLiteral("Error");
    }
    // Reached for a value outside the four states; the status line then stays blank.
    return {};
}

} // namespace

// Asks the system for its printers and hands them to the other constructor, which does the real
// work.
CPrintDlg::CPrintDlg(QWidget *parent)
    : CPrintDlg(parent, QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName()) {
}

CPrintDlg::CPrintDlg(QWidget *parent, const QStringList &printers, const QString &defaultPrinter)
    : QDialog(parent), m_printers(printers) {
    setWindowTitle(QStringLiteral("Print"));
    // CustomizeWindowHint turns off Qt's default title bar buttons, leaving those named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The font must be set before CreateControls(), which derives the size of a dialog unit from
    // it.
    setFont(DialogFont(8));
    CreateControls();
    // A default printer that is not in the list gives -1 and falls back to entry 0: the first
    // printer, or the PDF entry when there are no printers.
    const qsizetype chosen = m_printers.indexOf(defaultPrinter);
    SelectEntry(chosen >= 0 ? int(chosen) : 0);
    // Called directly because choosing entry 0 sends no signal: the box already selected it when
    // its first entry was added.
    OnSelectionChanged();
}

QString CPrintDlg::PdfEntryText() {
    return QStringLiteral("Print to PDF file");
}

void CPrintDlg::CreateControls() {
    const DialogBaseUnits units = DialogBaseUnitsOf(font());
    // Dialog units are a quarter of the font's average character width and an eighth of its
    // height: with 8 by 16 pixel characters, 289 by 170 units make 578 by 340 pixels.
    setFixedSize(MapDialogRect(units, 0, 0, 289, 170).size());

    // Controls in tab order; frames and labels follow and go underneath.
    m_printerBox = Place(new QComboBox(this), units, {52, 18, 218, 14}, IDC_PRINTER);
    // The printers go in first and in the order of m_printers, so a box index is also an index
    // into that list.
    m_printerBox->addItems(m_printers);
    m_printerBox->addItem(PdfEntryText());
    m_pdfFile = Place(new QLineEdit(this), units, {52, 86, 162, 14}, IDC_PDF_FILE);
    m_pdfFile->setText(QDir::current().absoluteFilePath(QStringLiteral("quaver_output.pdf")));
    m_browse = Place(new QPushButton(QStringLiteral("&Browse..."), this), units, {218, 86, 52, 14},
                     IDC_PDF_BROWSE);
    m_header = Place(new QLineEdit(this), units, {7, 124, 271, 14}, IDC_HEADER);
    m_header->setMaxLength(kMaxHeaderLength);
    auto *ok = Place(new QPushButton(QStringLiteral("OK"), this), units, {173, 148, 50, 14}, IDOK);
    ok->setDefault(true);
    auto *cancel =
        Place(new QPushButton(QStringLiteral("Cancel"), this), units, {228, 148, 50, 14}, IDCANCEL);

    auto label = [&](const char *text, TemplateRect r, int id) {
        auto *l = Place(new QLabel(QString::fromLatin1(text), this), units, r, id);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    auto *group = Place(new QGroupBox(QStringLiteral("Printer"), this), units, {7, 4, 271, 104},
                        IDC_PRINTER_GROUP);
    // The buddy makes the label's underlined letter move the focus to the control.
    label("&Name:", {15, 20, 36, 8}, IDC_NAME_LABEL)->setBuddy(m_printerBox);
    label("Status:", {15, 36, 36, 8}, IDC_STATUS_LABEL);
    label("Type:", {15, 48, 36, 8}, IDC_TYPE_LABEL);
    label("Where:", {15, 60, 36, 8}, IDC_WHERE_LABEL);
    label("Comment:", {15, 72, 36, 8}, IDC_COMMENT_LABEL);
    label("&File:", {15, 88, 36, 8}, 0)->setBuddy(m_pdfFile);
    m_status = label("", {52, 36, 218, 8}, IDC_STATUS);
    m_type = label("", {52, 48, 218, 8}, IDC_TYPE);
    m_where = label("", {52, 60, 218, 8}, IDC_WHERE);
    m_comment = label("", {52, 72, 218, 8}, IDC_COMMENT);
    label("Header text", {7, 114, 100, 8}, 0)->setBuddy(m_header);
    // The group box was created after the controls it surrounds and would lie over them and take
    // their clicks.
    group->lower();

    // Connected after the box is filled and the detail labels exist, because OnSelectionChanged()
    // writes to those labels.
    connect(m_printerBox, &QComboBox::currentIndexChanged, this, [this] { OnSelectionChanged(); });
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    m_header->setFocus();
}

// An index outside the list is ignored. Passing on -1 would clear the selection, and PrinterName()
// would then read m_printers at -1.
void CPrintDlg::SelectEntry(int index) {
    if (index >= 0 && index < m_printerBox->count())
        m_printerBox->setCurrentIndex(index);
}

// With three printers, entries 0 to 2 are printers and entry 3 is PDF; with none, entry 0 is
// already PDF.
bool CPrintDlg::PrintsToPdf() const {
    return m_printerBox->currentIndex() >= m_printers.size();
}

QString CPrintDlg::PrinterName() const {
    return PrintsToPdf() ? QString() : m_printers.at(m_printerBox->currentIndex());
}

// Trimming makes a name of nothing but spaces count as empty in accept().
QString CPrintDlg::PdfFileName() const {
    return m_pdfFile->text().trimmed();
}

void CPrintDlg::OnSelectionChanged() {
    const bool pdf = PrintsToPdf();
    m_pdfFile->setEnabled(pdf);
    m_browse->setEnabled(pdf);
    if (pdf) {
        m_status->setText(QStringLiteral("Ready"));
        m_type->setText(QStringLiteral("PDF file"));
        m_where->clear();
        m_comment->clear();
        return;
    }
    // A printer that has gone since the list was made gives a null info, and the details go blank.
    const QPrinterInfo info = QPrinterInfo::printerInfo(PrinterName());
    m_status->setText(info.isNull() ? QString() : PrinterState(info.state()));
    m_type->setText(info.makeAndModel());
    m_where->setText(info.location());
    m_comment->setText(info.description());
}

void CPrintDlg::OnBrowse() {
    const QString name = QFileDialog::getSaveFileName(this, PdfEntryText(), PdfFileName(),
                                                      QStringLiteral("PDF files (*.pdf)"));
    // A cancelled file dialog returns an empty name; the name already in the field then stays.
    if (!name.isEmpty())
        m_pdfFile->setText(name);
}

int CPrintDlg::DoModal() {
    return exec();
}

void CPrintDlg::accept() {
    if (PrintsToPdf() && PdfFileName().isEmpty()) {
        ErrorMessage(this, QStringLiteral("Enter the name of the PDF file to print to."),
                     QStringLiteral("Print"));
        m_pdfFile->setFocus();
        return;
    }
    m_headerText = m_header->text().left(kMaxHeaderLength);
    // Closes with IDOK as the result of exec(), which DoModal() returns and the print job
    // compares.
    done(IDOK);
}

void CPrintDlg::reject() {
    // QDialog::reject() would end exec() with 0 instead of IDCANCEL.
    done(IDCANCEL);
}
