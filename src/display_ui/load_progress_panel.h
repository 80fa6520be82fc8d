#pragma once
// CLoadProgressPanel: the small panel the trace window shows over its traces while a load runs
// longer than a moment: packets and samples received so far, the time since the load started,
// below them the latest failed connection attempt while the server can't be reached, and a
// Cancel button that ends the load with whatever has arrived. A read of local files shows its
// own text in the same panel.

#include <functional>

#include <QFrame>
#include <QString>

#include "display/load_cycle.h"

class QLabel;
class QPushButton;

class CLoadProgressPanel : public QFrame {
public:
    /// A hidden panel, child of parent; onCancel runs when Cancel is pressed.
    CLoadProgressPanel(QWidget *parent, std::function<void()> onCancel);

    /// Shows the counters of progress.
    void SetProgress(const LoadProgress &progress);
    /// Shows text instead, resizing the panel as SetProgress does.
    void SetText(const QString &text);
    /// The text the panel shows for progress: the counters, and on a second line the latest
    /// failed connection attempt when there is one.
    static QString ProgressText(const LoadProgress &progress);
    /// Centres the panel in the top half of its parent at its preferred size.
    void Place();

    QPushButton *CancelButton() const { return m_cancel; }
    QString Text() const;

private:
    QLabel *m_text;
    QPushButton *m_cancel;
};
