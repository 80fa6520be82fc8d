/*
 * Fetches samples from a data server on a worker thread and keeps them apart from the displayed
 * traces until the owning thread collects them. Run calls Fetch, which works through the requests
 * in order; ReadPackets passes each decoded packet to File, which stores it in a private CTrace
 * or, for live and appending cycles, in the m_arrivals queue. The watchdog follows the sample
 * counter and raises m_cancel, the same flag Cancel raises. Deliver and Discard join the threads
 * before HandBack touches a trace. m_lock with m_wake serves the waits for end and cancel,
 * m_arrivalLock the queue, m_attemptLock the failure report; the counters are atomics.
 */
#include "display/load_cycle.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>
#include <system_error>

#include <unistd.h>

#include "display/load_storage.h"
#include "util/time.h"
#include "vex/vex.h"

namespace {

using Clock = std::chrono::steady_clock;

// Steady clock, so that elapsed times do not jump when the wall clock is set; the value only has
// meaning as a difference.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Counts the calling thread alone, so both readings of a difference must be taken on the same
// thread, as Run does.
int64_t ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool Displayable(const VEX_GENERIC_TS *packet) {
    return packet->desc.type == VEX_DATA_INT16 || packet->desc.type == VEX_DATA_INT32;
}

// Why the request could not be started when no connection attempt reported a failure: a port
// the transport refuses before trying, or a connection that failed after it was made.
std::string ConnectFailure(int port, int error) {
    // Checked first because errno says nothing useful about a port number that was never tried.
    if (port < 1 || port > 65535)
        return "port " + std::to_string(port) + " is outside 1..65535";
    if (error == 0)
        return "the connection failed";
    return std::string("the connection failed: ") + std::strerror(error);
}

} // namespace

CLoadCycle::CLoadCycle(const std::vector<std::unique_ptr<CTrace>> &traces, double begin, double end,
                       std::string server, int port, LoadSettings settings)
    : m_identities(IdentitiesOf(traces)), m_server(std::move(server)), m_port(port),
      m_settings(settings), m_live(end == VEX_TIME_FOREVER), m_appending(false) {
    m_targets.reserve(traces.size());
    m_received.reserve(traces.size());
    for (const auto &trace : traces) {
        // The segments must go before the arena is swapped away below, as their samples lie in the
        // storage the fetch will fill again.
        trace->ClearSegments();
        m_targets.push_back(trace.get());
        // A live cycle has no end to reserve for and its segments own their samples, so m_received
        // stays empty.
        if (m_live)
            continue;
        auto received = std::make_unique<CTrace>(trace->m_station, trace->m_channel,
                                                 trace->m_location, trace->m_sampleRate);
        // The fetch fills the memory the trace's last load used; Deliver swaps it back.
        received->Arena().Swap(trace->Arena());
        // One span is added per trace, in trace order, so that the index File passes to Reached
        // names the span of the same trace.
        m_prefault.Add(ReserveForWindow(received->Arena(), trace->m_sampleRate, begin, end));
        m_received.push_back(std::move(received));
    }
    if (m_live)
        m_arrivals.resize(traces.size());
    m_requests.push_back(BuildLoadRequest(m_identities, begin, end));
}

CLoadCycle::CLoadCycle(const std::vector<std::unique_ptr<CTrace>> &traces,
                       const std::vector<std::vector<EntryWindow>> &pieces, std::string server,
                       int port, LoadSettings settings)
    : m_identities(IdentitiesOf(traces)), m_server(std::move(server)), m_port(port),
      m_settings(settings), m_live(false), m_appending(true) {
    m_targets.reserve(traces.size());
    for (const auto &trace : traces)
        m_targets.push_back(trace.get());
    // One queue per trace must exist before the worker starts, because QueueArrival indexes
    // m_arrivals without a bounds check.
    m_arrivals.resize(traces.size());
    for (const auto &piece : pieces)
        m_requests.push_back(BuildEntryRequest(m_identities, piece));
}

