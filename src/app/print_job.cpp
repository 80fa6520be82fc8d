/*
 * Prints the displayed traces on one page, on a printer or into a PDF file. Control runs from Run,
 * which asks the user, through PrintTo, which opens the device, and Print, which measures it, to
 * PrintPage, which draws. The drawing methods share the page metrics and the header height, so the
 * device must be measured and the header laid out before bands and grid lines are placed. Band
 * heights are "lifted": they count up from the bottom of the page and are subtracted from the page
 * height to give device coordinates.
 */
#include "app/print_job.h"

#include <algorithm>
#include <ctime>

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>

#include "app/print_dlg.h"
#include "display/display_list.h"
#include "display/time_axis.h"
#include "display/trace_draw.h"
#include "platform/message_box.h"
#include "platform/print_dc.h"
#include "util/time.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

// A function-local static is built on first use, so the hook can be set at any time, even during
// static initialisation. It is returned by reference because the setter assigns through it, and
// all jobs share it.
std::function<int(CPrintDlg &)> &DialogHook() {
    static std::function<int(CPrintDlg &)> hook;
    return hook;
}

QString Number(int32_t value) {
    return QString::number(value);
}

void Line(CDC &dc, int x0, int y0, int x1, int y1) {
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
}

} // namespace

// The pens and fonts of the bands, made once per page.
struct CPrintJob::PageTools {
    CPen thin{PS_SOLID, 1, kBlack};
    CPen bar;
    CFont name;
    CFont number;
    int32_t numberX = 0; // where the numbers end and the names' box stops
};

void CPrintJob::SetDialogHook(std::function<int(CPrintDlg &)> hook) {
    DialogHook() = std::move(hook);
}

bool CPrintJob::Run(QWidget *parent) {
    CPrintDlg dlg(parent);
    const int result = DialogHook() ? DialogHook()(dlg) : dlg.DoModal();
    if (result != IDOK)
        return false;
    PrintDestination dest;
    dest.pdf = dlg.PrintsToPdf();
    dest.printer = dlg.PrinterName();
    dest.pdfFile = dlg.PdfFileName();
    // PrintTo reports errors only when it has a parent, so without one the dialog stands in; it
    // lives until Run returns.
    return PrintTo(dest, dlg.m_headerText, parent ? parent : &dlg);
}

bool CPrintJob::PrintTo(const PrintDestination &dest, const QString &header, QWidget *parent) {
    bool printed = false;
    if (dest.pdf) {
        QPdfWriter pdf(dest.pdfFile);
        pdf.setCreator(QStringLiteral("Quaver"));
        // Resolution and page layout are set before the context is measured, because every size on
        // the page follows from them. The zero margins leave the spacing to the margins in the
        // metrics.
        pdf.setResolution(kPdfResolution);
        pdf.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
        CPrintDC dc(&pdf);
        printed = Print(dc, header);
        if (!printed && parent)
            ErrorMessage(parent, QStringLiteral("Cannot write the file %1.").arg(dest.pdfFile),
                         QStringLiteral("Print"));
        return printed;
    }
    // A printer that is gone or cannot be opened ends the command without a word, like
    // Cancel; one that refuses the document is worth telling about.
    const std::unique_ptr<QPrinter> printer = OpenPrinter(dest.printer, true);
    if (!printer)
        return false;
    CPrintDC dc(printer.get());
    printed = Print(dc, header);
    if (!printed && parent)
        ErrorMessage(parent,
                     QStringLiteral("The printer %1 cannot print the page.").arg(dest.printer),
                     QStringLiteral("Print"));
    return printed;
}

bool CPrintJob::Print(CPrintDC &dc, const QString &header) {
    // The metrics are replaced only when all four device sizes are positive; otherwise no document
    // is started and the former metrics stay.
    if (!PrintMetricsOf(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES),
                        dc.GetDeviceCaps(HORZSIZE), dc.GetDeviceCaps(VERTSIZE), &m_metrics))
        return false;
    return PrintPage(dc, header);
}

// A scene without a display list counts as empty. PrintBands then returns no bands, so
// PrintTraceBand, which dereferences the list, is not called.
int CPrintJob::DisplayCount() const {
    return m_scene.display ? m_scene.display->GetCount() : 0;
}

