#pragma once
// Fresh memory costs a page fault per 4 KiB on first write, most of a first load's time when the
// thread reading the packets pays them. A SamplePrefault has a thread of its own ask the kernel
// to fault in the memory reserved for a load (MADV_POPULATE_WRITE) ahead of the writer.
//
// It never reads or writes the memory itself: the kernel only maps pages that are not yet there,
// so the samples stay exactly what the writer put in them whether the prefault is ahead, behind
// or cancelled, and a writer that overtakes it merely faults the pages in itself. It keeps at
// most a lead of bytes (give or take a page) faulted in beyond what the writers have reached,
// next for the writer with the least lead, so that memory reserved for samples that never come
// (a window with gaps, a rate that was too high) is not made resident. Where the kernel has no
// MADV_POPULATE_WRITE, the thread gives up at once and the writers fault everything in as
// before.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "display/sample_arena.h"

/// Faults in spans of sample memory on a thread of its own, ahead of their writers.
class SamplePrefault {
public:
    static constexpr size_t kDefaultLeadBytes = size_t(64) << 20;

    explicit SamplePrefault(size_t leadBytes = kDefaultLeadBytes);
    /// Stops the thread; the spans must stay mapped until then.
    ~SamplePrefault();
    SamplePrefault(const SamplePrefault &) = delete;
    SamplePrefault &operator=(const SamplePrefault &) = delete;

    /// Adds a span to fault in, before Start; returns its number for Reached. An empty span is
    /// taken and never faulted in.
    size_t Add(SampleSpan span);
    /// Starts the thread if any span is to be faulted in; false when none could be started (the
    /// writers then fault their pages in themselves). Call once.
    bool Start();
    /// The writer of span index has filled it up to end (exclusive); an end outside the span is
    /// ignored. Called by the writer, wait-free.
    void Reached(size_t index, const int32_t *end);
    /// Asks the thread to end soon. Any thread.
    void Cancel();
    /// Cancels and waits for the thread. The thread that called Start.
    void Stop();

    /// Bytes faulted in by the thread so far. Any thread.
    size_t PopulatedBytes() const { return m_populated.load(std::memory_order_relaxed); }

private:
    struct Slot {
        char *begin = nullptr;
        size_t bytes = 0;
        std::atomic<size_t> reached{0}; // bytes the writer has filled
        size_t populated = 0;           // bytes from begin known faulted in; the thread's own
    };

    void Run();
    Slot *Next(bool *done, size_t *room);
    bool Populate(Slot &slot, size_t room);

    std::deque<Slot> m_slots; // fixed once Start ran
    size_t m_leadBytes;
    std::atomic<size_t> m_populated{0};
    std::atomic<bool> m_cancel{false};
    std::mutex m_lock; // guards nothing but the wait
    std::condition_variable m_wake;
    std::thread m_thread;
};
