#pragma once
// One load cycle: the samples of the view window fetched for every trace in one data request.
// It runs in three phases so that the user interface never waits for the network:
//
//   1. The constructor, on the user-interface thread, empties every trace, takes over the
//      traces' sample storage (so the memory of the last load is filled again rather than
//      faulted in anew), reserves in it the room the window's samples will need
//      (display/load_storage.h) and builds the request.
//   2. Start runs the fetch on a worker thread: it connects, reads packet after packet and files
//      each into storage of its own, one CTrace per trace that no other thread sees. A prefault
//      thread faults in the fresh memory of the reservations ahead of it, until the fetch ends.
//      Progress counters can be read from any thread. Cancel, or a watchdog that sees no new
//      samples filed for the stall limit, raises the reader's cancel flag; the fetch then ends
//      within about 100 ms, from a frame wait, a pause before reconnecting or a connection attempt
//      alike. A lost connection is resumed by the reader itself; a server that can't be reached
//      again is retried after the resume delay until the stall limit ends the fetch. A server
//      name that does not resolve ends the fetch at once: asking again would not help. Every
//      failed connection attempt is kept (the latest, and a count since a packet last arrived)
//      so that the user can be told why nothing arrives, while it goes on and at the end.
//   3. Deliver, on the user-interface thread once Finished, moves what arrived into the traces.
//      Discard instead gives the traces their (emptied) storage back.
//
// A live cycle (end VEX_TIME_FOREVER) asks for everything from begin on with no end: the server
// sends what it holds and then each new packet as it comes. Its segments keep their samples in
// memory of their own (COwnedSegment), since the trace model lets the oldest go while new ones
// arrive. Each packet filed is queued for the user-interface thread, which takes the queue in
// batches with TakeArrivals; onArrived (worker thread) tells it once per batch that one waits.
// The fetch ends only when cancelled, when the server ends it or when its name stops resolving.
//
// An appending cycle fetches only what the traces lack: the traces keep their segments, each
// piece of it is one request with an entry per trace that lacks samples there, fetched one after
// the other, and its segments keep their samples in memory of their own, as live ones do, so
// that the samples held stay where they are. Deliver adds the new segments in time order: those
// of the piece before the samples held in front of them, the others after.
//
// The traces are touched only in phases 1 and 3, on the thread that owns them, and must neither
// be deleted nor reordered in between: the trace model cancels and discards a running cycle
// before it changes its trace list.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "display/load_request.h"
#include "display/sample_prefault.h"
#include "display/trace.h"
#include "util/logio.h"
#include "vex/connection.h"

/// The default cap on the samples the trace model holds: a quarter of the physical memory, at
/// most 4 GiB (4 GiB when the memory size is unknown).
uint64_t DefaultHeldBytesLimit();

/// Which server a load cycle talks to, how, and when it gives up.
struct LoadSettings {
    /// The data server the trace model's loads connect to; whoever chooses the channels (the
    /// selection dialog, the command line) sets it. A CLoadCycle is given its server explicitly.
    std::string server = "localhost";
    int port = VEX_DEFAULT_PORT;
    LOGIO *log = nullptr; ///< the client's messages; null: standard output, failures only
    uint32_t resumeDelayMs = VEX_RESUME_DELAY_MS; ///< pause before contacting the server again
    /// Pause between the attempts of one connection to a server that refuses or does not answer.
    uint32_t retryDelayMs = WEFT_ATTR{}.delay;
    /// The fetch is abandoned (keeping what arrived) when no samples have been filed for this
    /// long: an unreachable server, one that refuses the request on every reconnection, or one
    /// that sends only packets that are dropped or refused. Zero: wait until cancelled.
    std::chrono::milliseconds stallLimit{60000};
    /// The trace model keeps the samples of earlier loads so that views inside them need no
    /// fetch; past this many bytes of samples it lets go of those farthest from the view.
    uint64_t heldBytesLimit = DefaultHeldBytesLimit();
};

