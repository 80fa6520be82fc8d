#pragma once
// Server queries of the selection dialog without freezing it: the query runs on a worker thread
// while the user-interface thread keeps painting and serving events. Input to the dialog is held
// back meanwhile (Esc cancels), and a small modal panel with a busy bar and a Cancel button
// appears once the query takes longer than a moment. Cancel raises the flag the query watches,
// which ends its waits within about 100 ms. The work may tell the user what is happening (why a
// connection attempt failed) on a line under the panel's text, from its own thread.
//
// The work must touch nothing that the user-interface thread uses: it fills objects of its own
// that the caller takes over once the query has succeeded.

#include <atomic>
#include <functional>

#include <QString>

class QWidget;

/// The panel's object name, for tests that press its Cancel button.
inline constexpr const char *kQueryPanelName = "queryProgress";

/// The object name of the panel's line that shows the work's latest progress text.
inline constexpr const char *kQueryProgressName = "attempt";

/// How a server query ended.
enum class QueryOutcome {
    Succeeded,
    Failed,    ///< the work returned false
    Cancelled, ///< the user cancelled, whatever the work returned
};

/// Shows detail on the panel under its text. Any thread may call it while the query runs.
using QueryProgress = std::function<void(const QString &detail)>;
using QueryWork = std::function<bool(const std::atomic<bool> *cancel, const QueryProgress &)>;

/// Runs work with a cancel flag and a progress reporter on a worker thread and returns how it
/// ended once it has. text describes the query on the panel, which is owned by owner and shown
/// after showAfterMs. Only the user-interface thread may call it; a call made while another
/// runs for the same owner is not run and returns Cancelled at once, the running one reporting
/// for itself.
QueryOutcome RunServerQuery(QWidget *owner, const QString &text, const QueryWork &work,
                            int showAfterMs = 300);

/// True while RunServerQuery runs for owner.
bool ServerQueryRunning(const QWidget *owner);