bool CPrintJob::PrintPage(CPrintDC &dc, const QString &header) {
    const PrintMetrics &m = m_metrics;
    if (dc.StartDoc(QString::fromLatin1(kDocumentName)) <= 0)
        return false;
    dc.StartPage();
    dc.SetTextColor(kBlack);
    dc.SetBkMode(TRANSPARENT);
    const int n = DisplayCount();

    CFont headerFont;
    headerFont.CreateFont(m.MmY(8), FW_NORMAL, true, false, "Helv");
    const CFont *previousFont = dc.SelectObject(&headerFont);
    // Measured with the header font selected, and needed below: the bands share the height left
    // under the header, and the grid lines end at its lower edge.
    m_headerHeight = dc.GetTextExtent(header).cy;
    CRect headerBox{0, m.topMargin, m.pageWidth, m.topMargin + m_headerHeight};
    dc.DrawText(header, headerBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);

    PageTools tools;
    tools.bar = CPen(PS_SOLID, m.MmX(1), kBlack);
    tools.name.CreateFont(m.MmY(5), FW_BOLD, false, false, "Helv");
    tools.number.CreateFont(m.MmY(2), FW_THIN, false, false, "Helv");
    // Two millimetres left of the plot: with a left margin of 300 pixels and 10 pixels per
    // millimetre this is 300 - 20 = 280.
    tools.numberX = int32_t(float(m.leftMargin) - 2.0f * m.pxPerMmX);
    const CPen *previousPen = dc.SelectObject(&tools.thin);
    // Bands come from the top of the page down, last display position first. With a bottom margin
    // of 300 and a share of 400 pixels, position 0 starts at lifted y 300 and position 2 at 1100.
    for (const ::PrintBand &band : PrintBands(m, m_headerHeight, n))
        PrintTraceBand(dc, band, tools);

    dc.SelectObject(&tools.thin); // the grid lines
    PrintTimeAxis(dc, m_scene.view.begin, m_scene.view.end, m.leftMargin, m.pageWidth,
                  m.bottomMargin);
    // The earlier font and pen go back into the context while the local ones still exist, so that
    // it is not left holding destroyed objects.
    dc.SelectObject(previousFont);
    PrintFooter(dc);
    dc.SelectObject(previousPen);
    dc.EndPage();
    dc.EndDoc();
    return true;
}