/// How a load cycle ended.
enum class LoadEnd {
    Running,      ///< not ended yet
    Complete,     ///< the server reported the request complete
    Cancelled,    ///< Cancel was called
    Stalled,      ///< nothing arrived for the stall limit
    NoRequest,    ///< the request could not be built
    NoConnection, ///< the server could not be reached or did not take the request
};

/// A snapshot of a cycle's progress.
struct LoadProgress {
    /// The last time the connection was lost, and when packets came again (wall clock, seconds
    /// since 1970): both 0 before any loss, outageEnd 0 while the connection is still down.
    double outageBegin = 0.0;
    double outageEnd = 0.0;
    uint64_t packets = 0; ///< packets filed into traces
    uint64_t samples = 0; ///< samples filed into traces
    uint64_t dropped = 0; ///< packets dropped: other data types, no matching trace, no memory
    uint64_t bytes = 0;   ///< bytes of the packet frames received, as they came over the wire
    double seconds = 0.0; ///< since Start, up to the end of the fetch
    /// CPU time of the thread that read and filed the packets, once finished (0 before).
    double readerCpuSeconds = 0.0;
    bool finished = false;
    /// The latest failed connection attempt since a packet last arrived, as the user reads it
    /// ("connection refused by host:port, retrying in 10 s, attempt 3"); empty when none.
    std::string attempt;
    uint32_t failedAttempts = 0; ///< failed connection attempts since a packet last arrived
};

/// What a live cycle's TakeArrivals moved into the traces, per trace in the cycle's order.
struct LiveArrivals {
    uint64_t segments = 0;
    /// The earliest begin and the latest end of the segments a trace received (+inf and -inf
    /// for a trace that received none).
    std::vector<double> earliest;
    std::vector<double> latest;
};

/// One fetch of the view window for a list of traces.
class CLoadCycle {
public:
    /// Phase 1: empties the traces and builds the request for begin .. end on server:port.
    CLoadCycle(const std::vector<std::unique_ptr<CTrace>> &traces, double begin, double end,
               std::string server, int port, LoadSettings settings);
    /// Phase 1 of an appending cycle: the traces keep their segments; each piece is one request
    /// (BuildEntryRequest) and the pieces are fetched one after the other. It ends Complete only
    /// when every piece did.
    CLoadCycle(const std::vector<std::unique_ptr<CTrace>> &traces,
               const std::vector<std::vector<EntryWindow>> &pieces, std::string server, int port,
               LoadSettings settings);
    /// Cancels a fetch still running and waits for its threads.
    ~CLoadCycle();
    CLoadCycle(const CLoadCycle &) = delete;
    CLoadCycle &operator=(const CLoadCycle &) = delete;

    /// True for a cycle whose end is VEX_TIME_FOREVER.
    bool Live() const { return m_live; }
    /// Live cycles, user-interface thread: appends the segments that arrived since the last
    /// call to their traces. onArrived is called again for the next packet filed after this.
    LiveArrivals TakeArrivals();
    /// Live cycles: called on the worker thread when a packet is waiting to be taken and none
    /// was waiting before; it must only post to the thread that calls TakeArrivals. Set before
    /// Start.
    void SetOnArrived(std::function<void()> onArrived) { m_onArrived = std::move(onArrived); }

    /// Phase 2: starts the fetch. onEnded, if set, is called once on the worker thread when the
    /// fetch has ended (Finished is then true); it must not wait for the thread that will call
    /// Deliver, only post to it. Call once.
    void Start(std::function<void()> onEnded = nullptr);
    /// Asks the fetch to end soon, keeping what arrived. Any thread.
    void Cancel();
    /// True once the fetch has ended. Any thread.
    bool Finished() const { return m_finished.load(std::memory_order_acquire); }
    /// Waits until the fetch has ended or timeout has passed; returns Finished().
    bool WaitFinished(std::chrono::milliseconds timeout) const;
    /// Progress counters. Any thread.
    LoadProgress Progress() const;
    /// How the fetch ended; Running until then.
    LoadEnd End() const { return m_end.load(std::memory_order_acquire); }
    /// After Finished: why no data came, for a fetch that ended without any because the server
    /// could not be reached ("No data from host:port: connection refused by host:port (3
    /// attempts)."). Empty for every other end: complete (with data or none), cancelled, or
    /// with packets filed.
    std::string FailureMessage() const;

