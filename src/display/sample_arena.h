#pragma once
// Storage for the samples of one trace. Samples arrive as many small runs (one per packet, a few
// thousand to a few tens of thousands each) and all of them are thrown away together when the
// next view window is loaded. The arena carves the runs out of large blocks mapped directly from
// the kernel; Reset forgets the runs but keeps the blocks the last load needed, so that a reload
// of a similar window writes into memory that is already mapped. Blocks go back to the kernel
// when no longer needed by a load or when the arena is destroyed.
//
// A load that knows about how many samples will come reserves room for them first: one block for
// what the blocks kept from the last load lack, mapped but not yet touched, which a prefault
// (display/sample_prefault.h) has the kernel fault in off the thread that writes the runs.
//
// The blocks are 2 MiB aligned, so that they could take huge pages, but kept to small pages.
// Faulting in fresh memory is the costly part of a first load. On a virtual machine that hands
// free memory back to its host in 2 MiB blocks (free page reporting), a transparent huge page
// takes a whole free 2 MiB block, which the host has usually taken back and must supply again:
// about 0.3 GB/s, where small pages, taken from smaller free pieces that stay with the guest,
// fault in at 1.5 to 2.5 GB/s.

#include <cstddef>
#include <cstdint>
#include <vector>

/// count samples from begin.
struct SampleSpan {
    int32_t *begin = nullptr;
    size_t count = 0;
};

/// Bump allocator of 32-bit sample runs in reusable blocks; one per trace.
class SampleArena {
public:
    static constexpr size_t kDefaultBlockBytes = size_t(16) << 20;
    static constexpr size_t kNoLimit = SIZE_MAX;

    /// blockBytes is the usual block size (rounded up to 2 MiB); limitBytes caps the total
    /// mapped size, beyond which Allocate fails.
    explicit SampleArena(size_t blockBytes = kDefaultBlockBytes, size_t limitBytes = kNoLimit);
    ~SampleArena();
    SampleArena(const SampleArena &) = delete;
    SampleArena &operator=(const SampleArena &) = delete;

    /// Room for count samples, valid until Reset or destruction; nullptr when count is 0, when
    /// the kernel refuses memory, or when a new block would pass the limit.
    int32_t *Allocate(size_t count);
    /// Makes room for runs of count samples in all before a new block would be needed: when the
    /// blocks from the current run on hold less, maps one block for the shortfall (within the
    /// limit). Returns that block, not yet touched, or an empty span when nothing was mapped (the
    /// room was there, count is 0, the kernel refused or the limit would be passed). Runs do not
    /// straddle blocks, so the end of a block the runs leave unused is lost to the count.
    SampleSpan Reserve(size_t count);
    /// Forgets every run; keeps the blocks used since the previous Reset (at least one) for reuse
    /// and returns the others to the kernel.
    void Reset();
    /// Exchanges the contents of two arenas: runs handed out stay valid and belong to the other
    /// arena from then on (a load fills an arena of its own and hands it to the trace).
    void Swap(SampleArena &other) noexcept;
    /// Changes the cap on the total mapped size; blocks already mapped stay.
    void SetLimit(size_t limitBytes) { m_limitBytes = limitBytes; }

    /// Samples the blocks hold from the current run on: what runs may take before a new block.
    size_t Room() const;
    /// Number of blocks currently mapped.
    size_t BlockCount() const { return m_blocks.size(); }
    /// Total bytes currently mapped.
    size_t MappedBytes() const;

private:
    struct Block {
        int32_t *base;
        size_t capacity; // in samples
    };

    bool AddBlock(size_t minSamples);
    bool MapBlock(size_t bytes); // a multiple of 2 MiB, within the limit

    std::vector<Block> m_blocks;
    size_t m_current = 0; // block being filled; == m_blocks.size() before the first run
    size_t m_used = 0;    // samples handed out from the current block
    size_t m_blockBytes;
    size_t m_limitBytes;
};
