#pragma once
// The trace window's state apart from anything drawn: the channel set, the traces, the display
// list, the view window and the data extent, and the load cycle that fills the traces. The
// window owns one model, calls its operations from its command and mouse handlers, and connects
// the callbacks below to its own drawing and to the frame's notifications.
//
// Everything here belongs to the user-interface thread. A load runs on a worker thread of its
// own (load_cycle.h); the model learns that it has ended when the window calls FinishLoad,
// which the window arranges from m_onLoadEnded (called on the worker thread). Only then do the
// traces receive their samples and the follow-up of the operation run: the extent computed if
// asked for, Redraw, and the frame notified. An operation that starts a new load while one runs
// replaces it: the old fetch is cancelled and its samples dropped, but its follow-up is kept
// and merged into the new one, so that (for example) a new channel selection still gets its
// extent computed when a shift interrupts its load.
//
// Samples once loaded are held (trace_model_held.cpp): the model keeps one time span that every
// trace holds completely, the windows of the loads that completed. A view inside it needs no
// fetch and the follow-up runs at once, as in file mode; a view reaching past it fetches only
// the parts before and after it, appended to the segments held; a view apart from it, a new
// channel selection, another server or live data load anew from empty traces.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/channel_set.h"
#include "display/display_list.h"
#include "display/load_cycle.h"
#include "display/trace.h"
#include "display/view_window.h"

/// What runs when a load has delivered its samples; flags to combine.
enum AfterLoad : unsigned {
    kAfterNothing = 0,
    kAfterExtent = 1,      ///< ComputeTimeExtent
    kAfterRedraw = 2,      ///< the window's Redraw
    kAfterRepaint = 4,     ///< NotifyRepaint (the preview's view box moved)
    kAfterViewChanged = 8, ///< NotifyViewChanged (the preview rebuilds; implies a repaint)
};

/// What one batch of live data changed: TakeLiveArrivals's result.
struct LiveStep {
    uint64_t segments = 0; ///< segments that arrived
    /// Per trace (index into Traces()): the earliest begin of the samples that arrived for it,
    /// +inf for a trace that received none.
    std::vector<double> dirtyFrom;
    TimeWindow previousView; ///< the view window before the batch
    uint64_t released = 0;   ///< segments let go because they fell out of the retained span
};

class CTraceModel {
public:
    CTraceModel() = default;
    /// Cancels a running load and waits for it.
    ~CTraceModel();
    CTraceModel(const CTraceModel &) = delete;
    CTraceModel &operator=(const CTraceModel &) = delete;

    /// After OK of the selection dialog: the view window becomes begin .. end, the channel set
    /// is replaced by the chosen channels, the traces are reconciled with it and loaded; then
    /// the extent is computed, the window redrawn and the frame told the view changed.
    void ApplySelection(const std::vector<ChannelChoice> &channels, double begin, double end);
    /// Reconciles the traces with the channel set: unchecked and vanished channels lose their
    /// traces, newly checked ones get new traces at the end; traces that stay keep their
    /// samples and amplitude windows. The display list then shows every trace, unmarked.
    void BuildTraces();

    /// Starts a load cycle for the view window on the server of the load settings; followUp
    /// (AfterLoad flags) runs once the samples are in the traces. A load already running is
    /// replaced. In file mode nothing is fetched: the follow-up runs at once on the samples held.
    void LoadData(unsigned followUp = kAfterNothing);
    /// The span every trace holds all the server's samples of; unset (-1 .. -1) when nothing is
    /// held. A view inside it is drawn without a fetch.
    TimeWindow Held() const { return m_holding ? m_held : TimeWindow{}; }
    /// Bytes of the samples in the traces' segments.
    uint64_t HeldBytes() const;
    /// When the running load has ended: moves its samples into the traces and runs the
    /// follow-up; returns true. False, doing nothing, when no load has ended (a stale call is
    /// harmless).
    bool FinishLoad();
    /// Waits (at most timeout) for the running load to end, then FinishLoad. False when no load
    /// was running or it did not end in time.
    bool WaitForLoad(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());
    /// LoadData and WaitForLoad in one, for callers without an event loop (tests, command-line
    /// rendering); the wait is bounded by the stall limit of the load settings. Returns how the
    /// load ended.
    LoadEnd LoadDataAndWait(unsigned followUp = kAfterNothing);
    /// Asks the running load to end soon; what arrived is kept and delivered by FinishLoad.
    void CancelLoad();
    /// True while a load of a fixed window has been started and not yet finished with
    /// FinishLoad. A live fetch, which has no end, is not "loading": the window stays as usable
    /// as without it (IsFollowing tells).
    bool IsLoading() const { return m_load != nullptr && !m_load->Live(); }
    /// Progress of the running load (or a finished snapshot of the last one).
    LoadProgress GetLoadProgress() const;
    /// How the last finished load ended; Running while none has.
    LoadEnd GetLastLoadEnd() const { return m_lastLoadEnd; }
    /// Why the last finished load brought no data because the server could not be reached
    /// (CLoadCycle::FailureMessage), once: the text is cleared by this call and by the start of
    /// another load. Empty when there is nothing to tell.
    std::string TakeLoadFailure();

