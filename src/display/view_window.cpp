/*
 * Derives new view and extent intervals from old ones, working on copies so that the caller
 * decides what to store. The zoom and shift functions don't test for unset ends or hold the result
 * inside the extent, so callers ask ViewOperationsAllowed first and can use WidenedExtent
 * afterwards.
 */
#include "display/view_window.h"

#include <cmath>

#include "display/trace.h"

bool ViewOperationsAllowed(TimeWindow view, TimeWindow extent) {
    return view.begin >= 0 && view.end >= 0 && extent.begin >= 0 && extent.end >= 0;
}

TimeWindow ExpandedView(TimeWindow view) {
    double span = view.end - view.begin;
    double centre = (view.begin + view.end) / 2;
    // Two thirds of the half span: 0..30 becomes 5..25, which ContractedView turns back into
    // 0..30, apart from rounding.
    double half = span / 2 * 0.6666666666666666;
    return {centre - half, centre + half};
}

TimeWindow ContractedView(TimeWindow view) {
    double span = view.end - view.begin;
    double centre = (view.begin + view.end) / 2;
    double half = span / 2 * 1.5;
    return {centre - half, centre + half};
}

TimeWindow ShiftedLeft(TimeWindow view) {
    double span = view.end - view.begin;
    // A view of 100..200 becomes 80..180; begin can drop below zero, which ViewOperationsAllowed
    // then refuses.
    double begin = view.begin - 0.2 * span;
    return {begin, begin + span};
}

TimeWindow ShiftedRight(TimeWindow view) {
    double span = view.end - view.begin;
    double end = view.end + 0.2 * span;
    return {end - span, end};
}

TimeWindow WidenedExtent(TimeWindow extent, TimeWindow view) {
    if (view.begin < extent.begin)
        extent.begin = view.begin;
    if (view.end > extent.end)
        extent.end = view.end;
    return extent;
}

TimeWindow TimeExtentOf(const std::vector<std::unique_ptr<CTrace>> &traces) {
    // A flag rather than -1.0 as "not yet": a segment may legitimately begin at -1.0 (before
    // 1970), and a time the server garbled (NaN, infinity) must not poison the extent.
    bool haveBegin = false, haveEnd = false;
    TimeWindow extent;
    for (const auto &trace : traces) {
        for (const auto &segment : trace->m_segments) {
            // Begin and end are judged separately, so a segment with one garbled time still
            // contributes the other.
            if (std::isfinite(segment->m_begin) &&
                (!haveBegin || segment->m_begin < extent.begin)) {
                extent.begin = segment->m_begin;
                haveBegin = true;
            }
            if (std::isfinite(segment->m_end) && (!haveEnd || segment->m_end > extent.end)) {
                extent.end = segment->m_end;
                haveEnd = true;
            }
        }
    }
    return {extent.begin - 1.0, extent.end + 1.0};
}
