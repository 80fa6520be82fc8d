/*
 * Runs a document on a paged Qt device, with m_inDoc deciding which calls take effect. StartDoc
 * must succeed before StartPage, and EndDoc closes the painting and attaches the device again, so
 * another document can follow.
 */
#include "platform/print_dc.h"

#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

CPrintDC::CPrintDC(QPagedPaintDevice *device) : m_target(device) {
    SetDevice(device);
}

CPrintDC::~CPrintDC() {
    EndDoc();
}

int CPrintDC::StartDoc(const QString &docName) {
    if (m_inDoc || !m_target)
        return 0;
    if (auto *printer = dynamic_cast<QPrinter *>(m_target))
        printer->setDocName(docName);
    else if (auto *pdf = dynamic_cast<QPdfWriter *>(m_target))
        pdf->setTitle(docName);
    if (!BeginDevice(m_target))
        return 0;
    m_inDoc = true;
    m_pages = 0;
    return 1;
}

int CPrintDC::StartPage() {
    if (!m_inDoc)
        return 0;
    // The first page exists once painting has begun, so newPage is called from the second
    // StartPage on. Breaking here rather than in EndPage avoids a blank last sheet.
    if (m_pages++ > 0 && !m_target->newPage())
        return 0;
    return 1;
}

int CPrintDC::EndPage() {
    return m_inDoc ? 1 : 0;
}

int CPrintDC::EndDoc() {
    if (!m_inDoc)
        return 0;
    // Cleared first, so a repeated EndDoc, such as the destructor's, returns 0 and does nothing.
    m_inDoc = false;
    EndDevice();
    SetDevice(m_target);
    return 1;
}

std::unique_ptr<QPrinter> OpenPrinter(const QString &name, bool landscape) {
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return nullptr;
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return printer;
}
