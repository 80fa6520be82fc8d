/*
 * Sets the trace window up and takes it down, and holds helpers for editing the display list,
 * keeping track of the current trace, finding the band under a point, and bundling the state to
 * draw as a TraceScene. Traces are named in two ways here: by index in Traces(), as m_currentTrace
 * is, and by position in the display list, which the hit tests return. DisplayPositionOf turns the
 * first into the second.
 */
#include "display_ui/trace_wnd.h"

#include <algorithm>

#include "display/display_list.h"
#include "display/trace.h"
#include "display/trace_draw.h"
#include "display_ui/load_progress_panel.h"
#include "display_ui/readout_wnd.h"
#include "files/file_load.h"
#include "platform/key_state.h"

CTraceWnd::CTraceWnd(QWidget *parent)
    : CSurfaceWnd(parent, kSceneBackdrop), m_timeReadout(new CReadoutWnd(this)),
      m_ampReadout(new CReadoutWnd(this)),
      m_progress(new CLoadProgressPanel(this, [this] { CancelLoad(); })) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true); // miniSEED files dropped on the window are opened
    // The crosshair follows Scroll Lock presses, wherever the focus is when they happen.
    TrackScrollLock();
    m_axisHeight = TraceAxisHeight();
    ConnectModel();
    ConnectLive();
}

CTraceWnd::~CTraceWnd() {
    // The worker's end is posted to this window: no load or file read may outlive it.
    m_fileLoad.reset();
    m_model.CancelLoad();
    // m_model is the first member declared and so the last destroyed; a callback still set could
    // then reach members already gone.
    m_model.m_onLoadEnded = nullptr;
    m_model.m_onBusy = nullptr;
}

void CTraceWnd::SelectTraces() {
    DisplayList().KeepMarked();
    Redraw();
}

void CTraceWnd::DeleteTraces() {
    DisplayList().RemoveMarked();
    Redraw();
}

void CTraceWnd::OriginalTraces() {
    // Cleared first so that no trace is listed twice; three traces then give 0, 1, 2 whatever was
    // listed before.
    DisplayList().Clear();
    for (size_t i = 0; i < Traces().size(); ++i)
        DisplayList().Append(int32_t(i));
    Redraw();
}

void CTraceWnd::SelectAllTraces() {
    DisplayList().MarkAll();
    InvalidateRect(nullptr, false);
}

void CTraceWnd::DeleteAllTraces() {
    DisplayList().UnmarkAll();
    InvalidateRect(nullptr, false);
}

void CTraceWnd::Print() {
    if (m_printJob)
        m_printJob();
}

void CTraceWnd::SetCurrentTrace(int32_t index) {
    if (index == m_currentTrace || DisplayPositionOf(index) < 0)
        return;
    m_currentTrace = index;
    const CRect labels{0, 0, kLabelWidth + 4, Height()};
    InvalidateRect(&labels, false);
    NotifyViewChanged();
}

std::optional<TraceIdentity> CTraceWnd::CurrentTraceIdentity() const {
    if (m_currentTrace < 0 || size_t(m_currentTrace) >= Traces().size())
        return std::nullopt;
    const CTrace &trace = *Traces()[size_t(m_currentTrace)];
    return TraceIdentity{trace.m_station, trace.m_channel, trace.m_location};
}

// Takes the identity that CurrentTraceIdentity gave before the rebuild. When the stream is gone
// the index stays -1, which KeepCurrentTraceShown can replace; the frame is not told here.
void CTraceWnd::FollowCurrentTrace(const std::optional<TraceIdentity> &current) {
    // Rebuilding the traces renumbers them, and a trace made for a newly ticked channel may
    // reuse the memory of one just removed: the current trace is found again by its stream.
    m_currentTrace = -1;
    if (!current)
        return;
    for (size_t i = 0; i < Traces().size(); ++i) {
        const CTrace &trace = *Traces()[i];
        if (trace.m_station == current->station && trace.m_channel == current->channel &&
            trace.m_location == current->location)
            m_currentTrace = int32_t(i);
    }
}

int CTraceWnd::DisplayPositionOf(int32_t traceIndex) const {
    return DisplayList().PositionOf(traceIndex);
}

void CTraceWnd::KeepCurrentTraceShown() {
    const int32_t before = m_currentTrace;
    // Cast to size_t, -1 becomes a huge number, so the second test covers having no current trace
    // as well as an index past the end.
    if (DisplayPositionOf(m_currentTrace) < 0 || size_t(m_currentTrace) >= Traces().size())
        m_currentTrace = DefaultCurrentTrace(Scene());
    if (m_currentTrace != before)
        NotifyViewChanged();
}

int CTraceWnd::LaidOutCount() const {
    // Positions past the last layout have no rectangle from it: with 8 laid out, a list cut to 5
    // gives 5, and one grown to 10 still gives 8.
    return std::min(m_laidOut, DisplayList().GetCount());
}

int CTraceWnd::LabelHitTest(int32_t x, int32_t ly) const {
    if (x > kLabelWidth || x <= 0)
        return -1;
    for (int p = 0; p < LaidOutCount(); ++p) {
        const CTrace *trace = DisplayedTrace(Traces(), DisplayList(), p);
        // Lifted y grows upward, so lower is the smaller value; both edges count, and a point
        // between two plots hits no label.
        if (trace && trace->m_plotRect.lower <= ly && ly <= trace->m_plotRect.upper)
            return p;
    }
    return -1;
}

int CTraceWnd::PlotHitTest(int32_t x, int32_t ly) const {
    for (int p = 0; p < LaidOutCount(); ++p) {
        const CTrace *trace = DisplayedTrace(Traces(), DisplayList(), p);
        if (trace == nullptr)
            continue;
        const LiftedRect &r = trace->m_plotRect;
        if (r.left <= x && x <= r.right && r.lower <= ly && ly <= r.upper)
            return p;
    }
    return -1;
}

PlotRows CTraceWnd::RowsOf(int pos) const {
    const CTrace *trace = DisplayedTrace(Traces(), DisplayList(), pos);
    if (trace == nullptr)
        return {};
    return {trace->m_plotRect.lower, trace->m_plotRect.upper, trace->m_ampMin, trace->m_ampMax};
}

TraceScene CTraceWnd::Scene() const {
    TraceScene scene;
    scene.traces = TraceList(m_model.Traces());
    // This points at the model's own list, so the scene must not outlive the window.
    scene.display = &m_model.DisplayList();
    scene.view = m_model.View();
    scene.settings = m_settings;
    scene.axisHeight = m_axisHeight;
    return scene;
}
