#pragma once
// Tool bar 128: the buttons of the view, amplitude and trace commands with 16 x 15 pictures.
// The frame builds it and hides it at once; it then only reserves the strip above the trace
// window (see CMainFrame).

class CCommandTable;
class QToolBar;
class QWidget;

inline constexpr int kToolBarId = 128;
inline constexpr int kToolButtonWidth = 16;
inline constexpr int kToolButtonHeight = 15;

/// Tool bar 128 over parent, at its natural size. Each button sends its command number to
/// commands, carries the command's prompt as status tip and tool tip, and is disabled when
/// commands has no handler for it, so commands must be complete before the call.
QToolBar *LoadToolBar(CCommandTable &commands, QWidget *parent);
