#pragma once
// Scenes to print, and the printed PDF read back: its text through pdftotext, its pixels through
// pdftoppm at the resolution it was written with, so that one PDF pixel is one image pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "app/print_job.h"
#include "display/display_list.h"
#include "display/trace_samples.h"
#include "platform/print_dc.h"

/// Skips a test that reads printed pages back when poppler's tools are missing.
#define REQUIRE_POPPLER()                                                                          \
    do {                                                                                           \
        if (!QUAVER_HAVE_POPPLER)                                                                  \
            GTEST_SKIP() << "pdftotext, pdftoppm or pdfinfo missing";                              \
    } while (0)

namespace printtest {

/// A time on a whole minute, so that ticks fall on known seconds.
inline constexpr double kT0 = 1700000040.0;

/// Traces, a display order and settings, as the trace window would hand them to printing.
struct Scene {
    std::vector<std::unique_ptr<CTrace>> traces;
    CDisplayList display;
    TimeWindow view{kT0, kT0 + 100.0};
    DisplaySettings settings;

    /// Adds a 10-sample-per-second trace holding a square wave between -1000 and 1000 (five
    /// seconds each) over the view, with the amplitude window -1000 .. 1000. Returns its index.
    int AddSquareWave(const char *station, const char *channel) {
        auto trace = testdraw::MakeTrace(10.0, station, channel);
        std::vector<int32_t> samples;
        for (int i = 0; i <= 1000; ++i)
            samples.push_back((i / 50) % 2 ? 1000 : -1000);
        testdraw::AddSamples(*trace, view.begin, samples);
        trace->m_ampMin = -1000;
        trace->m_ampMax = 1000;
        traces.push_back(std::move(trace));
        return int(traces.size()) - 1;
    }

    TraceScene Get() const {
        TraceScene scene;
        scene.traces = TraceList(traces.data(), traces.size());
        scene.display = &display;
        scene.view = view;
        scene.settings = settings;
        return scene;
    }
};

/// A PDF writer for an A4 landscape page without margins at dpi pixels per inch; 127 gives
/// exactly 5 pixels per millimetre.
inline std::unique_ptr<QPdfWriter> PdfPage(const QString &path, int dpi = 127) {
    auto pdf = std::make_unique<QPdfWriter>(path);
    pdf->setResolution(dpi);
    pdf->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    return pdf;
}

/// Runs program with args; its standard output, or an empty text (with a test failure) when it
/// could not run or failed.
inline QByteArray Run(const char *program, const QStringList &args) {
    QProcess process;
    process.start(QString::fromLatin1(program), args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return process.readAllStandardOutput();
}

/// The text of a PDF, laid out in reading order top to bottom.
inline std::string PdfText(const QString &pdf) {
    return Run(QUAVER_PDFTOTEXT, {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
        .toStdString();
}

/// The first page of a PDF as a grey image at dpi pixels per inch.
inline QImage PdfImage(const QString &pdf, const QString &prefix, int dpi = 127) {
    Run(QUAVER_PDFTOPPM, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                          QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

inline bool Dark(const QImage &image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128;
}

/// The runs of dark pixels down column x above row end (all rows for -1), as first and last row.
inline std::vector<std::pair<int, int>> DarkRunsDown(const QImage &image, int x, int end = -1) {
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < (end < 0 ? image.height() : end); ++y) {
        if (!Dark(image, x, y))
            continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.push_back({y, y});
    }
    return runs;
}

/// The number of dark pixels of row y between columns x0 and x1 (x1 excluded).
inline int DarkAlong(const QImage &image, int y, int x0, int x1) {
    int count = 0;
    for (int x = x0; x < x1; ++x)
        count += Dark(image, x, y) ? 1 : 0;
    return count;
}

/// The most dark pixels between columns x0 and x1 in row y or a row next to it: the renderer
/// may put a one-pixel line on either side of the pixel edge it was drawn along.
inline int DarkAlongNear(const QImage &image, int y, int x0, int x1) {
    return std::max({DarkAlong(image, y - 1, x0, x1), DarkAlong(image, y, x0, x1),
                     DarkAlong(image, y + 1, x0, x1)});
}

/// Text with every run of blanks reduced to one blank.
inline std::string Squeezed(const std::string &text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    return out;
}

} // namespace printtest