    /// Sets the extent to the span of the loaded segments, one second wider at each end;
    /// -2.0 .. 0.0 when nothing is loaded.
    void ComputeTimeExtent();
    /// Stretches the extent to take in the view window.
    void WidenExtent();
    /// "Expand horizontal", "Contract horizontal", "Shift to left", "Shift to right": move or
    /// scale the view window, widen the extent, reload; then Redraw and NotifyRepaint. False,
    /// doing nothing, while the view window or the extent is unset or negative.
    bool ExpandHorizontal();
    bool ContractHorizontal();
    bool ShiftLeft();
    bool ShiftRight();
    /// Recomputes the extent, redraws and notifies the view change. While a load runs this
    /// waits for its samples instead of fitting the empty traces.
    void Fit();
    /// For the mouse and the preview panel: the view window becomes begin .. end, the extent is
    /// widened when widen is set, and the window is reloaded with followUp.
    void MoveViewWindow(double begin, double end, bool widen, unsigned followUp);

    // --- Local files (trace_model_files.cpp) ---

    /// Shows the traces read from files in place of whatever was shown: any load or live fetch
    /// is abandoned, the traces and the channel set (every stream checked) are replaced, the
    /// display list shows them all, the extent and the view window become the data's extent;
    /// then the window is redrawn and the frame told the view changed. From then on the model
    /// is in file mode: LoadData fetches nothing and runs its follow-up at once, so that every
    /// view operation draws from the samples held, until a server's channels are chosen
    /// (ApplySelection, SetChannels) or live data is followed.
    void ApplyFiles(std::vector<std::unique_ptr<CTrace>> traces);
    /// True while the traces are those of ApplyFiles.
    bool InFileMode() const { return m_fileMode; }

    // --- Live data (trace_model_live.cpp) ---

    /// Replaces any load by a live one on the traces: the view window becomes the last span
    /// seconds up to now, laid out in columns whole pixel columns (FollowingView), and one
    /// fetch with no end fills the traces from its begin on. The window then follows the newest
    /// sample as batches arrive (TakeLiveArrivals).
    void StartLive(double span, int32_t columns);
    /// True from StartLive until following stops: StopFollowing, any other load, or the end of
    /// the live fetch.
    bool IsFollowing() const { return m_following; }
    /// Ends the live fetch, keeping its samples: FinishLoad delivers the last ones and redraws.
    void StopFollowing();
    /// When m_onLiveArrived has posted: appends what arrived to the traces, moves the view window
    /// forward by whole columns to end at the newest sample, and lets go of the segments that
    /// ended before the retained span (the view window and a 64th of its width before it).
    LiveStep TakeLiveArrivals();
    /// Sets every trace's lag and late mark for the wall-clock time now; returns the number of
    /// late traces. While not following the marks are cleared.
    int UpdateLateness(double now);
    /// The live fetch's progress (outages, failed attempts); zeros while not following.
    LoadProgress GetLiveProgress() const;

    /// Tells the frame the view window or the extent changed (the preview rebuilds).
    void NotifyViewChanged();
    /// Tells the frame the view window moved (the preview repaints).
    void NotifyRepaint();

