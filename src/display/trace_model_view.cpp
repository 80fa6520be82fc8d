// The view window operations of the trace model: the menu's expand, contract and shift, the
// moves made by the mouse and the preview panel, and fitting the extent to the data.
#include "display/trace_model.h"

void CTraceModel::ShiftView(double seconds) {
    m_view.begin += seconds;
    m_view.end += seconds;
}

void CTraceModel::ComputeTimeExtent() {
    m_extent = TimeExtentOf(m_traces);
}

void CTraceModel::WidenExtent() {
    m_extent = WidenedExtent(m_extent, m_view);
}

bool CTraceModel::ChangeViewFromMenu(TimeWindow (*change)(TimeWindow)) {
    if (!ViewOperationsAllowed(View(), Extent()))
        return false;
    TimeWindow view = change(View());
    MoveViewWindow(view.begin, view.end, true, kAfterRedraw | kAfterRepaint);
    return true;
}

bool CTraceModel::ExpandHorizontal() {
    return ChangeViewFromMenu(ExpandedView);
}

bool CTraceModel::ContractHorizontal() {
    return ChangeViewFromMenu(ContractedView);
}

bool CTraceModel::ShiftLeft() {
    return ChangeViewFromMenu(ShiftedLeft);
}

bool CTraceModel::ShiftRight() {
    return ChangeViewFromMenu(ShiftedRight);
}

void CTraceModel::MoveViewWindow(double begin, double end, bool widen, unsigned followUp) {
    m_view = {begin, end};
    if (widen)
        WidenExtent();
    LoadData(followUp);
}

void CTraceModel::Fit() {
    const unsigned fit = kAfterExtent | kAfterRedraw | kAfterViewChanged;
    if (IsLoading()) {
        // Fitting the traces now would fit them to nothing: they are empty until the load ends.
        m_followUp |= fit;
        return;
    }
    RunFollowUp(fit);
}
