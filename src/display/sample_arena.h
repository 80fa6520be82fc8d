#pragma once
// Storage for the samples of one trace. Samples arrive as many small runs (one per packet, a few
// thousand to a few tens of thousands each) and all of them are thrown away together when the
// next view window is loaded. The arena carves the runs out of large blocks mapped directly from
// the kernel, 2 MiB aligned and advised for huge pages, so that filling a day of samples costs
// few page faults; Reset forgets the runs but keeps the blocks the last load needed, so that a
// reload of a similar window writes into memory that is already mapped. Blocks go back to the
// kernel when no longer needed by a load or when the arena is destroyed.

#include <cstddef>
#include <cstdint>
#include <vector>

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
    /// Forgets every run; keeps the blocks used since the previous Reset (at least one) for reuse
    /// and returns the others to the kernel.
    void Reset();
    /// Exchanges the contents of two arenas: runs handed out stay valid and belong to the other
    /// arena from then on (a load fills an arena of its own and hands it to the trace).
    void Swap(SampleArena &other) noexcept;
    /// Changes the cap on the total mapped size; blocks already mapped stay.
    void SetLimit(size_t limitBytes) { m_limitBytes = limitBytes; }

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

    std::vector<Block> m_blocks;
    size_t m_current = 0; // block being filled; == m_blocks.size() before the first run
    size_t m_used = 0;    // samples handed out from the current block
    size_t m_blockBytes;
    size_t m_limitBytes;
};
