#include "app/main_frame.h"

#include <algorithm>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "app/command_ids.h"
#include "app/main_menu.h"
#include "app/splash_screen.h"
#include "app/tool_bar.h"
#include "display/preview_geometry.h"
#include "platform/command_event.h"
#include "platform/dlg_items.h"

CMainFrame::CMainFrame() {
    RegisterCommands();
}

CMainFrame::~CMainFrame() {
    // The children go before the bars and the client widget the base class deletes; nothing
    // they send on the way may reach a half-destroyed frame or the preview.
    m_traceWnd.disconnect(this);
    m_previewWnd.m_onReadout = nullptr;
    if (m_client)
        m_client->removeEventFilter(this);
    // The menus and buttons call into m_commands, which goes before the base class deletes them.
    delete m_menu.data();
    delete m_toolBar;
}

bool CMainFrame::Create(const QString &title, const QRect &rect) {
    if (m_client)
        return false;
    setObjectName(QStringLiteral("CMainFrame"));
    setWindowTitle(title);
    setGeometry(rect);
    setAcceptDrops(true);
    if (!CreateToolBar() || !CreateStatusBar() || !CreateChildren())
        return false;
    CSplashScreen::Open(this);
    return true;
}

bool CMainFrame::CreateToolBar() {
    m_toolBar = LoadToolBar(m_commands, this);
    if (!m_toolBar)
        return false;
    m_toolBar->setObjectName(QStringLiteral("AFX_IDW_TOOLBAR"));
    m_toolBar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Hidden at once and never shown again.
    m_toolBar->hide();
    return true;
}

bool CMainFrame::CreateStatusBar() {
    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("AFX_IDW_STATUS_BAR"));
    m_statusBar->setSizeGripEnabled(false);
    // The message pane: the idle message, hidden by the status bar while a prompt shows.
    m_messagePane = new QLabel(LoadAppString(AFX_IDS_IDLEMESSAGE), m_statusBar);
    m_statusBar->addWidget(m_messagePane, 1);
    CreateFilterPane();
    CreateLivePane();
    // The readout pane, indicator 800.
    m_readoutPane = new QLabel(m_statusBar);
    m_readoutPane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_readoutPane->setIndent(0);
    m_readoutPane->setMargin(1);
    m_statusBar->addPermanentWidget(m_readoutPane);
    setStatusBar(m_statusBar);
    const QString indicator = LoadAppString(IDS_READOUT_INDICATOR);
    SetReadoutPaneWidth(QFontMetrics(m_statusBar->font()).horizontalAdvance(indicator));
    m_readoutPane->setText(indicator);
    return true;
}

bool CMainFrame::CreateChildren() {
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setAutoFillBackground(true);
    QPalette palette = m_client->palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_client->setPalette(palette);
    m_client->installEventFilter(this);
    setCentralWidget(m_client);

    m_traceWnd.setParent(m_client);
    SetDlgCtrlID(&m_traceWnd, IDC_TRACE_WND);
    m_traceWnd.setToolTip(QString());
    m_previewWnd.setParent(m_client);
    SetDlgCtrlID(&m_previewWnd, IDC_PREVIEW_WND);
    m_previewWnd.setToolTip(LoadAppString(IDS_PREVIEW_TIP));
    ConnectChildren();
    m_traceWnd.show();
    m_previewWnd.show();
    LayoutChildren();
    return true;
}

void CMainFrame::ConnectChildren() {
    // Through the frame's commands, as the numbers other windows send.
    connect(&m_traceWnd, &CTraceWnd::viewChanged, this,
            [this] { SendCommand(this, ID_VIEW_CHANGED); });
    connect(&m_traceWnd, &CTraceWnd::repaintRequested, this,
            [this] { SendCommand(this, ID_VIEW_REPAINT); });
    connect(&m_traceWnd, &CTraceWnd::readoutChanged, this,
            [this](const QString &text) { SetReadout(text); });
    connect(&m_traceWnd, &CTraceWnd::liveStatusChanged, this, &CMainFrame::ShowLiveState);
    m_previewWnd.m_onReadout = [this](const std::string &text) {
        SetReadout(QString::fromStdString(text));
    };
    m_traceWnd.SetPrintJob([this] { OnPrintJob(); });
}

void CMainFrame::SetMenu(QMenuBar *menu) {
    if (m_menu && m_menu != menu)
        delete m_menu.data();
    m_menu = menu;
    setMenuBar(menu);
    if (!menu)
        return;
    // A closed menu leaves no prompt behind: the message pane goes back to "Ready".
    for (QAction *top : menu->actions())
        if (QMenu *dropDown = top->menu())
            connect(dropDown, &QMenu::aboutToHide, this, [this] {
                if (m_statusBar)
                    m_statusBar->clearMessage();
            });
}

QMenu *CMainFrame::GetSubMenu(int pos) const {
    return ::GetSubMenu(m_menu, pos);
}

void CMainFrame::SetAppCommands(const CCommandTable *app) {
    m_app = app;
    if (m_appRouted)
        return;
    // Registered here so that Help "About" stays disabled in a frame without an application.
    m_commands.OnCommand(ID_APP_ABOUT, [this] {
        if (m_app)
            m_app->Dispatch(ID_APP_ABOUT);
    });
    m_appRouted = true;
}

bool CMainFrame::OnCommand(int id) {
    return m_commands.Dispatch(id) || (m_app && m_app->Dispatch(id));
}

bool CMainFrame::event(QEvent *event) {
    if (event->type() == CCommandEvent::EventType()) {
        event->setAccepted(OnCommand(static_cast<CCommandEvent *>(event)->Id()));
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::keyReleaseEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat())
        m_traceWnd.EndCrosshair();
    QMainWindow::keyReleaseEvent(event);
}

bool CMainFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_client && event->type() == QEvent::Resize)
        LayoutChildren();
    return QMainWindow::eventFilter(watched, event);
}

// A hidden tool bar takes no room in Qt's layout, so the strip is the one pixel above the trace
// window; a full tool-bar height of empty white under the menu only looked broken.
int CMainFrame::ToolBarStrip() const {
    if (!m_toolBar)
        return 0;
    return (m_toolBar->isVisible() ? m_toolBar->height() : 0) + 1;
}

void CMainFrame::LayoutChildren() {
    if (!m_client)
        return;
    const QRect client = m_client->rect();
    const int strip = ToolBarStrip();
    const int previewTop = client.bottom() + 1 - kPreviewHeight;
    m_traceWnd.setGeometry(client.left(), strip, client.width(), std::max(0, previewTop - strip));
    m_previewWnd.setGeometry(client.left(), previewTop, client.width(), kPreviewHeight);
}

void CMainFrame::SetReadoutPaneWidth(int textWidth) {
    m_readoutWidth = textWidth;
    const QMargins frame = m_readoutPane->contentsMargins();
    m_readoutPane->setFixedWidth(textWidth + frame.left() + frame.right() +
                                 2 * m_readoutPane->margin());
}

void CMainFrame::SetReadout(const QString &text) {
    const int width = QFontMetrics(m_statusBar->font()).horizontalAdvance(text);
    if (m_readoutWidth < width)
        SetReadoutPaneWidth(width);
    m_readoutPane->setText(text);
    m_readoutPane->repaint();
}

QString CMainFrame::MessageText() const {
    const QString prompt = m_statusBar->currentMessage();
    return prompt.isEmpty() ? m_messagePane->text() : prompt;
}
