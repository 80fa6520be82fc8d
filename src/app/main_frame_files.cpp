// The frame's side of local files: File "Open files..." and files dropped on the frame, both
// handed to the trace window; File "Save data as..." (the samples of the traces in view) and
// "Export picture..." (the trace window's picture), each to a file chosen in a dialog, its
// format from the filter chosen or the name's extension.

#include "app/main_frame.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>

#include "app/export_picture.h"
#include "files/save_traces.h"
#include "platform/message_box.h"

namespace {

const QString kMseedFilter = QStringLiteral("miniSEED (*.mseed)");
const QString kTextFilter = QStringLiteral("Text lines (*.txt)");
const QString kPngFilter = QStringLiteral("PNG picture (*.png)");
const QString kSvgFilter = QStringLiteral("SVG picture (*.svg)");

// The file name chosen with its filter's extension when it has none; which of the two formats
// it names: the name's own extension when it is one of them, else the filter's.
QString Chosen(QString path, const QString &filter, const QString &second, const char *firstExt,
               const char *secondExt, bool *isSecond) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String(secondExt))
        *isSecond = true;
    else if (suffix == QLatin1String(firstExt))
        *isSecond = false;
    else {
        *isSecond = filter == second;
        path += QLatin1Char('.') + QLatin1String(*isSecond ? secondExt : firstExt);
    }
    return path;
}

} // namespace

void CMainFrame::OnOpenFiles() {
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Open files"), QString(),
        QStringLiteral("miniSEED files (*.mseed *.miniseed *.msd *.seed);;All files (*)"));
    m_traceWnd.OpenFiles(files);
}

// A drop on the status bar, the preview or the strip above the traces means the same as one on
// the traces themselves.
void CMainFrame::dragEnterEvent(QDragEnterEvent *event) {
    m_traceWnd.AcceptFileDrag(event);
}

void CMainFrame::dropEvent(QDropEvent *event) {
    m_traceWnd.OpenDroppedFiles(event);
}

void CMainFrame::OnSaveData() {
    QString filter;
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save data as"), QString(),
                                     kMseedFilter + QStringLiteral(";;") + kTextFilter, &filter);
    if (path.isEmpty())
        return;
    bool text = false;
    const std::string file = Chosen(path, filter, kTextFilter, "mseed", "txt", &text).toStdString();
    const TraceList traces(m_traceWnd.Traces());
    std::string error;
    const bool saved =
        text ? SaveTracesAsText(traces, m_traceWnd.DisplayList(), m_traceWnd.View(), file, &error)
             : SaveTracesAsMseed(traces, m_traceWnd.DisplayList(), m_traceWnd.View(), file, &error);
    if (!saved)
        ErrorMessage(this, QString::fromStdString(error), QStringLiteral("Quaver"));
}

void CMainFrame::OnExportPicture() {
    QString filter;
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export picture"), QString(),
                                     kPngFilter + QStringLiteral(";;") + kSvgFilter, &filter);
    if (path.isEmpty())
        return;
    bool svg = false;
    const std::string file = Chosen(path, filter, kSvgFilter, "png", "svg", &svg).toStdString();
    const TraceScene scene = m_traceWnd.PrintScene();
    const int32_t width = m_traceWnd.width(), height = m_traceWnd.height();
    std::string error;
    const bool written = svg ? ExportPictureSvg(scene, width, height, file, &error)
                             : ExportPicturePng(scene, width, height, file, &error);
    if (!written)
        ErrorMessage(this, QString::fromStdString(error), QStringLiteral("Quaver"));
}
