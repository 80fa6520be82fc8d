// Live data in the trace window: following the newest samples of a fetch with no end.

#include "display_ui/trace_wnd.h"

void CTraceWnd::StartLive(double) {}

void CTraceWnd::StartFollowing() {}

void CTraceWnd::StopFollowing() {}

bool CTraceWnd::IsFollowing() const {
    return false;
}

QString CTraceWnd::LiveStatus() const {
    return {};
}
