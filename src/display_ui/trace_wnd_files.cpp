// The trace window's side of local files: the read on a worker thread with the progress panel,
// the hand-over of its traces to the model, the one message box for what could not be read,
// and files dropped on the window.

#include "display_ui/trace_wnd.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMimeData>
#include <QUrl>

#include "display_ui/load_progress_panel.h"
#include "files/file_load.h"
#include "platform/message_box.h"

QStringList LocalFilesOf(const QMimeData *data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile());
    return files;
}

QString CTraceWnd::FileProgressText(const FileLoadProgress &progress) {
    constexpr double kMegabyte = 1024.0 * 1024.0;
    const int percent = progress.bytesTotal > 0
                            ? int(100.0 * double(progress.bytesRead) / double(progress.bytesTotal))
                            : 0;
    QString text = QStringLiteral("Reading files: %1 of %2 MB (%3 %)")
                       .arg(double(progress.bytesRead) / kMegabyte, 0, 'f', 1)
                       .arg(double(progress.bytesTotal) / kMegabyte, 0, 'f', 1)
                       .arg(percent);
    if (!progress.file.empty())
        text += QLatin1Char('\n') + QFileInfo(QFile::decodeName(progress.file.c_str())).fileName();
    return text;
}

QString CTraceWnd::FileProblemsText(const std::vector<std::string> &problems) {
    QString text = QStringLiteral("Some of the data could not be read:");
    const size_t shown = std::min(problems.size(), size_t(kProblemLines));
    for (size_t i = 0; i < shown; ++i)
        text += QLatin1Char('\n') + QString::fromStdString(problems[i]);
    if (problems.size() > shown)
        text += QStringLiteral("\nand %1 more").arg(problems.size() - shown);
    return text;
}

void CTraceWnd::OpenFiles(const QStringList &paths) {
    if (paths.isEmpty())
        return;
    std::vector<std::string> files;
    for (const QString &path : paths)
        files.push_back(QFile::encodeName(path).toStdString());
    m_fileLoad.reset(); // a read still running is cancelled, and its end no longer counts
    m_fileLoad = std::make_unique<CFileLoad>(std::move(files));
    OnBusy(true);
    // Called on the worker thread: only post. A call left over from a replaced read finds the
    // new one unfinished and does nothing.
    m_fileLoad->Start([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_fileLoad && m_fileLoad->Finished())
                    FinishFileRead();
            },
            Qt::QueuedConnection);
    });
}

void CTraceWnd::FinishFileRead() {
    MseedFileData data = m_fileLoad->Take();
    m_fileLoad.reset();
    OnBusy(m_model.IsLoading());
    if (!data.traces.empty()) {
        const std::optional<TraceIdentity> current = CurrentTraceIdentity();
        m_currentTrace = -1; // the indices are about to mean other traces
        m_history.Clear();
        m_model.ApplyFiles(std::move(data.traces));
        // The stream that was current stays so when the files have it too.
        const int32_t drawn = m_currentTrace;
        FollowCurrentTrace(current);
        if (m_currentTrace < 0)
            m_currentTrace = drawn;
        if (m_currentTrace != drawn) {
            InvalidateRect(nullptr, false);
            NotifyViewChanged();
        }
    }
    // After the traces are drawn, so that the box covers the picture the user is left with.
    if (!data.problems.empty())
        ErrorMessage(this, FileProblemsText(data.problems), QStringLiteral("Quaver"));
}

void CTraceWnd::AcceptFileDrag(QDragEnterEvent *event) {
    if (!LocalFilesOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CTraceWnd::OpenDroppedFiles(QDropEvent *event) {
    const QStringList files = LocalFilesOf(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    OpenFiles(files);
}

void CTraceWnd::dragEnterEvent(QDragEnterEvent *event) {
    AcceptFileDrag(event);
}

void CTraceWnd::dropEvent(QDropEvent *event) {
    OpenDroppedFiles(event);
}
