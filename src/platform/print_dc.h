#pragma once
// Printing: a CDC over a printer or a PDF writer, with the document and page calls of the
// original print code. The device reports its printable area through GetDeviceCaps from the
// start; drawing begins with StartDoc.

#include <memory>

#include <QString>

#include "platform/dc.h"

class QPagedPaintDevice;
class QPrinter;

class CPrintDC : public CDC {
public:
    /// A context for device (a QPrinter or QPdfWriter), which must outlive it.
    explicit CPrintDC(QPagedPaintDevice *device);
    /// Ends an open document.
    ~CPrintDC() override;

    /// Names the document (the spooler's job name, a PDF's title) and starts drawing. Returns a
    /// positive number, or 0 when the device cannot start (an unwritable file, a failed printer).
    int StartDoc(const QString &docName);
    /// Starts a page: every page after the first begins a new sheet. 0 outside a document.
    int StartPage();
    /// Ends a page. 0 outside a document.
    int EndPage();
    /// Finishes the document and hands it to the printer or file. 0 outside a document.
    int EndDoc();

private:
    QPagedPaintDevice *m_target;
    bool m_inDoc = false;
    int m_pages = 0;
};

/// The printer called name, set up for landscape or portrait pages at its full resolution;
/// null when no printer of that name is known.
std::unique_ptr<QPrinter> OpenPrinter(const QString &name, bool landscape);
