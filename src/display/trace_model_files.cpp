// Traces read from local files in the trace model. The files' samples are all in memory, so the
// view window operations need no server: a "load" in file mode is only its follow-up, run at
// once on the samples held, and a view outside the data draws empty traces.

#include <utility>

#include "display/trace_model.h"

void CTraceModel::ApplyFiles(std::vector<std::unique_ptr<CTrace>> traces) {
    // The load's cycle holds pointers into the traces about to go; its follow-up is for them.
    AbandonLoad();
    SetBusy(false);
    m_fileMode = true;
    ForgetHeld();
    m_loadFailure.clear();
    m_traces = std::move(traces);
    // The channel set mirrors the traces, so that BuildTraces keeps every one of them.
    m_channelSet.Clear();
    for (const auto &trace : m_traces)
        m_channelSet.AddChannel(trace->m_station, trace->m_channel, trace->m_location,
                                trace->m_sampleRate, 1);
    m_displayList.Clear();
    for (size_t i = 0; i < m_traces.size(); ++i)
        m_displayList.Append(int32_t(i));
    ComputeTimeExtent();
    m_view = m_extent;
    RunFollowUp(kAfterRedraw | kAfterViewChanged);
}

void CTraceModel::LeaveFileMode() {
    if (!m_fileMode)
        return;
    m_fileMode = false;
    // A server's channels replace the files' streams; none of their samples stay.
    m_traces.clear();
    m_displayList.Clear();
}
