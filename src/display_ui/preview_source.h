#pragma once
// What the preview panel reads from the trace window and asks of it. The panel owns no data: it
// takes the times and the current trace at the moment of use, and hands a click back as a new
// view window for the trace window to load and redraw. The trace window (or whoever connects the
// two) implements this; CTraceWndPreviewSource does it for the trace window.

#include "display/view_window.h"

class CTrace;
class CTraceWnd;

class CPreviewSource {
public:
    virtual ~CPreviewSource() = default;

    /// The view window, -1 .. -1 before the first selection.
    virtual TimeWindow PreviewView() const = 0;
    /// The data extent, -1 .. -1 before the first load.
    virtual TimeWindow PreviewExtent() const = 0;
    /// The trace whose overview the panel shows (the current trace), or null for none.
    virtual const CTrace *PreviewTrace() const = 0;
    /// A click in the panel: view becomes the view window, whose data is then loaded and
    /// redrawn. The extent is left as it is.
    virtual void PreviewMoveView(TimeWindow view) = 0;
};

/// The preview source of a trace window: its view window, extent and current trace; a click
/// reloads the trace window and redraws it.
class CTraceWndPreviewSource : public CPreviewSource {
public:
    explicit CTraceWndPreviewSource(CTraceWnd *traceWnd) : m_traceWnd(traceWnd) {}

    TimeWindow PreviewView() const override;
    TimeWindow PreviewExtent() const override;
    /// Null while the trace window has no current trace.
    const CTrace *PreviewTrace() const override;
    /// Loads the new view window, then redraws (kAfterRedraw).
    void PreviewMoveView(TimeWindow view) override;

private:
    CTraceWnd *m_traceWnd;
};
