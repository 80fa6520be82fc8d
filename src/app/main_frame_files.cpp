// The frame's side of local files: File "Open files..." and files dropped on the frame, both
// handed to the trace window.

#include "app/main_frame.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>

void CMainFrame::OnOpenFiles() {
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Open files"), QString(),
        QStringLiteral("miniSEED files (*.mseed *.miniseed *.msd *.seed);;All files (*)"));
    m_traceWnd.OpenFiles(files);
}

// A drop on the status bar, the preview or the strip above the traces means the same as one on
// the traces themselves.
void CMainFrame::dragEnterEvent(QDragEnterEvent *event) {
    if (!LocalFilesOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent *event) {
    const QStringList files = LocalFilesOf(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    m_traceWnd.OpenFiles(files);
}
