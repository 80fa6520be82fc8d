#pragma once
// CPrintDlg: the "Print" dialog (template 1538) of File > "Print". The user picks one of the
// system's printers, or "Print to PDF file" with a file name, and may type a header line for the
// page. Only the choice of printer counts: the page is always printed landscape with the
// printer's default settings. On a machine without printers the PDF entry is the only one and is
// chosen from the start.

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPrintDlg : public QDialog {
public:
    enum { IDD = 1538 };
    /// Control numbers of template 1538; the PDF file controls are this program's own.
    enum Control : int {
        IDC_PRINTER_GROUP = 1075,
        IDC_NAME_LABEL = 1093,
        IDC_PRINTER = 1139,
        IDC_STATUS_LABEL = 1095,
        IDC_TYPE_LABEL = 1094,
        IDC_WHERE_LABEL = 1097,
        IDC_COMMENT_LABEL = 1096,
        IDC_STATUS = 1099,
        IDC_TYPE = 1098,
        IDC_WHERE = 1101,
        IDC_COMMENT = 1100,
        IDC_HEADER = 1011,
        IDC_PDF_FILE = 1162,
        IDC_PDF_BROWSE = 1163,
    };
    /// Longest header the page takes, in characters.
    static constexpr int kMaxHeaderLength = 255;

    /// The dialog over parent offering the system's printers (the default one chosen) and PDF.
    explicit CPrintDlg(QWidget *parent = nullptr);
    /// The same with the given printer names, defaultPrinter chosen when it is among them.
    CPrintDlg(QWidget *parent, const QStringList &printers, const QString &defaultPrinter);

    /// Runs the dialog modally: IDOK or IDCANCEL.
    int DoModal();
    /// OK: copies the header field (at most kMaxHeaderLength characters) to m_headerText and
    /// closes with IDOK. With PDF chosen and no file name given it says so and stays open.
    void accept() override;
    /// Cancel, Esc and the close box: IDCANCEL.
    void reject() override;

    /// True when "Print to PDF file" is chosen.
    bool PrintsToPdf() const;
    /// The chosen printer's name; empty when PDF is chosen.
    QString PrinterName() const;
    /// The PDF file's name as typed or browsed for.
    QString PdfFileName() const;
    /// Chooses entry index of the printer list (the PDF entry is the last).
    void SelectEntry(int index);
    /// The text of the PDF entry in the printer list.
    static QString PdfEntryText();

    QString m_headerText; ///< the header line, set by OK

private:
    void CreateControls();
    void OnSelectionChanged();
    void OnBrowse();

    QStringList m_printers;
    QComboBox *m_printerBox = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_type = nullptr;
    QLabel *m_where = nullptr;
    QLabel *m_comment = nullptr;
    QLineEdit *m_pdfFile = nullptr;
    QPushButton *m_browse = nullptr;
    QLineEdit *m_header = nullptr;
};
