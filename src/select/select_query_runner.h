#pragma once
// Server queries of the selection dialog without freezing it: the query runs on a worker thread
// while the user-interface thread keeps painting and serving events. Input to the dialog is held
// back meanwhile (Esc cancels), and a small modal panel with a busy bar and a Cancel button
// appears once the query takes longer than a moment. Cancel raises the flag the query watches,
// which ends its waits within about 100 ms.
//
// The work must touch nothing that the user-interface thread uses: it fills objects of its own
// that the caller takes over once the query has succeeded.

#include <atomic>
#include <functional>

#include <QString>

class QWidget;

/// The panel's object name, for tests that press its Cancel button.
inline constexpr const char *kQueryPanelName = "queryProgress";

/// Runs work with a cancel flag on a worker thread and returns its result once it has ended;
/// false when the user cancelled (whatever the work returned). text describes the query on the
/// panel, which is owned by owner and shown after showAfterMs. Only the user-interface thread
/// may call it; a call made while another runs for the same owner returns false at once.
bool RunServerQuery(QWidget *owner, const QString &text,
                    const std::function<bool(const std::atomic<bool> *cancel)> &work,
                    int showAfterMs = 300);

/// True while RunServerQuery runs for owner.
bool ServerQueryRunning(const QWidget *owner);
