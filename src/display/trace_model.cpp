#include "display/trace_model.h"

#include <utility>

CTraceModel::~CTraceModel() {
    // The cycle holds pointers to the traces: it must be gone before they are.
    m_load.reset();
}

CTrace *CTraceModel::TraceAt(int32_t index) {
    if (index < 0 || size_t(index) >= m_traces.size())
        return nullptr;
    return m_traces[size_t(index)].get();
}

const CTrace *CTraceModel::TraceAt(int32_t index) const {
    return const_cast<CTraceModel *>(this)->TraceAt(index);
}

int32_t CTraceModel::AddTrace(std::unique_ptr<CTrace> trace) {
    ForgetHeld(); // the new trace holds nothing of the span
    m_traces.push_back(std::move(trace));
    const auto index = int32_t(m_traces.size() - 1);
    m_displayList.Append(index);
    return index;
}

void CTraceModel::SetChannels(const std::vector<ChannelChoice> &channels) {
    LeaveFileMode();
    m_channelSet.SetFromChoices(channels);
}

void CTraceModel::SetServer(const std::string &server, int port) {
    if (server != m_loadSettings.server || port != m_loadSettings.port)
        ForgetHeld(); // another server's samples are not this one's
    m_loadSettings.server = server;
    m_loadSettings.port = port;
}

void CTraceModel::SetLoadSettings(const LoadSettings &settings) {
    if (settings.server != m_loadSettings.server || settings.port != m_loadSettings.port)
        ForgetHeld();
    m_loadSettings = settings;
}

void CTraceModel::ApplySelection(const std::vector<ChannelChoice> &channels, double begin,
                                 double end) {
    // A load still running is replaced; its follow-up is kept for the new one.
    unsigned pending = AbandonLoad();
    LeaveFileMode();
    m_view = {begin, end};
    m_channelSet.SetFromChoices(channels);
    BuildTraces();
    LoadData(pending | kAfterExtent | kAfterRedraw | kAfterViewChanged);
}

void CTraceModel::BuildTraces() {
    // The running load fills the traces about to change; whoever rebuilds them loads anew.
    if (m_load) {
        AbandonLoad();
        SetBusy(false);
    }
    // Traces come and go: the next load fills them all anew.
    ForgetHeld();

    auto findExact = [this](const std::string &station, const CChannelItem &item) {
        for (auto it = m_traces.begin(); it != m_traces.end(); ++it)
            if ((*it)->m_station == station && (*it)->m_channel == item.m_channel &&
                (*it)->m_location == item.m_location)
                return it;
        return m_traces.end();
    };
    for (const auto &entry : m_channelSet.m_stations) {
        for (const auto &item : entry->m_channels) {
            auto found = findExact(entry->m_station, *item);
            if (!item->m_checked) {
                if (found != m_traces.end())
                    m_traces.erase(found);
            } else if (found == m_traces.end()) {
                m_traces.push_back(std::make_unique<CTrace>(entry->m_station, item->m_channel,
                                                            item->m_location, item->m_sampleRate));
            }
        }
    }
    std::erase_if(m_traces, [this](const std::unique_ptr<CTrace> &trace) {
        return !m_channelSet.Contains(trace->m_station, trace->m_channel, trace->m_location);
    });

    m_displayList.Clear();
    for (size_t i = 0; i < m_traces.size(); ++i)
        m_displayList.Append(int32_t(i));
}

