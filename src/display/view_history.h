#pragma once
// The views the user has left, to go back and forward through them like pages. A view is the
// time window, every trace's amplitude windows and the amplitude mode: the window records the
// view as it was before each change the user makes, and going back hands over the view to
// restore while the one left goes onto the forward list. A new change drops the forward list.
// At most kMaxEntries views are held: the oldest goes first.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "display/display_settings.h"
#include "display/view_window.h"

/// One trace's amplitude window and base window.
struct TraceWindows {
    int32_t ampMin = 0;
    int32_t ampMax = 0;
    int32_t baseMin = 0;
    int32_t baseMax = 0;

    bool operator==(const TraceWindows &) const = default;
};

/// What the history restores: the traces' windows are by trace index.
struct ViewState {
    TimeWindow view;
    std::vector<TraceWindows> windows;
    AmplitudeMode mode = AmplitudeMode::Auto;

    bool operator==(const ViewState &) const = default;
};

class CViewHistory {
public:
    static constexpr size_t kMaxEntries = 100;

    /// Records before, the view a change is about to leave; the forward list goes. A view equal
    /// to the last one recorded is not recorded twice.
    void Record(const ViewState &before);
    /// The latest recorded view that differs from current, which goes onto the forward list;
    /// nothing when there is none. Views equal to current on the way are dropped.
    std::optional<ViewState> Back(const ViewState &current);
    /// The view Back last left that differs from current, which goes back onto the back list;
    /// nothing when there is none.
    std::optional<ViewState> Forward(const ViewState &current);
    void Clear();

    size_t BackCount() const { return m_back.size(); }
    size_t ForwardCount() const { return m_forward.size(); }

private:
    std::deque<ViewState> m_back;     // newest last
    std::vector<ViewState> m_forward; // next forward last
};
