#include "display/sample_arena.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

size_t RoundUp(size_t bytes, size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

// Maps bytes (a multiple of kHugePage) at a kHugePage boundary, in small pages (see the header);
// nullptr when the kernel refuses.
void *MapAligned(size_t bytes) {
    size_t span = bytes + kHugePage;
    void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    uintptr_t start = uintptr_t(raw);
    uintptr_t aligned = RoundUp(start, kHugePage);
    if (aligned > start)
        munmap(raw, aligned - start);
    uintptr_t tail = aligned + bytes;
    if (start + span > tail)
        munmap(reinterpret_cast<void *>(tail), start + span - tail);
    // Where transparent huge pages are on for every mapping, this keeps the block out of them.
    madvise(reinterpret_cast<void *>(aligned), bytes, MADV_NOHUGEPAGE);
    return reinterpret_cast<void *>(aligned);
}

} // namespace

SampleArena::SampleArena(size_t blockBytes, size_t limitBytes)
    : m_blockBytes(RoundUp(blockBytes ? blockBytes : kHugePage, kHugePage)),
      m_limitBytes(limitBytes) {}

SampleArena::~SampleArena() {
    for (const Block &block : m_blocks)
        munmap(block.base, block.capacity * sizeof(int32_t));
}

size_t SampleArena::MappedBytes() const {
    size_t bytes = 0;
    for (const Block &block : m_blocks)
        bytes += block.capacity * sizeof(int32_t);
    return bytes;
}

bool SampleArena::AddBlock(size_t minSamples) {
    if (minSamples > (SIZE_MAX - kHugePage) / sizeof(int32_t) / 2)
        return false;
    size_t bytes = m_blockBytes;
    if (minSamples * sizeof(int32_t) > bytes)
        bytes = RoundUp(minSamples * sizeof(int32_t), kHugePage);
    return MapBlock(bytes);
}

bool SampleArena::MapBlock(size_t bytes) {
    size_t mapped = MappedBytes();
    if (bytes > m_limitBytes || mapped > m_limitBytes - bytes)
        return false;
    try {
        m_blocks.reserve(m_blocks.size() + 1);
    } catch (const std::bad_alloc &) {
        return false;
    }
    void *base = MapAligned(bytes);
    if (!base)
        return false;
    m_blocks.push_back({static_cast<int32_t *>(base), bytes / sizeof(int32_t)});
    return true;
}

int32_t *SampleArena::Allocate(size_t count) {
    if (count == 0)
        return nullptr;
    // A run that does not fit in the rest of a block starts the next one; runs are small next
    // to a block, so the tail left behind is small too.
    while (m_current < m_blocks.size()) {
        Block &block = m_blocks[m_current];
        if (block.capacity - m_used >= count) {
            int32_t *run = block.base + m_used;
            m_used += count;
            return run;
        }
        ++m_current;
        m_used = 0;
    }
    if (!AddBlock(count))
        return nullptr;
    m_current = m_blocks.size() - 1;
    m_used = count;
    return m_blocks[m_current].base;
}

size_t SampleArena::Room() const {
    size_t room = 0;
    for (size_t b = m_current; b < m_blocks.size(); ++b)
        room += m_blocks[b].capacity;
    if (m_current < m_blocks.size())
        room -= m_used;
    return room;
}

SampleSpan SampleArena::Reserve(size_t count) {
    const size_t room = Room();
    if (count <= room)
        return {};
    const size_t shortfall = count - room;
    if (shortfall > (SIZE_MAX - kHugePage) / sizeof(int32_t) / 2)
        return {};
    const size_t bytes = RoundUp(shortfall * sizeof(int32_t), kHugePage);
    if (!MapBlock(bytes))
        return {};
    return {m_blocks.back().base, m_blocks.back().capacity};
}

void SampleArena::Reset() {
    // Blocks past the current one were not needed by the last load: a smaller window is being
    // shown, and their memory goes back rather than staying resident.
    size_t keep = (m_current == 0 && m_used == 0) ? 1 : m_current + 1;
    while (m_blocks.size() > keep) {
        const Block &block = m_blocks.back();
        munmap(block.base, block.capacity * sizeof(int32_t));
        m_blocks.pop_back();
    }
    m_current = 0;
    m_used = 0;
}

void SampleArena::Swap(SampleArena &other) noexcept {
    m_blocks.swap(other.m_blocks);
    std::swap(m_current, other.m_current);
    std::swap(m_used, other.m_used);
    std::swap(m_blockBytes, other.m_blockBytes);
    std::swap(m_limitBytes, other.m_limitBytes);
}