void CTraceModel::LoadData(unsigned followUp) {
    followUp |= AbandonLoad();
    EndFollowing();
    if (m_fileMode) {
        // Every sample is held already; as after a load, the preview is drawn anew.
        RunFollowUp(followUp | kAfterViewChanged);
        return;
    }
    if (HeldCovers(m_view)) {
        // As in file mode: the samples are here, and the preview is drawn anew as after a load.
        RunFollowUp(followUp | kAfterViewChanged);
        return;
    }
    m_followUp = followUp;
    m_loadFailure.clear(); // a complaint about an older load no longer applies
    m_loadWindow = m_view;
    const auto pieces = MissingPieces(m_view);
    if (pieces && pieces->empty()) {
        // The view reaches past the span by less than a sample of any trace.
        ExtendHeld(m_view);
        RunFollowUp(followUp | kAfterViewChanged);
        return;
    }
    m_loadAppends = pieces.has_value();
    if (m_loadAppends) {
        m_load = std::make_unique<CLoadCycle>(m_traces, *pieces, m_loadSettings.server,
                                              m_loadSettings.port, m_loadSettings);
    } else {
        ForgetHeld(); // the cycle empties the traces
        m_load =
            std::make_unique<CLoadCycle>(m_traces, m_view.begin, m_view.end, m_loadSettings.server,
                                         m_loadSettings.port, m_loadSettings);
    }
    SetBusy(true);
    m_load->Start(m_onLoadEnded);
}

bool CTraceModel::FinishLoad() {
    if (!m_load || !m_load->Finished())
        return false;
    m_load->Deliver();
    if (m_load->Live())
        EndFollowing();
    m_lastLoadEnd = m_load->End();
    m_lastProgress = m_load->Progress();
    m_loadFailure = m_load->FailureMessage();
    const bool live = m_load->Live();
    m_load.reset();
    if (!live)
        NoteHeld(m_lastLoadEnd);
    // The preview's overview is drawn from the loaded samples: new samples rebuild it, whatever
    // moved the view window.
    unsigned followUp = m_followUp | kAfterViewChanged;
    m_followUp = kAfterNothing;
    SetBusy(false);
    RunFollowUp(followUp);
    return true;
}

bool CTraceModel::WaitForLoad(std::chrono::milliseconds timeout) {
    if (!m_load)
        return false;
    if (timeout == std::chrono::milliseconds::max()) {
        while (!m_load->WaitFinished(std::chrono::hours(1))) {
        }
    } else if (!m_load->WaitFinished(timeout)) {
        return false;
    }
    return FinishLoad();
}

LoadEnd CTraceModel::LoadDataAndWait(unsigned followUp) {
    LoadData(followUp);
    WaitForLoad();
    return m_lastLoadEnd;
}

void CTraceModel::CancelLoad() {
    // The cycle stays in place, unlike in AbandonLoad, so FinishLoad can still deliver what
    // arrived.
    if (m_load)
        m_load->Cancel();
}

std::string CTraceModel::TakeLoadFailure() {
    std::string text;
    text.swap(m_loadFailure);
    return text;
}

LoadProgress CTraceModel::GetLoadProgress() const {
    return m_load ? m_load->Progress() : m_lastProgress;
}

unsigned CTraceModel::AbandonLoad() {
    EndFollowing();
    if (!m_load)
        return kAfterNothing;
    m_load->Discard();
    m_load.reset();
    unsigned dropped = m_followUp;
    m_followUp = kAfterNothing;
    return dropped;
}

void CTraceModel::RunFollowUp(unsigned followUp) {
    // The extent comes first so that the callbacks see the new one. For flags 1 + 2 + 8 = 11 this
    // computes, redraws and notifies the view change; a repaint flag would add nothing.
    if (followUp & kAfterExtent)
        ComputeTimeExtent();
    if ((followUp & kAfterRedraw) && m_onRedraw)
        m_onRedraw();
    if (followUp & kAfterViewChanged)
        NotifyViewChanged();
    else if (followUp & kAfterRepaint)
        NotifyRepaint();
}

void CTraceModel::SetBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (m_onBusy)
        m_onBusy(busy);
}

void CTraceModel::NotifyViewChanged() {
    if (m_onViewChanged)
        m_onViewChanged();
}

void CTraceModel::NotifyRepaint() {
    if (m_onRepaint)
        m_onRepaint();
}
