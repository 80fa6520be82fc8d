#include "display/view_history.h"

namespace {

// Takes the newest entry of from that differs from current, dropping the equal ones above it:
// going back to the view already shown would look like a key that does nothing.
template <typename List>
std::optional<ViewState> TakeDifferent(List &from, const ViewState &current) {
    while (!from.empty()) {
        ViewState state = std::move(from.back());
        from.pop_back();
        if (state != current)
            return state;
    }
    return std::nullopt;
}

} // namespace

void CViewHistory::Record(const ViewState &before) {
    m_forward.clear();
    if (!m_back.empty() && m_back.back() == before)
        return;
    m_back.push_back(before);
    while (m_back.size() > kMaxEntries)
        m_back.pop_front();
}

std::optional<ViewState> CViewHistory::Back(const ViewState &current) {
    std::optional<ViewState> state = TakeDifferent(m_back, current);
    if (state)
        m_forward.push_back(current);
    return state;
}

std::optional<ViewState> CViewHistory::Forward(const ViewState &current) {
    std::optional<ViewState> state = TakeDifferent(m_forward, current);
    if (state)
        m_back.push_back(current);
    return state;
}

void CViewHistory::Clear() {
    m_back.clear();
    m_forward.clear();
}
