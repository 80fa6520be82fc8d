// Going back and forward through the views the user left: every change made from the mouse,
// the wheel, the keys, the menus and the preview records the view before it, once it has
// changed something. A load keeps the history; a new channel selection or opened files clear it,
// since the trace indices of its amplitude windows then mean other traces.

#include "display_ui/trace_wnd.h"

#include <algorithm>

#include "display/trace.h"

ViewState CTraceWnd::CurrentViewState() const {
    ViewState state{View(), {}, m_settings.ampMode};
    state.windows.reserve(Traces().size());
    for (const std::unique_ptr<CTrace> &trace : Traces())
        state.windows.push_back(
            {trace->m_ampMin, trace->m_ampMax, trace->m_baseMin, trace->m_baseMax});
    return state;
}

void CTraceWnd::Remembered(const std::function<void()> &change) {
    const ViewState before = CurrentViewState();
    change();
    // A view whose time window is not set yet is no place to go back to.
    if (before.view.end > before.view.begin && CurrentViewState() != before)
        m_history.Record(before);
}

void CTraceWnd::GoBack() {
    if (std::optional<ViewState> state = m_history.Back(CurrentViewState()))
        RestoreView(*state);
}

void CTraceWnd::GoForward() {
    if (std::optional<ViewState> state = m_history.Forward(CurrentViewState()))
        RestoreView(*state);
}

void CTraceWnd::RestoreView(const ViewState &state) {
    const size_t n = std::min(state.windows.size(), Traces().size());
    for (size_t i = 0; i < n; ++i) {
        CTrace &trace = *Traces()[i];
        const TraceWindows &w = state.windows[i];
        trace.m_ampMin = w.ampMin;
        trace.m_ampMax = w.ampMax;
        trace.m_baseMin = w.baseMin;
        trace.m_baseMax = w.baseMax;
    }
    m_settings.ampMode = state.mode;
    if (state.view != View()) {
        // Through the model, as any move: following stops and the window is loaded.
        m_model.MoveViewWindow(state.view.begin, state.view.end, true,
                               kAfterRedraw | kAfterViewChanged);
    } else {
        Redraw();
        NotifyViewChanged();
    }
}
