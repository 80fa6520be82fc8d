// The frame's side of live data: the Commands item "Follow live data" that starts and stops
// following, its check mark, and the status pane that shows what the trace window says about
// the live fetch.

#include "app/main_frame.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>

#include "app/command_ids.h"

void CMainFrame::CreateLivePane() {
    m_livePane = new QLabel(m_statusBar);
    m_livePane->setObjectName(QStringLiteral("live status"));
    m_livePane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_livePane->setMargin(1);
    m_livePane->hide();
    m_statusBar->addPermanentWidget(m_livePane);
}

void CMainFrame::OnFollowLive() {
    if (m_traceWnd.IsFollowing())
        m_traceWnd.StopFollowing();
    else
        m_traceWnd.StartFollowing();
    // The window may have refused or not signalled yet; the item shows what it does now.
    ShowLiveState();
}

void CMainFrame::ShowLiveState() {
    if (QAction *item = FindCommand(m_menu, ID_FOLLOW_LIVE))
        item->setChecked(m_traceWnd.IsFollowing());
    SetLiveStatus(m_traceWnd.LiveStatus());
}

void CMainFrame::SetLiveStatus(const QString &text) {
    m_livePane->setText(text);
    m_livePane->setVisible(!text.isEmpty());
}
