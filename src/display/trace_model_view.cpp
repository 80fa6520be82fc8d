// The view window operations of the trace model: the menu's expand, contract and shift, the
// moves made by the mouse and the preview panel, and fitting the extent to the data.
#include "display/trace_model.h"

void CTraceModel::SetView(TimeWindow view) {
    m_viewBegin = view.begin;
    m_viewEnd = view.end;
}

void CTraceModel::SetExtent(TimeWindow extent) {
    m_extentBegin = extent.begin;
    m_extentEnd = extent.end;
}

void CTraceModel::ShiftView(double seconds) {
    m_viewBegin += seconds;
    m_viewEnd += seconds;
}

void CTraceModel::ComputeTimeExtent() {
    TimeWindow extent = TimeExtentOf(m_traces);
    m_extentBegin = extent.begin;
    m_extentEnd = extent.end;
}

void CTraceModel::WidenExtent() {
    TimeWindow extent = WidenedExtent(Extent(), View());
    m_extentBegin = extent.begin;
    m_extentEnd = extent.end;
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
    m_viewBegin = begin;
    m_viewEnd = end;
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