uint64_t DefaultHeldBytesLimit() {
    constexpr uint64_t kMost = uint64_t(4) << 30;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return kMost;
    // Widened before multiplying, so that the product does not overflow a 32-bit long. With 8 GiB
    // of memory the result is 2 GiB; with 32 GiB the quarter would be 8 GiB and the cap of 4 GiB
    // applies.
    return std::min(kMost, uint64_t(pages) * uint64_t(pageSize) / 4);
}

// Joins the threads but hands nothing back: segments not delivered by then are destroyed with the
// cycle.
CLoadCycle::~CLoadCycle() {
    Cancel();
    Join();
}

void CLoadCycle::Start(std::function<void()> onEnded) {
    m_onEnded = std::move(onEnded);
    // Set before the thread exists, since Run subtracts it to get the elapsed time.
    m_startNs.store(NowNs());
    try {
        m_worker = std::thread(&CLoadCycle::Run, this);
    } catch (const std::system_error &e) {
        // Without a worker nobody else would mark the cycle ended, so the state Run would leave is
        // set here, m_end before m_finished. onEnded then runs on the calling thread, inside
        // Start.
        logioMsg(m_settings.log, 6, "LoadData: no thread for the fetch: %s", e.what());
        m_noConnectionReason = std::string("no thread for the fetch: ") + e.what();
        m_end.store(LoadEnd::NoConnection, std::memory_order_release);
        m_finished.store(true, std::memory_order_release);
        if (m_onEnded)
            m_onEnded();
        return;
    }
    m_prefault.Start();
    if (m_settings.stallLimit.count() <= 0)
        return;
    try {
        m_watchdog = std::thread(&CLoadCycle::Watch, this);
    } catch (const std::system_error &e) {
        // The fetch is already running and works without the watchdog, so this is only logged;
        // such a fetch has to be cancelled by hand if the server falls silent.
        logioMsg(m_settings.log, 4, "LoadData: fetch runs without a stall limit: %s", e.what());
    }
}

void CLoadCycle::Cancel() {
    // Raised before m_cancel, so that a worker that sees the cancel flag also finds out in
    // StoppedReason that the user asked for it.
    m_userCancelled.store(true);
    {
        // The flag changes under the lock so that PauseUnlessCancelled cannot test it, find it
        // false and then miss the notification before it sleeps.
        std::lock_guard<std::mutex> guard(m_lock);
        m_cancel.store(true);
    }
    m_wake.notify_all();
}

bool CLoadCycle::WaitFinished(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_wake.wait_for(lock, timeout, [this] { return Finished(); });
}

LoadProgress CLoadCycle::Progress() const {
    LoadProgress p;
    // Read first: the acquire load pairs with the release store in Run, so once it is true the
    // elapsed and CPU times read below are the final ones.
    p.finished = Finished();
    p.packets = m_packets.load(std::memory_order_relaxed);
    p.samples = m_samples.load(std::memory_order_relaxed);
    p.dropped = m_dropped.load(std::memory_order_relaxed);
    p.bytes = m_bytes.load(std::memory_order_relaxed);
    int64_t start = m_startNs.load();
    if (p.finished) {
        p.seconds = double(m_elapsedNs.load()) * 1e-9;
        p.readerCpuSeconds = double(m_readerCpuNs.load()) * 1e-9;
    } else if (start != 0) {
        p.seconds = double(NowNs() - start) * 1e-9;
    }
    p.outageBegin = m_outageBegin.load();
    p.outageEnd = m_outageEnd.load();
    std::lock_guard<std::mutex> guard(m_attemptLock);
    p.attempt = m_attemptText;
    p.failedAttempts = m_failedAttempts;
    return p;
}

