#pragma once
// CPrintJob: File > "Print". It asks for a printer (CPrintDlg) and puts the trace window's
// display on one landscape page: the header line the user typed, one band per displayed trace
// in display order with its name, amplitude window and scale bar, the curves in black drawn by
// the same routine as on the screen, the time axis with its grid lines, and a footer naming the
// filter, the amplitude mode and the time of printing. Sizes are set in millimetres
// (print_layout.h) and converted with the device's resolution.
//
// A job lives for one command and prints the scene as it is at that moment: the traces, the
// display list, the view window and the settings, amplitude windows included (nothing is
// rescaled for paper). It does not need the window itself, only that state.

#include <cstdint>
#include <functional>

#include <QString>

#include "app/print_layout.h"
#include "display/trace_redraw.h"

class CDC;
class CPrintDC;
class CPrintDlg;
class QWidget;

/// Where the page goes: a printer by name, or a PDF file.
struct PrintDestination {
    bool pdf = false;
    QString printer; ///< with pdf false
    QString pdfFile; ///< with pdf true
};

class CPrintJob {
public:
    /// The document name given to the printer's queue (and a PDF's title).
    static constexpr const char *kDocumentName = "Quaver Output";
    /// Resolution of PDF pages, in pixels per inch.
    static constexpr int kPdfResolution = 300;

    /// A job printing scene, whose traces and display list must outlive it.
    explicit CPrintJob(const TraceScene &scene) : m_scene(scene) {}

    /// "Print": the dialog over parent, then the page on the chosen printer or PDF file. False
    /// after Cancel, for a printer that cannot be opened (both silently), and when the page could
    /// not be started on the device (which the user is told).
    bool Run(QWidget *parent = nullptr);
    /// Prints the page with header on dest, landscape. False when the printer cannot be opened
    /// or the document cannot be started; with parent given, the latter is reported to the user.
    bool PrintTo(const PrintDestination &dest, const QString &header, QWidget *parent = nullptr);
    /// Reads the page size of dc (a context whose document has not started) and prints the
    /// whole document on it. False, drawing nothing, when the device reports no size or its
    /// document cannot start.
    bool Print(CPrintDC &dc, const QString &header);

    /// The document: header, bands, time axis and footer on one page of dc, whose size is in
    /// Metrics(). False when the document cannot start.
    bool PrintPage(CPrintDC &dc, const QString &header);
    /// Ticks of the view window vb .. ve from x0 to x1 below lifted y bottom: the time of day
    /// over the year and day, and a grid line up to the header, both left out where a label
    /// would begin left of the page. Labels may overlap: paper gets every tick.
    void PrintTimeAxis(CDC &dc, double vb, double ve, int32_t x0, int32_t x1, int32_t bottom);
    /// The footer, two lines at the bottom left of the page.
    void PrintFooter(CDC &dc);
    /// Draws text, one line, ending at x and vertically centred on lifted y.
    void DrawNumber(CDC &dc, int32_t x, int32_t y, const QString &text);

    /// The page as last measured.
    const PrintMetrics &Metrics() const { return m_metrics; }
    /// Height of the header line as last measured (an empty header keeps a line's height).
    int32_t HeaderHeight() const { return m_headerHeight; }

    /// Replaces the dialog's modal run (tests): the hook gets the dialog and returns what
    /// DoModal would; an empty function restores the real dialog.
    static void SetDialogHook(std::function<int(CPrintDlg &)> hook);

private:
    struct PageTools;
    int DisplayCount() const;
    void PrintTraceBand(CDC &dc, const ::PrintBand &band, const PageTools &tools);

    TraceScene m_scene;
    PrintMetrics m_metrics;
    int32_t m_headerHeight = 0;
};