    /// Phase 3, after Finished: gives every trace the segments received for it, in arrival
    /// order, with their storage. Waits for the worker if it is still ending. Call once.
    void Deliver();
    /// Instead of Deliver: cancels, waits, and leaves the traces empty with their storage back.
    void Discard();

private:
    void Run();
    LoadEnd Fetch();
    LoadEnd FetchOne(const VEX_DATA_REQUEST *request);
    LoadEnd ReadPackets(VEX_CONNECTION *vc);
    void File(const VEX_GENERIC_TS *packet);
    void NoteFailedAttempt(const WeftAttemptReport &report);
    void ForgetFailedAttempts();
    bool NameDoesNotResolve() const;
    bool PauseUnlessCancelled(std::chrono::milliseconds pause);
    LoadEnd StoppedReason() const;
    void Watch();
    void Join();
    void HandBack(bool keepSegments);
    void QueueArrival(size_t index, const VEX_GENERIC_TS *packet);
    void InsertArrivalsInTimeOrder();
    void NoteConnectionBack();

    std::vector<CTrace *> m_targets;                 // UI thread only
    std::vector<std::unique_ptr<CTrace>> m_received; // worker only, until Finished
    std::vector<TraceIdentity> m_identities;
    std::vector<VexRequestPtr> m_requests; // fetched in order
    std::string m_server;
    int m_port;
    LoadSettings m_settings;
    std::function<void()> m_onEnded;
    const bool m_live;
    const bool m_appending;

    // Live and appending cycles: the segments filed and not yet taken, per trace.
    std::mutex m_arrivalLock;
    std::vector<std::vector<std::unique_ptr<CTraceSegment>>> m_arrivals;
    bool m_arrivalPending = false; // under m_arrivalLock: onArrived was called for the queue
    std::function<void()> m_onArrived;
    std::atomic<double> m_outageBegin{0.0};
    std::atomic<double> m_outageEnd{0.0};
    bool m_connectionLost = false; // worker only: lost and no packet since
    uint64_t m_lossesSeen = 0;     // worker only: the connection's count of losses seen

    std::atomic<bool> m_cancel{false}; // the reader's cancel flag
    std::atomic<bool> m_userCancelled{false};
    std::atomic<bool> m_stalled{false};
    std::atomic<bool> m_finished{false};
    std::atomic<LoadEnd> m_end{LoadEnd::Running};
    std::atomic<uint64_t> m_packets{0};
    std::atomic<uint64_t> m_samples{0};
    std::atomic<uint64_t> m_dropped{0};
    std::atomic<uint64_t> m_bytes{0};
    std::atomic<int64_t> m_startNs{0}; // steady clock; 0 until Start
    std::atomic<int64_t> m_elapsedNs{0};
    std::atomic<int64_t> m_readerCpuNs{0}; // written by the worker before Finished
    bool m_handedBack = false;
    // Written by the worker before Finished, read after it.
    std::string m_noConnectionReason;

    // The latest failed connection attempt; written on the worker, read by Progress anywhere.
    mutable std::mutex m_attemptLock;
    WeftAttemptReport m_lastAttempt;
    std::string m_attemptText;
    uint32_t m_failedAttempts = 0; // since a packet last arrived

    mutable std::mutex m_lock; // guards nothing but the waits below
    mutable std::condition_variable m_wake;
    std::thread m_worker;
    std::thread m_watchdog;
    // The fresh memory of m_received's arenas, one span per trace; stopped in Join, before the
    // arenas change hands.
    SamplePrefault m_prefault;
};