std::string CLoadCycle::FailureMessage() const {
    const LoadEnd end = End();
    // A single filed packet is enough to suppress the message, even if the connection failed
    // later.
    if ((end != LoadEnd::NoConnection && end != LoadEnd::Stalled) || m_packets.load() != 0)
        return {};
    std::string reason;
    {
        std::lock_guard<std::mutex> guard(m_attemptLock);
        if (m_failedAttempts > 0) {
            reason = weftFailureReason(m_lastAttempt);
            // A name that does not resolve is asked once: a count would only distract.
            if (m_lastAttempt.stage != WeftAttemptStage::Lookup)
                reason += " (" + std::to_string(m_failedAttempts) +
                          (m_failedAttempts == 1 ? " attempt)" : " attempts)");
        }
    }
    // A fetch that stalled on a working connection (a server sending nothing useful) did not
    // fail to connect.
    if (reason.empty() && end == LoadEnd::Stalled)
        return {};
    // Reached for NoConnection without a recorded attempt, for example a port out of range; the
    // text comes from FetchOne or from Start.
    if (reason.empty())
        reason = m_noConnectionReason;
    return "No data from " + m_server + ":" + std::to_string(m_port) + ": " + reason + ".";
}

void CLoadCycle::Deliver() {
    Join();
    HandBack(true);
}

void CLoadCycle::Discard() {
    Cancel();
    Join();
    HandBack(false);
}

// May be called repeatedly, as by Deliver and then the destructor: a thread already joined, or
// never started, is not joinable and is skipped.
void CLoadCycle::Join() {
    m_prefault.Stop();
    if (m_worker.joinable())
        m_worker.join();
    if (m_watchdog.joinable())
        m_watchdog.join();
}

void CLoadCycle::HandBack(bool keepSegments) {
    // The arena swap below undoes itself when done twice, so a second call, such as Discard after
    // Deliver, must not reach it.
    if (m_handedBack)
        return;
    m_handedBack = true;
    if (m_appending && keepSegments) {
        InsertArrivalsInTimeOrder();
        return;
    }
    if (m_live || m_appending) {
        if (keepSegments) {
            TakeArrivals();
        } else {
            std::lock_guard<std::mutex> guard(m_arrivalLock);
            m_arrivals.clear();
            // What an appending cycle's traces held before it stays theirs.
            if (m_live)
                for (CTrace *target : m_targets)
                    target->ClearSegments();
        }
        return;
    }
    for (size_t i = 0; i < m_targets.size(); ++i) {
        CTrace &target = *m_targets[i];
        CTrace &received = *m_received[i];
        // Segments point into their arena, so storage and segments change sides together. When
        // discarding, the storage goes back first and both segment lists are then emptied.
        target.Arena().Swap(received.Arena());
        if (keepSegments) {
            target.m_segments.swap(received.m_segments);
        } else {
            received.m_segments.clear();
            target.ClearSegments();
        }
    }
}

void CLoadCycle::InsertArrivalsInTimeOrder() {
    std::lock_guard<std::mutex> guard(m_arrivalLock);
    for (size_t i = 0; i < m_arrivals.size() && i < m_targets.size(); ++i) {
        auto &segments = m_targets[i]->m_segments;
        auto &arrived = m_arrivals[i];
        // The pieces came in time order, the one before the samples held first: it goes in
        // front of them, so that the trace's segments stay in time order, as drawing expects.
        const double heldBegin = segments.empty() ? HUGE_VAL : segments.front()->m_begin;
        // Everything up to the first arrival that begins at or after the held samples goes in
        // front. With held samples beginning at 100 and arrivals at 40, 60 and 200, the first two
        // are put in front and 200 at the end. A trace that held nothing has heldBegin at
        // infinity, so all finite begins take the first insert, in order.
        const auto after = std::find_if(arrived.begin(), arrived.end(),
                                        [heldBegin](auto &s) { return s->m_begin >= heldBegin; });
        segments.insert(segments.begin(), std::make_move_iterator(arrived.begin()),
                        std::make_move_iterator(after));
        segments.insert(segments.end(), std::make_move_iterator(after),
                        std::make_move_iterator(arrived.end()));
    }
    m_arrivals.clear();
}

