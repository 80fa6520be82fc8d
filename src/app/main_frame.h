#pragma once
// CMainFrame: the program's one top-level window. It owns the trace window (child 901) and the
// preview panel below it (child 902), a status bar with the message pane and the readout pane,
// and a tool bar that is built and hidden at once. Every menu command reaches the frame by its
// number and becomes one call on the trace window; the frame keeps the "AMP:" menu's title, its
// check marks and the clip item's text in step with the trace window, and shows the cursor
// readouts of both children in the readout pane. The display state itself lives in the trace
// window. While the trace window follows live data, its status shows in a pane of its own left
// of the readout pane, and the Commands item "Follow live data" carries a check mark. The
// "Filters" item of the filter applied ("none" while there is none) and "Invert" carry check
// marks, and a pane left of the live status pane names the filter ("Filter: 1.0-5.0 BP"),
// hidden while none is applied.
//
// File "Open files..." chooses miniSEED files and files dropped anywhere on the frame go to the
// trace window, which reads and shows them.
//
// Commands arrive by number from the menu, from the tool bar, and as CCommandEvent from other
// windows: the trace window sends 10000 (new view or extent: the preview rebuilds) and 10001
// (view moved: the preview repaints), the splash window posts 700 when it has gone. Commands
// the frame does not take go on to the application's table (the about box).
//
// Layout of the client area (the area below the menu bar): an empty strip at the top as high as
// the tool bar stands in the layout plus one pixel (hidden, it stands at no height, so the strip
// is one pixel), the preview panel 35 pixels high directly above the status bar, and the trace
// window filling the rest. Qt keeps the status bar out of the central widget, so the central
// widget's bottom is the status bar's top.

#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>

#include "display_ui/preview_wnd.h"
#include "display_ui/trace_wnd.h"
#include "platform/command_table.h"

class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;

/// What the filter pane shows for filter table row filterIndex: "Filter: " and the row's name;
/// empty for -1 (no filter) and any index outside the table.
QString FilterStatusText(int32_t filterIndex);

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    CMainFrame();
    ~CMainFrame() override;

    /// Builds the tool bar (hidden), the status bar, the trace window and the preview panel,
    /// gives the window title and the geometry rect, and opens the splash window. False when a
    /// part could not be built; the frame is then unusable.
    bool Create(const QString &title, const QRect &rect);

    /// Makes menu (which the frame then owns) the frame's menu; null removes it.
    void SetMenu(QMenuBar *menu);
    /// The frame's menu; null before SetMenu.
    QMenuBar *GetMenu() const { return m_menu; }
    /// The drop-down at position pos of the frame's menu; null when there is none.
    QMenu *GetSubMenu(int pos) const;

    CTraceWnd &TraceWnd() { return m_traceWnd; }
    CPreviewWnd &PreviewWnd() { return m_previewWnd; }
    /// The frame's commands; menus and tool bars built over it send their numbers here.
    CCommandTable &Commands() { return m_commands; }
    /// The application's commands, which take what the frame does not (Help "About"); the table
    /// must outlive the frame.
    void SetAppCommands(const CCommandTable *app);

    /// Runs command id: the frame's handler, else the application's. False when none takes it.
    bool OnCommand(int id);

    /// Shows text in the readout pane, first widening the pane when the text is wider than it
    /// (measured with the status bar's font); the pane never narrows.
    void SetReadout(const QString &text);
    /// Shows text in the live status pane; empty text hides the pane.
    void SetLiveStatus(const QString &text);

    QStatusBar *StatusBar() const { return m_statusBar; }
    QToolBar *ToolBar() const { return m_toolBar; }
    /// The readout pane (pane 1 of the status bar).
    const QLabel &ReadoutPane() const { return *m_readoutPane; }
    /// The live status pane, left of the readout pane; hidden while its text is empty.
    const QLabel &LivePane() const { return *m_livePane; }
    /// The filter pane, left of the live status pane: FilterStatusText of the filter applied,
    /// hidden while no filter is.
    const QLabel &FilterPane() const { return *m_filterPane; }
    /// The width of text the readout pane has room for.
    int ReadoutWidth() const { return m_readoutWidth; }
    /// What the message pane shows: the prompt of the highlighted item, else the idle message.
    QString MessageText() const;
    /// Height of the empty strip above the trace window: the tool bar's height in the layout (0
    /// while hidden) plus 1.
    int ToolBarStrip() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Command handlers (main_frame_commands.cpp).
    void RegisterCommands();
    void OnAmplitudeMode(int id);
    void OnClip();
    void OnGain(int id);
    void OnExit();
    void OnPrintJob();
    void OnInvert();
    // The filter (main_frame_filter.cpp).
    void RegisterFilterCommands();
    void CreateFilterPane();
    void OnFilter(int32_t index);
    // Local files (main_frame_files.cpp).
    void OnOpenFiles();
    void OnSaveData();
    void OnExportPicture();
    // Live data (main_frame_live.cpp).
    void OnFollowLive();
    void CreateLivePane();
    /// The check mark of "Follow live data" and the status pane as the trace window has them.
    void ShowLiveState();

    bool CreateToolBar();
    bool CreateStatusBar();
    bool CreateChildren();
    void ConnectChildren();
    void SetReadoutPaneWidth(int textWidth);
    void LayoutChildren();

    CCommandTable m_commands;
    const CCommandTable *m_app = nullptr;
    bool m_appRouted = false;
    CTraceWnd m_traceWnd;
    CPreviewWnd m_previewWnd{&m_traceWnd};
    QWidget *m_client = nullptr;
    QPointer<QMenuBar> m_menu;
    QStatusBar *m_statusBar = nullptr;
    QToolBar *m_toolBar = nullptr;
    QLabel *m_messagePane = nullptr;
    QLabel *m_readoutPane = nullptr;
    QLabel *m_livePane = nullptr;
    QLabel *m_filterPane = nullptr;
    int m_readoutWidth = 0;
};