    /// The traces in the order they were made; the display list refers to them by index.
    const std::vector<std::unique_ptr<CTrace>> &Traces() const { return m_traces; }
    /// The trace at index, or null when index is out of range.
    CTrace *TraceAt(int32_t index);
    const CTrace *TraceAt(int32_t index) const;
    /// Appends trace and shows it at the end of the display list (the highest band); returns
    /// its index. Not to be called while a load runs: the load fills the traces it was given.
    int32_t AddTrace(std::unique_ptr<CTrace> trace);
    CDisplayList &DisplayList() { return m_displayList; }
    const CDisplayList &DisplayList() const { return m_displayList; }

    const CChannelSet &Channels() const { return m_channelSet; }
    /// Replaces the channel set by these channels (CChannelSet::SetFromChoices); the traces
    /// follow it at the next BuildTraces. Leaves file mode: the traces of files are dropped.
    void SetChannels(const std::vector<ChannelChoice> &channels);

    TimeWindow View() const { return m_view; }
    TimeWindow Extent() const { return m_extent; }
    /// These set the view window or the extent and do nothing else: no load, no redraw, no
    /// notification (MoveViewWindow does all that).
    void SetView(TimeWindow view) { m_view = view; }
    void SetExtent(TimeWindow extent) { m_extent = extent; }
    /// Moves both ends of the view window by seconds (towards later times when positive).
    void ShiftView(double seconds);

    /// What the next load connects to and how it behaves.
    const LoadSettings &GetLoadSettings() const { return m_loadSettings; }
    void SetLoadSettings(const LoadSettings &settings);
    /// The server and port of the next load; the other settings stay.
    void SetServer(const std::string &server, int port);

    std::function<void()> m_onRedraw;      ///< the window's full Redraw
    std::function<void()> m_onViewChanged; ///< WM_COMMAND 10000 to the frame
    std::function<void()> m_onRepaint;     ///< WM_COMMAND 10001 to the frame
    std::function<void(bool)> m_onBusy;    ///< true when a load starts, false when it ends
    std::function<void()> m_onLoadEnded;   ///< WORKER thread: post a FinishLoad call
    std::function<void()> m_onLiveArrived; ///< WORKER thread: post a TakeLiveArrivals call
    /// Following has just stopped, for whatever reason (the user, another load, the fetch's
    /// end); called on the user-interface thread from within the operation that stopped it.
    std::function<void()> m_onFollowingStopped;

private:
    bool ChangeViewFromMenu(TimeWindow (*change)(TimeWindow));
    unsigned AbandonLoad();
    void RunFollowUp(unsigned followUp);
    void SetBusy(bool busy);
    void EndFollowing();
    void LeaveFileMode();
    void ForgetHeld();
    bool HeldCovers(TimeWindow view) const;
    std::optional<std::vector<std::vector<EntryWindow>>> MissingPieces(TimeWindow view) const;
    void ExtendHeld(TimeWindow window);
    void NoteHeld(LoadEnd end);
    void ReleaseBeyondLimit();
    void ReleaseFarEnd(bool after, double cut);

    CChannelSet m_channelSet;
    std::vector<std::unique_ptr<CTrace>> m_traces;
    CDisplayList m_displayList;
    TimeWindow m_view;   // starts unset, -1 .. -1
    TimeWindow m_extent; // starts unset, -1 .. -1
    LoadSettings m_loadSettings;

    std::unique_ptr<CLoadCycle> m_load;
    unsigned m_followUp = kAfterNothing;
    LoadEnd m_lastLoadEnd = LoadEnd::Running;
    LoadProgress m_lastProgress;
    std::string m_loadFailure;
    bool m_busy = false;
    bool m_following = false;
    bool m_fileMode = false;           // the traces came from files: no server is asked for samples
    int32_t m_liveColumns = 0;         // the columns the live view is laid out in
    std::vector<double> m_lastArrival; // per trace: wall clock of its last live segment
    bool m_holding = false;            // m_held is set: every trace holds all samples in it
    TimeWindow m_held;
    bool m_loadAppends = false; // the running load fetches what m_held lacks of m_loadWindow
    TimeWindow m_loadWindow;
};
