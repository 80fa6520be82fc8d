/*
 * Maintains the displayed traces and their marks, with marked items numbered from 0 to m_markCount
 * - 1 without gaps. ToggleMark closes the gap an unmarking leaves, while KeepMarked and
 * RemoveMarked collect trace indices and go through Rebuild, which makes new unmarked items.
 * MarksConsistent backs the assertions in ToggleMark.
 */
#include "display/display_list.h"

#include <algorithm>
#include <cassert>

const CDisplayItem &CDisplayList::Item(int pos) const {
    assert(pos >= 0 && pos < GetCount() && "display position out of range");
    return *m_items[size_t(pos)];
}

CDisplayItem &CDisplayList::Item(int pos) {
    assert(pos >= 0 && pos < GetCount() && "display position out of range");
    return *m_items[size_t(pos)];
}

void CDisplayList::Clear() {
    m_items.clear();
    m_markCount = 0;
}

void CDisplayList::Append(int32_t trace) {
    m_items.push_back(std::make_unique<CDisplayItem>(trace));
}

int CDisplayList::PositionOf(int32_t trace) const {
    if (trace < 0)
        return -1;
    for (int p = 0; p < GetCount(); ++p)
        if (GetTrace(p) == trace)
            return p;
    return -1;
}

void CDisplayList::Rebuild(const std::vector<int32_t> &traces) {
    Clear();
    for (int32_t trace : traces)
        Append(trace);
}

int CDisplayList::ToggleMark(int pos) {
    CDisplayItem &item = Item(pos);
    if (!item.m_marked) {
        item.m_marked = 1;
        item.m_markOrder = m_markCount++;
        assert(MarksConsistent() && "mark orders broken by marking");
        return 1;
    }
    // Unmarking the item with order 1 out of 0, 1, 2 turns 2 into 1, and the count drops to 2, the
    // next order to give.
    for (auto &other : m_items) {
        if (other->m_marked && other->m_markOrder > item.m_markOrder)
            --other->m_markOrder;
    }
    item.m_marked = 0;
    item.m_markOrder = 0;
    --m_markCount;
    assert(MarksConsistent() && "mark orders broken by unmarking");
    return 0;
}

void CDisplayList::KeepMarked() {
    // With nothing marked, the list ends up empty.
    std::vector<const CDisplayItem *> kept;
    for (const auto &item : m_items) {
        if (item->m_marked)
            kept.push_back(item.get());
    }
    // The first trace marked goes to the top band, so the highest order comes first.
    std::sort(kept.begin(), kept.end(), [](const CDisplayItem *a, const CDisplayItem *b) {
        return a->m_markOrder > b->m_markOrder;
    });
    // The indices are copied out first because Rebuild clears m_items, which destroys the items
    // that kept points to.
    std::vector<int32_t> traces;
    for (const CDisplayItem *item : kept)
        traces.push_back(item->m_trace);
    Rebuild(traces);
}

void CDisplayList::RemoveMarked() {
    std::vector<int32_t> traces;
    for (const auto &item : m_items) {
        if (!item->m_marked)
            traces.push_back(item->m_trace);
    }
    Rebuild(traces);
}

int CDisplayList::MarkAll() {
    for (int pos = 0; pos < GetCount(); ++pos) {
        m_items[size_t(pos)]->m_marked = 1;
        m_items[size_t(pos)]->m_markOrder = pos;
    }
    m_markCount = GetCount();
    return GetCount();
}

int CDisplayList::UnmarkAll() {
    // Orders may go stale here because ToggleMark and MarksConsistent use them only for marked
    // items, and a new mark overwrites them.
    for (auto &item : m_items)
        item->m_marked = 0;
    m_markCount = 0;
    return GetCount();
}

bool CDisplayList::MarksConsistent() const {
    if (m_markCount < 0 || m_markCount > GetCount())
        return false;
    // Orders that are in range, distinct and as many as m_markCount must be exactly 0 ..
    // m_markCount - 1.
    std::vector<bool> seen(size_t(m_markCount), false);
    int marked = 0;
    for (const auto &item : m_items) {
        if (!item->m_marked)
            continue;
        int order = item->m_markOrder;
        if (order < 0 || order >= m_markCount || seen[size_t(order)])
            return false;
        seen[size_t(order)] = true;
        ++marked;
    }
    return marked == m_markCount;
}
