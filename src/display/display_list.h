#pragma once
// Which traces the trace window shows, in which order, and the user's marks on them.
//
// Position 0 is the lowest band of the trace window, the last position the highest. Marks are
// numbered in the order they were made: the marked items always carry the mark orders
// 0 .. m_markCount - 1, each exactly once, so that the label of every marked trace can show a
// distinct number and "Select" can stack the traces in the order they were marked. Every
// operation keeps that true; MarksConsistent checks it.

#include <cstdint>
#include <memory>
#include <vector>

/// One displayed trace: an index into the trace window's traces plus its mark.
class CDisplayItem {
public:
    explicit CDisplayItem(int32_t trace) : m_trace(trace) {}

    int32_t m_marked = 0;     ///< 1 when marked by the user
    int32_t m_trace;          ///< index of the trace in the trace window's list
    int32_t m_markOrder = -1; ///< order of marking from 0; -1 when never marked; stale if unmarked
};

/// The display order of the traces and the marks; the trace window owns one.
class CDisplayList {
public:
    /// Deletes every item and forgets every mark.
    void Clear();
    /// Adds an unmarked item for a trace index at the end (the highest band).
    void Append(int32_t trace);

    /// Number of items.
    int GetCount() const { return int(m_items.size()); }
    /// Trace index shown at a position; the position must be valid.
    int GetTrace(int pos) const { return Item(pos).m_trace; }
    /// The first position that shows trace index trace; -1 when none does (always for a negative
    /// index).
    int PositionOf(int32_t trace) const;
    /// Whether the item at a position is marked; the position must be valid.
    bool IsMarked(int pos) const { return Item(pos).m_marked != 0; }
    /// Mark order of the item at a position (meaningless while unmarked); position must be valid.
    int GetMarkOrder(int pos) const { return Item(pos).m_markOrder; }
    /// Number of marked items, which is also the order the next mark receives.
    int GetMarkCount() const { return m_markCount; }

    /// Marks an unmarked item with the next order, or unmarks a marked one and closes the gap it
    /// leaves in the orders. Returns 1 if the item is now marked, 0 if not.
    int ToggleMark(int pos);
    /// Keeps only the marked traces, unmarked, the last marked at position 0 and the first
    /// marked on top.
    void KeepMarked();
    /// Drops the marked traces; the others stay in their order, unmarked.
    void RemoveMarked();
    /// Marks every item with its position as order; returns the number of items.
    int MarkAll();
    /// Clears every mark (orders are left as they are); returns the number of items.
    int UnmarkAll();

    /// True when the marked items carry the orders 0 .. GetMarkCount() - 1, each once.
    bool MarksConsistent() const;

    std::vector<std::unique_ptr<CDisplayItem>> m_items;
    int32_t m_markCount = 0;

private:
    CDisplayItem &Item(int pos);
    const CDisplayItem &Item(int pos) const;
    void Rebuild(const std::vector<int32_t> &traces);
};
