#include "display_ui/preview_source.h"

#include "display_ui/trace_wnd.h"

TimeWindow CTraceWndPreviewSource::PreviewView() const {
    return m_traceWnd->View();
}

TimeWindow CTraceWndPreviewSource::PreviewExtent() const {
    return m_traceWnd->Extent();
}

const CTrace *CTraceWndPreviewSource::PreviewTrace() const {
    const int32_t index = m_traceWnd->CurrentTrace();
    if (index < 0 || size_t(index) >= m_traceWnd->Traces().size())
        return nullptr;
    return m_traceWnd->Traces()[size_t(index)].get();
}

void CTraceWndPreviewSource::PreviewMoveView(TimeWindow view) {
    m_traceWnd->MoveViewWindow(view.begin, view.end, false, kAfterRedraw);
}