// Draws the curve first and then the scale bar, numbers and name over it. It leaves the name font
// and thin pen selected; PrintPage restores the earlier ones after the last band.
void CPrintJob::PrintTraceBand(CDC &dc, const ::PrintBand &band, const PageTools &tools) {
    const CTrace *trace = DisplayedTrace(m_scene.traces, *m_scene.display, band.position);
    if (!trace)
        return;
    const PrintMetrics &m = m_metrics;
    TracePlacement place;
    place.plot = band.plot;
    place.band = band.band;
    place.height = m.pageHeight;
    place.axisHeight = m.bottomMargin;
    DrawTrace(dc, *trace, m_scene.view, m_scene.settings, place, true);

    const int32_t tickEnd = int32_t(float(m.leftMargin) + 4.0f * m.pxPerMmX);
    dc.SelectObject(&tools.bar);
    Line(dc, m.leftMargin, band.barBottom, m.leftMargin, band.barTop);
    dc.SelectObject(&tools.thin);
    Line(dc, m.leftMargin, band.barBottom, tickEnd, band.barBottom);
    Line(dc, m.leftMargin, band.barTop, tickEnd, band.barTop);

    dc.SetTextColor(kBlack);
    dc.SetBkMode(TRANSPARENT);
    // Selected before measuring, since both the height test below and DrawNumber use the current
    // font.
    dc.SelectObject(&tools.number);
    const QString high = Number(trace->m_ampMax);
    // The numbers are centred on the band's top and bottom: in a band lower than their line
    // (many traces on the page) they would be printed over each other, and are left out.
    if (band.yt - band.yb >= dc.GetTextExtent(high).cy) {
        DrawNumber(dc, tools.numberX, band.yt, high);
        DrawNumber(dc, tools.numberX, band.yb, Number(trace->m_ampMin));
    }

    dc.SelectObject(&tools.name);
    const std::string name = trace->m_station + "::" + trace->m_channel;
    // Lifted y is turned over here: with a page height of 2000, a band from 300 to 700 gives a box
    // from 1300 down to 1700.
    CRect box{5, m.pageHeight - band.yt, tools.numberX, m.pageHeight - band.yb};
    dc.DrawText(QString::fromLatin1(name.data(), qsizetype(name.size())), box,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
}

// The size is taken with the font now selected, so the caller must select it first.
void CPrintJob::DrawNumber(CDC &dc, int32_t x, int32_t y, const QString &text) {
    const CSize size = dc.GetTextExtent(text);
    const int32_t H = m_metrics.pageHeight;
    // The two roundings keep the full text height. With H 1000, y 400 and a text 21 high, the top
    // is 1000 - 411 = 589 and the bottom 1000 - 390 = 610.
    CRect box{x - size.cx, H - int32_t(y + (size.cy + 1) / 2), x,
              H - int32_t(double(y) - double(size.cy / 2) + 0.5)};
    dc.DrawText(text, box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void CPrintJob::PrintTimeAxis(CDC &dc, double vb, double ve, int32_t x0, int32_t x1,
                              int32_t bottom) {
    const PrintMetrics &m = m_metrics;
    const int32_t H = m.pageHeight;
    // The step is kept at 1 second or more, so that the ticks advance even when the view window
    // yields a smaller one.
    const int32_t step = std::max<int32_t>(TimeTickStep(vb, ve), 1);
    CFont font;
    font.CreateFont(m.MmY(3), FW_BOLD, false, false, "Helv");
    const CFont *previous = dc.SelectObject(&font);
    const unsigned format = DT_CENTER | DT_NOCLIP | DT_WORD_ELLIPSIS | DT_NOPREFIX;
    char text[UTIL_TIMETEXT_LEN];
    for (int64_t t : TickSeconds(vb, ve, step)) {
        const int32_t x = TickX(t, vb, ve, x0, x1);
        // Both calls write to the same buffer, so the first result is copied into a QString before
        // the second call.
        const QString time = QString::fromLatin1(utilTimeToText(double(t), 15, text));
        const QString date = QString::fromLatin1(utilTimeToText(double(t), 4, text));
        const CSize upper = dc.GetTextExtent(time);
        const CSize lower = dc.GetTextExtent(date);
        // Half the width plus one on each side leaves room for odd widths: 51 pixels around x 100
        // give 74 to 126.
        CRect timeBox{x - (upper.cx / 2 + 1), H - bottom + 1, x + (upper.cx / 2 + 1),
                      H - bottom + 1 + upper.cy};
        CRect dateBox{x - (lower.cx / 2 + 1), H - bottom + upper.cy + 2, x + (lower.cx / 2 + 1),
                      H - bottom + upper.cy + 2 + lower.cy};
        // A label 50 pixels wide at x 20 would begin at -6, so that tick is dropped together with
        // its grid line.
        if (timeBox.left < 0 || dateBox.left < 0)
            continue;
        dc.DrawText(time, timeBox, format);
        dc.DrawText(date, dateBox, format);
        Line(dc, x, m.topMargin + m_headerHeight, x, H - bottom);
    }
    dc.SelectObject(previous);
}

void CPrintJob::PrintFooter(CDC &dc) {
    const PrintMetrics &m = m_metrics;
    CFont font;
    font.CreateFont(m.MmY(3), FW_NORMAL, false, false, "Times New Roman");
    const CFont *previous = dc.SelectObject(&font);
    // The date is formatted by strftime with names from the locale, hence the local 8-bit
    // conversion.
    const QString text =
        QString::fromLocal8Bit(PrintFooterText(m_scene.settings, std::time(nullptr)));
    // The first DrawText only computes the extent of the two lines; the second draws them in a box
    // of that size resting on the page's bottom edge.
    CRect extent{0, 0, 0, 0};
    dc.DrawText(text, extent, DT_CALCRECT | DT_LEFT | DT_NOPREFIX);
    CRect box{0, m.pageHeight - extent.Height(), extent.Width(), m.pageHeight};
    dc.DrawText(text, box, DT_LEFT | DT_NOPREFIX);
    dc.SelectObject(previous);
}
