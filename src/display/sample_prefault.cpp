#include "display/sample_prefault.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it with EINVAL
#endif

namespace {

constexpr size_t kPage = 4096;
// Faulted in per system call: enough pages that the call's own cost does not count, few enough
// that the thread follows the writers and the lead closely.
constexpr size_t kChunk = size_t(1) << 20;
// The least a call faults in while the lead allows more: a thread whose lead is used up waits
// until the writers have freed this much rather than following every packet with a call.
constexpr size_t kLeastChunk = size_t(256) << 10;
// The pause of a thread whose lead is used up before it looks at the writers again; the writers
// fill about 1 MB in that time.
constexpr auto kPoll = std::chrono::milliseconds(1);

} // namespace

SamplePrefault::SamplePrefault(size_t leadBytes) : m_leadBytes(leadBytes) {}

SamplePrefault::~SamplePrefault() {
    Stop();
}

size_t SamplePrefault::Add(SampleSpan span) {
    Slot &slot = m_slots.emplace_back();
    if (span.begin) {
        slot.begin = reinterpret_cast<char *>(span.begin);
        slot.bytes = span.count * sizeof(int32_t);
    }
    return m_slots.size() - 1;
}

bool SamplePrefault::Start() {
    const bool any = std::any_of(m_slots.begin(), m_slots.end(),
                                 [](const Slot &slot) { return slot.bytes > 0; });
    if (!any || m_leadBytes == 0)
        return false;
    try {
        m_thread = std::thread(&SamplePrefault::Run, this);
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void SamplePrefault::Reached(size_t index, const int32_t *end) {
    if (index >= m_slots.size())
        return;
    Slot &slot = m_slots[index];
    const uintptr_t at = reinterpret_cast<uintptr_t>(end);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(slot.begin);
    if (slot.bytes == 0 || at < begin || at - begin > slot.bytes)
        return;
    slot.reached.store(at - begin, std::memory_order_relaxed);
}

void SamplePrefault::Cancel() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_cancel.store(true);
    }
    m_wake.notify_all();
}

void SamplePrefault::Stop() {
    Cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void SamplePrefault::Run() {
    while (!m_cancel.load(std::memory_order_relaxed)) {
        bool done = false;
        size_t room = 0;
        Slot *slot = Next(&done, &room);
        if (done)
            return;
        if (!slot) {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait_for(lock, kPoll, [this] { return m_cancel.load(); });
            continue;
        }
        if (!Populate(*slot, room))
            return;
    }
}

// The slot whose writer has the least lead, and room: what the leads together may still grow by;
// null when they have (nearly) used up the limit. done: every slot is faulted in to its end.
SamplePrefault::Slot *SamplePrefault::Next(bool *done, size_t *room) {
    size_t ahead = 0;
    size_t leastLead = SIZE_MAX;
    Slot *least = nullptr;
    *done = true;
    for (Slot &slot : m_slots) {
        const size_t reached = slot.reached.load(std::memory_order_relaxed);
        // What the writer has filled, it has faulted in itself.
        slot.populated = std::max(slot.populated, reached);
        const size_t lead = slot.populated - reached;
        ahead += lead;
        if (slot.populated >= slot.bytes)
            continue;
        *done = false;
        if (lead < leastLead) {
            leastLead = lead;
            least = &slot;
        }
    }
    *room = ahead < m_leadBytes ? m_leadBytes - ahead : 0;
    return *room >= std::min(kLeastChunk, m_leadBytes) ? least : nullptr;
}

// Faults in the next chunk of slot, at most room bytes (rounded up to a page); false when the
// kernel will not (no MADV_POPULATE_WRITE, no memory), which ends the thread: the writers fault in
// the rest themselves.
bool SamplePrefault::Populate(Slot &slot, size_t room) {
    const size_t from = slot.populated / kPage * kPage;
    const size_t want = slot.populated + std::min(kChunk, room);
    const size_t to = std::min(slot.bytes, (want + kPage - 1) / kPage * kPage);
    if (madvise(slot.begin + from, to - from, MADV_POPULATE_WRITE) != 0)
        return errno == EINTR;
    slot.populated = to;
    m_populated.fetch_add(to - from, std::memory_order_relaxed);
    return true;
}