LiveArrivals CLoadCycle::TakeArrivals() {
    LiveArrivals taken;
    taken.earliest.assign(m_targets.size(), HUGE_VAL);
    taken.latest.assign(m_targets.size(), -HUGE_VAL);
    std::vector<std::vector<std::unique_ptr<CTraceSegment>>> arrivals;
    {
        std::lock_guard<std::mutex> guard(m_arrivalLock);
        // Only the swap happens under the lock, so the worker can go on queuing while the segments
        // are moved into the traces. The queue gets its size back at once because the worker
        // indexes it by trace.
        arrivals.swap(m_arrivals);
        m_arrivals.resize(m_targets.size());
        // Cleared together with emptying the queue, under one lock: the next packet queued then
        // calls onArrived again, and none can slip in between unannounced.
        m_arrivalPending = false;
    }
    for (size_t i = 0; i < arrivals.size() && i < m_targets.size(); ++i) {
        auto &segments = m_targets[i]->m_segments;
        for (auto &segment : arrivals[i]) {
            taken.earliest[i] = std::min(taken.earliest[i], segment->m_begin);
            taken.latest[i] = std::max(taken.latest[i], segment->m_end);
            segments.push_back(std::move(segment));
            ++taken.segments;
        }
    }
    return taken;
}

void CLoadCycle::QueueArrival(size_t index, const VEX_GENERIC_TS *packet) {
    bool tell = false;
    uint64_t count = 0;
    try {
        // The samples are copied before the lock is taken, which keeps the time the user-interface
        // thread may have to wait short.
        auto segment = std::make_unique<COwnedSegment>();
        if (!segment->Fill(packet)) {
            m_dropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // Noted now because the segment is moved into the queue before the counters are updated.
        count = uint64_t(segment->m_count);
        std::lock_guard<std::mutex> guard(m_arrivalLock);
        m_arrivals[index].push_back(std::move(segment));
        // Only the packet that finds no announcement outstanding tells the other thread. If three
        // packets arrive before TakeArrivals runs, the first calls onArrived and the other two
        // just join the batch.
        tell = !m_arrivalPending;
        m_arrivalPending = true;
    } catch (const std::bad_alloc &) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    m_packets.fetch_add(1, std::memory_order_relaxed);
    m_samples.fetch_add(count, std::memory_order_relaxed);
    // Called after the lock is released, so the callback does not hold up a thread that wants the
    // queue.
    if (tell && m_onArrived)
        m_onArrived();
}

void CLoadCycle::NoteConnectionBack() {
    // Only the first packet after a loss sets the end of the outage; later packets leave it alone.
    if (!m_connectionLost)
        return;
    m_connectionLost = false;
    m_outageEnd.store(utilWallClock());
}

void CLoadCycle::Run() {
    const int64_t cpu0 = ThreadCpuNs();
    LoadEnd end = Fetch();
    m_prefault.Cancel(); // what it has not faulted in yet will not be written
    m_readerCpuNs.store(ThreadCpuNs() - cpu0);
    m_elapsedNs.store(NowNs() - m_startNs.load());
    // Stored before m_finished, so that whoever sees Finished also sees how the fetch ended, not
    // Running.
    m_end.store(end, std::memory_order_release);
    {
        // Taken so that a thread in WaitFinished cannot check Finished, see false and go to sleep
        // just after the notification.
        std::lock_guard<std::mutex> guard(m_lock);
        m_finished.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
    if (m_onEnded)
        m_onEnded();
}

LoadEnd CLoadCycle::Fetch() {
    if (m_requests.empty())
        return LoadEnd::NoRequest;
    // All requests are checked before the first connection, so a piece that could not be built
    // means nothing is fetched rather than a part.
    for (const auto &request : m_requests)
        if (!request)
            return LoadEnd::NoRequest;
    for (auto &request : m_requests) {
        const LoadEnd end = FetchOne(request.get());
        request.reset();
        // The pieces after one that ended early are not tried; what the earlier ones filed stays
        // queued for Deliver.
        if (end != LoadEnd::Complete)
            return end;
    }
    return LoadEnd::Complete;
}

LoadEnd CLoadCycle::FetchOne(const VEX_DATA_REQUEST *request) {
    m_lossesSeen = 0; // counted per connection
    VEX_PARAM par;
    vexInitDefaultPar(&par);
    par.port = m_port;
    par.lp = m_settings.log;
    par.resumeDelayMs = m_settings.resumeDelayMs;
    par.attr.cancel = &m_cancel;
    par.attr.delay = m_settings.retryDelayMs;
    // The VEX connection keeps these attributes for its reconnections, so the attempts after a
    // lost connection are reported here as well. Called on this thread.
    par.attr.onFailedAttempt = [this](const WeftAttemptReport &report) {
        NoteFailedAttempt(report);
    };
    VexConnectionPtr vc(vexInitiateDataRequest(m_server.c_str(), &par, request));
    // Saved at once, before later calls can overwrite errno.
    const int error = errno;
    if (!vc) {
        // A cancelled attempt also returns no connection, so the flag is tested before this is
        // reported as a connection failure.
        if (m_cancel.load())
            return StoppedReason();
        m_noConnectionReason = ConnectFailure(m_port, error);
        return LoadEnd::NoConnection;
    }
    return ReadPackets(vc.get());
}

LoadEnd CLoadCycle::ReadPackets(VEX_CONNECTION *vc) {
    for (;;) {
        VexReadStatus status = VEX_READ_AGAIN;
        VEX_GENERIC_TS *packet = vexReadGenericTS(vc, &status);
        if (vc->losses != m_lossesSeen) { // the reader lost the connection (and maybe resumed)
            m_lossesSeen = vc->losses;
            // The old end is cleared before the new begin is stored, and Progress reads them in
            // the order begin, end. A snapshot that shows the new outage therefore cannot pair it
            // with the end of the previous one.
            m_outageEnd.store(0.0);
            m_outageBegin.store(vc->lostAt);
            m_connectionLost = true;
        }
        switch (status) {
        case VEX_READ_PACKET:
            ForgetFailedAttempts(); // the connection works again: old complaints are void
            NoteConnectionBack();
            m_bytes.fetch_add(WEFT_PREAMBLE_LEN + vc->frame.len + WEFT_SIGPREAMBLE_LEN +
                                  vc->frame.siglen,
                              std::memory_order_relaxed);
            // The frame counts as received bytes even when there is no packet to file.
            if (packet)
                File(packet);
            break;
        case VEX_READ_DONE:
            return LoadEnd::Complete;
        case VEX_READ_STOPPED:
            return StoppedReason();
        case VEX_READ_AGAIN:
            // A packet that could not be decoded leaves the connection open: read on at once.
            // With no connection the reader would contact the server again at once, over and
            // over; give it the resume delay first. A name that stopped resolving will not
            // resolve on the next try either.
            if (vc->weft)
                break;
            if (NameDoesNotResolve())
                return LoadEnd::NoConnection;
            // Waits on m_wake instead of sleeping, so Cancel or the watchdog ends the pause at
            // once.
            if (!PauseUnlessCancelled(std::chrono::milliseconds(m_settings.resumeDelayMs)))
                return StoppedReason();
            break;
        }
    }
}

// Every packet ends up either filed or counted in m_dropped. Only filed ones raise m_samples,
// which is what the watchdog takes as progress.
void CLoadCycle::File(const VEX_GENERIC_TS *packet) {
    if (!Displayable(packet)) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    int index = FindTraceForPacket(m_identities, packet->name);
    if (index < 0) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (m_live || m_appending) {
        QueueArrival(size_t(index), packet);
        return;
    }
    CTrace &trace = *m_received[size_t(index)];
    if (!trace.AddSegment(packet)) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const CTraceSegment &segment = *trace.m_segments.back();
    // Passes the address just past the last sample written, which tells the prefault thread how
    // far the fill of this trace has come.
    m_prefault.Reached(size_t(index), segment.m_samples + segment.m_count);
    m_packets.fetch_add(1, std::memory_order_relaxed);
    m_samples.fetch_add(uint64_t(segment.m_count), std::memory_order_relaxed);
}

void CLoadCycle::NoteFailedAttempt(const WeftAttemptReport &report) {
    std::string text;
    // The text is built before the lock is taken, and running out of memory here must not end the
    // fetch: the attempt is then recorded with an empty line.
    try {
        text = weftAttemptText(report);
    } catch (const std::bad_alloc &) {
        // The count and the reason's parts are still kept; only the line goes without.
    }
    std::lock_guard<std::mutex> guard(m_attemptLock);
    m_lastAttempt = report;
    m_attemptText.swap(text);
    ++m_failedAttempts;
}

// m_lastAttempt keeps its old value; its readers look at m_failedAttempts first, so a count of
// zero makes it void.
void CLoadCycle::ForgetFailedAttempts() {
    std::lock_guard<std::mutex> guard(m_attemptLock);
    m_failedAttempts = 0;
    m_attemptText.clear();
}

bool CLoadCycle::NameDoesNotResolve() const {
    std::lock_guard<std::mutex> guard(m_attemptLock);
    return m_failedAttempts > 0 && m_lastAttempt.stage == WeftAttemptStage::Lookup;
}

bool CLoadCycle::PauseUnlessCancelled(std::chrono::milliseconds pause) {
    std::unique_lock<std::mutex> lock(m_lock);
    // wait_for returns the value of the predicate, true meaning cancelled, hence the negation.
    // Other wake-ups on m_wake do not cut the pause short.
    return !m_wake.wait_for(lock, pause, [this] { return m_cancel.load(); });
}

LoadEnd CLoadCycle::StoppedReason() const {
    // A cancel by the user wins over a stall when both have happened.
    if (m_stalled.load() && !m_userCancelled.load())
        return LoadEnd::Stalled;
    return LoadEnd::Cancelled;
}

void CLoadCycle::Watch() {
    const auto limit = std::chrono::duration_cast<Clock::duration>(m_settings.stallLimit);
    // The limit is checked in slices of an eighth, held between 10 and 250 ms. The default of
    // 60000 ms would give 7500 and is cut to 250; a limit of 400 ms gives 50; one of 40 ms gives 5
    // and is raised to 10. A stall is thus noticed about one slice late at most, apart from
    // scheduling delays.
    const auto slice = std::clamp<Clock::duration>(limit / 8, std::chrono::milliseconds(10),
                                                   std::chrono::milliseconds(250));
    std::unique_lock<std::mutex> lock(m_lock);
    // Only samples filed into traces are progress: packets that are dropped (another data type,
    // no trace of theirs) or refused by the reader must not keep a useless fetch alive.
    uint64_t seen = m_samples.load();
    auto lastArrival = Clock::now();
    while (!Finished() && !m_cancel.load()) {
        // Woken early by the end of the fetch or a cancel, which the loop condition then sees; the
        // lock is free during the wait.
        m_wake.wait_for(lock, slice);
        uint64_t now = m_samples.load();
        if (now != seen) {
            seen = now;
            lastArrival = Clock::now();
            continue;
        }
        // Finished is asked again because the fetch may have ended during the wait, and a finished
        // fetch must not be logged as stalled.
        if (Clock::now() - lastArrival >= limit && !Finished()) {
            logioMsg(m_settings.log, 6, "LoadData: no data from %s:%d for %lld ms, giving up",
                     m_server.c_str(), m_port,
                     static_cast<long long>(m_settings.stallLimit.count()));
            // Set before m_cancel, so that a worker stopped by the flag finds the reason already
            // there. m_lock is held here, as in Cancel, so a pausing worker does not miss the
            // wake-up.
            m_stalled.store(true);
            m_cancel.store(true);
            m_wake.notify_all();
            return;
        }
    }
}
