/*
 * Answers the panel's questions by passing them straight to the trace window, and holds no state
 * beyond the pointer to it.
 */
#include "display_ui/preview_source.h"

#include "display_ui/trace_wnd.h"

TimeWindow CTraceWndPreviewSource::PreviewView() const {
    return m_traceWnd->View();
}

TimeWindow CTraceWndPreviewSource::PreviewExtent() const {
    return m_traceWnd->Extent();
}

const CTrace *CTraceWndPreviewSource::PreviewTrace() const {
    return m_traceWnd->Model().TraceAt(m_traceWnd->CurrentTrace());
}

void CTraceWndPreviewSource::PreviewMoveView(TimeWindow view) {
    // The false is the widen flag, so the extent stays unchanged.
    m_traceWnd->MoveViewWindow(view.begin, view.end, false, kAfterRedraw);
}
