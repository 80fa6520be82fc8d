#pragma once
// The arithmetic of the view window (the interval shown) and the data extent (the interval the
// preview panel spans), both in seconds since 1970 with -1.0 meaning "not set". The trace model
// applies these to its own fields; they are free functions so that each rule can be checked
// without a model or a window.

#include <memory>
#include <vector>

class CTrace;

/// An interval of time stamps; -1.0 at either end means not set.
struct TimeWindow {
    double begin = -1.0;
    double end = -1.0;

    bool operator==(const TimeWindow &) const = default;
};

/// True when the view window and the extent are both set (no end negative): the menu's view
/// window operations do nothing otherwise.
bool ViewOperationsAllowed(TimeWindow view, TimeWindow extent);

/// The middle two thirds of the view, drawn wider ("Expand horizontal").
TimeWindow ExpandedView(TimeWindow view);
/// One and a half times the view about its centre ("Contract horizontal").
TimeWindow ContractedView(TimeWindow view);
/// The view moved back in time by a fifth of its span ("Shift to left").
TimeWindow ShiftedLeft(TimeWindow view);
/// The view moved forward in time by a fifth of its span ("Shift to right").
TimeWindow ShiftedRight(TimeWindow view);

/// The extent stretched to take in the view: its begin lowered to the view's begin if that is
/// earlier, its end raised to the view's end if that is later.
TimeWindow WidenedExtent(TimeWindow extent, TimeWindow view);

/// The span of every loaded segment, one second wider at both ends: from the earliest segment
/// begin - 1 to the latest segment end + 1. With no segment (or none with finite times) it is
/// -2.0 .. 0.0, which keeps the view window operations disabled.
TimeWindow TimeExtentOf(const std::vector<std::unique_ptr<CTrace>> &traces);
