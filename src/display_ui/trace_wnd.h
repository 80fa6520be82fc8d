#pragma once
// CTraceWnd: the window in which the traces are drawn one above the other, each in its own band,
// with a label strip on the left and a time axis along the bottom. It owns the trace model (the
// channel set, the traces, the display list, the view window and the load cycle), the three
// off-screen bitmaps that painting copies to the screen, and the two crosshair readouts.
//
// The main frame calls the public operations from its menu; mouse, wheel and keys arrive as Qt
// events and go to the handlers of trace_wnd_mouse.cpp, trace_wnd_wheel.cpp and
// trace_wnd_keys.cpp. Loads run on a worker thread: while one runs the window stays responsive,
// shows a progress panel with a Cancel button after a moment, and receives the samples when the
// worker has posted its end to the user-interface thread. The operations that change the view
// window therefore return before the new picture is drawn; the redraw and the frame's notifications
// follow the load. Local miniSEED files (opened from the menu, the command line or dropped on the
// window) are read on a worker thread the same way, with the same progress panel, and then shown
// from memory.
//
// Painting never draws traces: it copies the bitmaps as every picture of a scene is arranged
// (PaintScene, scene_picture.h) and adds what changes without them (the marks, the current
// trace's bar, the dotted grid lines, the inverted strip of a pending zoom selection and the
// crosshair). Those are drawn from the window's state on every paint, so any repaint, for
// whatever reason, shows them as they are.
//
// The current trace (the one Shift Up and Shift Down move, and the preview panel outlines) is
// the trace whose label was pressed last; until a label is pressed, or once that trace leaves
// the display, it is the trace of the lowest band. Its label carries an orange bar along its
// left edge.
//
// m_lock guards the bitmaps; everything runs on the user-interface thread, so it is never
// contended, but no code holds it while waiting for anything else.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "display/display_settings.h"
#include "display/load_request.h"
#include "display/scene_picture.h"
#include "display/trace_layout.h"
#include "display/trace_model.h"
#include "display/trace_redraw.h"
#include "display/trace_scroll.h"
#include "display/trace_zoom.h"
#include "display/view_history.h"
#include "platform/mouse_keys.h"
#include "platform/surface_wnd.h"

class CDisplayList;
class CFileLoad;
struct FileLoadProgress;
class CLoadProgressPanel;
class CReadoutWnd;
class CStationCatalog;
class QMimeData;

/// Receives the outcome of the selection dialog while the dialog still lives: every channel of
/// its catalogue with the user's ticks, and the chosen interval.
using SelectionAccepted =
    std::function<void(const std::vector<ChannelChoice> &channels, double begin, double end)>;

/// Runs the channel selection dialog modally over parent with the interval begin .. end preset
/// (-1 for none). On OK it calls accept before the dialog goes away. Returns the dialog's result
/// (IDOK or IDCANCEL).
using SelectChannelsDialog =
    std::function<int(QWidget *parent, double begin, double end, const SelectionAccepted &accept)>;

/// Told the data server the selection dialog leaves chosen when it closes, OK or not: the
/// user may pick another server or port there, and the traces' loads go there from then on.
using DataServerChosen = std::function<void(const std::string &server, int port)>;

/// The program's selection dialog (CSelectDlg), which every new trace window uses; it reports
/// its server to serverChosen.
SelectChannelsDialog DefaultSelectChannelsDialog(DataServerChosen serverChosen);

/// The catalogue's channels as the display takes them: stations in the catalogue's order, each
/// station's channels in the order the server listed them, ticked when selected.
std::vector<ChannelChoice> ChannelChoicesOf(const CStationCatalog &catalog);

/// The local files among the URLs of a drag's data, in their order; empty when there are none.
QStringList LocalFilesOf(const QMimeData *data);

/// Colour of the plot area uncovered by a middle-button pan.
inline constexpr COLORREF kPanColor = RGB(128, 0, 192);
/// Colour of the crosshair's dotted lines, drawn with XOR.
inline constexpr COLORREF kCrosshairColor = RGB(192, 192, 192);

class CTraceWnd : public CSurfaceWnd {
    Q_OBJECT

public:
    static constexpr int kControlId = 901;
    /// How long a load runs before its progress panel appears.
    static constexpr int kProgressDelayMs = 250;

    explicit CTraceWnd(QWidget *parent = nullptr);
    /// Cancels a running load and waits for its worker.
    ~CTraceWnd() override;

    // --- Channels, load cycle and view window ---

    /// File "Select channels...": runs the selection dialog; on OK the view window becomes the
    /// dialog's interval, the channel set and the traces follow the dialog's catalogue, and a
    /// load starts (then the extent is computed, the window redrawn and the frame told).
    /// Does nothing when no dialog is available.
    void SelectChannels();
    /// Replaces the selection dialog (tests inject its outcome here); an empty function leaves
    /// SelectChannels without a dialog.
    void SetSelectChannelsDialog(SelectChannelsDialog dialog) {
        m_selectDialog = std::move(dialog);
    }
    /// Reconciles the traces with the channel set (see CTraceModel::BuildTraces).
    void BuildTraces();
    /// Starts a load of the view window; followUp (AfterLoad flags) runs once the samples are
    /// in. A load already running is replaced.
    void LoadData(unsigned followUp = kAfterNothing);
    /// Moves the view window to begin .. end (widening the extent when widen is set) and loads
    /// it; followUp runs afterwards. For the preview panel.
    void MoveViewWindow(double begin, double end, bool widen, unsigned followUp);
    /// Sets the data extent from the loaded segments.
    void ComputeTimeExtent();
    /// The menu's view window operations; nothing happens while the view or the extent is not
    /// set. Each reloads, then redraws and tells the frame.
    void ExpandHorizontal();
    void ContractHorizontal();
    void ShiftLeft();
    void ShiftRight();
    /// "Fit": recomputes the extent, redraws, tells the frame (after a running load).
    void Fit();
    /// Asks a running load to end with what has arrived.
    void CancelLoad();
    bool IsLoading() const { return m_model.IsLoading(); }
    /// Tells the frame that the view window, the extent or the current trace changed (command
    /// 10000: the preview panel rebuilds).
    void NotifyViewChanged();
    /// Tells the frame that the view window moved (command 10001: the preview repaints).
    void NotifyRepaint();
    /// Backspace or Alt+Left, Alt+Right: back to the view the last change left (the time
    /// window, reloaded as needed, the traces' amplitude windows and the amplitude mode), and
    /// forward again. Nothing when there is no view to go to.
    void GoBack();
    void GoForward();
    /// The views left by the user's changes; a new channel selection or files opened clear it.
    const CViewHistory &History() const { return m_history; }

    // --- Local files (trace_wnd_files.cpp) ---

    /// Reads the miniSEED files at paths on a worker thread, the progress panel showing how far
    /// it got (Cancel keeps what was read); then the traces read replace those shown
    /// (CTraceModel::ApplyFiles) and one message box lists what could not be read. A read that
    /// gave no traces leaves the display as it was. A read still running is replaced.
    void OpenFiles(const QStringList &paths);
    /// True from OpenFiles until its traces are shown.
    bool IsReadingFiles() const { return m_fileLoad != nullptr; }
    /// A drag of local files is accepted, and their drop opens them (OpenFiles); the frame hands
    /// the drags over its other parts to these.
    void AcceptFileDrag(QDragEnterEvent *event);
    void OpenDroppedFiles(QDropEvent *event);
    /// The text the progress panel shows for a file read.
    static QString FileProgressText(const FileLoadProgress &progress);
    /// The message box's text for the problems of a read: at most kProblemLines of them, then
    /// how many more there were.
    static QString FileProblemsText(const std::vector<std::string> &problems);
    static constexpr int kProblemLines = 20;

    // --- Live data ---

    /// Shows the displayed channels over the last spanSeconds, ending now, and follows the
    /// newest samples as they arrive (one fetch with no end). A selection whose interval ends at
    /// VEX_TIME_FOREVER starts it with the span up to now.
    void StartLive(double spanSeconds);
    /// Commands "Follow live data" while not following: StartLive on the displayed channels
    /// with the view window's width (one minute when it has none).
    void StartFollowing();
    /// Stops following: the live fetch ends and the samples stay on screen.
    void StopFollowing();
    /// True while the view follows live data.
    bool IsFollowing() const;
    /// What the status bar says about live data ("" while not following).
    QString LiveStatus() const;

    // --- Drawing ---

    /// Lays out the bands of the displayed traces for the present client size; returns their
    /// number.
    int Layout();
    /// Full redraw: amplitude step, layout, new label, axis and plot bitmaps; then repaint.
    void Redraw();
    /// Redraws the trace at display position pos into the plot bitmap. With clipping off a
    /// trace may cover its neighbours' bands, so every trace is drawn again instead (with the
    /// amplitude windows as they are).
    void RedrawTrace(int pos);
    /// Rebuilds the label strip.
    void RedrawLabels();
    /// Rebuilds the time axis for tb .. te (and the grid lines' positions).
    void DrawTimeAxis(double tb, double te);
    /// The tick step in whole seconds for the view window.
    int32_t TimeTickStep() const;
    /// Width and height of text in the variable-pitch font, as one line.
    CSize MeasureText(const QString &text) const;
    /// Draws the trace at display position pos on dc with the given rectangles, reference
    /// height and axis height (printing draws black and clears no band). Nothing for a position
    /// that shows no trace.
    void DrawTrace(int pos, CDC &dc, int32_t axisHeight, const LiftedRect &plot,
                   const LiftedRect &band, int32_t height, bool printing) const;

    // --- Amplitude scaling and processing ---

    /// Stores the mode; every mode but Fixed redraws.
    void SetAmplitudeMode(AmplitudeMode mode);
    /// Switches clipping; returns the new clip-off state.
    bool ToggleClip();
    void ToggleInvert();
    /// how 0: gain 1; how 1: the gain multiplied by factor (a factor that is not a finite
    /// positive number leaves the gain); then redraws.
    void SetGain(double factor, int how);
    /// Filter table row, or -1 for none; redraws.
    void SetFilter(int32_t index);
    /// Narrow (expand) or widen (contract) the windows of the marked traces. Contract does
    /// nothing while there is no current trace.
    void ExpandVertical();
    void ContractVertical();
    /// Move the current trace's window by a tenth of its height.
    void ShiftUp();
    void ShiftDown();

    // --- Traces menu, printing, crosshair ---

    void SelectTraces();
    void DeleteTraces();
    void OriginalTraces();
    void SelectAllTraces();
    void DeleteAllTraces();
    /// Runs the print job set with SetPrintJob, if any.
    void Print();
    void SetPrintJob(std::function<void()> job) { m_printJob = std::move(job); }
    /// What a print job puts on paper: the traces, display order, view window and settings.
    TraceScene PrintScene() const { return Scene(); }
    /// Removes the crosshair and hides its readouts (the frame calls it when Shift is released).
    void EndCrosshair();

    // --- State read by the frame, the preview panel, printing and tests ---

    CTraceModel &Model() { return m_model; }
    const CTraceModel &Model() const { return m_model; }
    TimeWindow View() const { return m_model.View(); }
    TimeWindow Extent() const { return m_model.Extent(); }
    const std::vector<std::unique_ptr<CTrace>> &Traces() const { return m_model.Traces(); }
    CDisplayList &DisplayList() { return m_model.DisplayList(); }
    const CDisplayList &DisplayList() const { return m_model.DisplayList(); }
    const DisplaySettings &Settings() const { return m_settings; }
    /// Index in Traces() of the current trace; -1 when there is none.
    int32_t CurrentTrace() const { return m_currentTrace; }
    /// Makes trace index the current trace (ignored unless it is displayed) and tells the frame.
    void SetCurrentTrace(int32_t index);
    int32_t AxisHeight() const { return m_axisHeight; }
    const TraceGeometry &Geometry() const { return m_geometry; }
    /// The display position whose label contains (x, ly), or -1.
    int LabelHitTest(int32_t x, int32_t ly) const;
    /// The display position whose plot rectangle contains (x, ly), edges included, or -1.
    int PlotHitTest(int32_t x, int32_t ly) const;
    /// True while a time or amplitude zoom selection waits for its second press.
    bool SelectionPending() const {
        return m_selTimeIn || m_selTimeOut || m_selAmpIn || m_selAmpOut;
    }
    bool IsPanning() const { return m_panning; }
    /// The crosshair's x and lifted y; (-1, -1) when none is drawn.
    CPoint CrosshairPos() const { return {m_crossX, m_crossY}; }
    const CReadoutWnd &TimeReadout() const { return *m_timeReadout; }
    const CReadoutWnd &AmpReadout() const { return *m_ampReadout; }
    const CLoadProgressPanel &ProgressPanel() const { return *m_progress; }
    /// The last cursor readout sent to the frame.
    const QString &Readout() const { return m_readout; }

signals:
    /// The cursor readout for the frame's status bar ("A:<count> T:<time>").
    void readoutChanged(const QString &text);
    /// Command 10000: the view window, the extent or the current trace changed.
    void viewChanged();
    /// Command 10001: the view window moved.
    void repaintRequested();
    /// Following started or stopped, or the live status text changed (LiveStatus).
    void liveStatusChanged();

protected:
    void OnPaint(CDC &dc, const CRect &paintRect) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Mouse and keys (trace_wnd_mouse.cpp, trace_wnd_keys.cpp).
    void OnLButtonDown(unsigned flags, int x, int y);
    void OnLButtonUp(unsigned flags, int x, int y);
    void OnRButtonDown(unsigned flags, int x, int y);
    void OnMButtonDown(unsigned flags, int x, int y);
    void OnMButtonUp(unsigned flags, int x, int y);
    void OnMouseMove(unsigned flags, int x, int y);
    void OnChar(int ch);
    bool FinishPendingSelection(int x, int ly);
    void FinishTimeZoomIn(int x);
    void FinishTimeZoomOut(int x);
    void FinishAmpZoomIn(int ly);
    void FinishAmpZoomOut(int ly);
    void CancelSelections();
    void ShiftViewBy(double d);
    void ShowCursorReadout(int x, int ly);
    void TrackSelection(int x, int ly);
    bool OnNavigationKey(int key, bool alt);
    void ChangeViewTo(TimeWindow view);

    // Wheel and view history (trace_wnd_wheel.cpp, trace_wnd_history.cpp).
    void ApplyWheel();
    void ZoomAmplitude(int pos, int ly, int angleDelta);
    ViewState CurrentViewState() const;
    void RestoreView(const ViewState &state);
    /// Runs change and records the view it left, if it changed anything.
    void Remembered(const std::function<void()> &change);

    // Crosshair and pan (trace_wnd_crosshair.cpp, trace_wnd_pan.cpp).
    void DrawCrosshair(int x, int ly, unsigned flags);
    void RemoveCrosshair();
    void InvalidateCrosshair();
    void PreparePan();
    void PanPreview(int dx);
    void RefreshPan();
    bool ComposePan();

    // Painting (trace_wnd_paint.cpp).
    void PaintSelections(CDC &dc);
    void PaintCrosshair(CDC &dc);
    void RedrawPlot();
    void ScheduleRelayout();

    // Live data (trace_wnd_live.cpp).
    void ConnectLive();
    void OnLiveArrivals();
    void DrawLiveStep(const LiveStep &step);
    void OnLiveTick();
    void AfterLiveEnded();
    int32_t PlotColumns() const;
    QString ComposeLiveStatus(int late) const;

    // Local files (trace_wnd_files.cpp).
    void FinishFileRead();

    // Load cycle user interface (trace_wnd_load.cpp).
    void ConnectModel();
    void OnBusy(bool busy);
    void OnProgressTick();
    void ReportLoadFailure();
    void UpdateCursor();

    TraceScene Scene() const;
    PlotSpan Plot() const { return {m_geometry.plotLeft, m_geometry.plotRight}; }
    PlotRows RowsOf(int pos) const;
    int32_t Height() const { return m_geometry.height; }
    int LaidOutCount() const;
    int DisplayPositionOf(int32_t traceIndex) const;
    void KeepCurrentTraceShown();
    std::optional<TraceIdentity> CurrentTraceIdentity() const;
    void FollowCurrentTrace(const std::optional<TraceIdentity> &current);
    void ShiftCurrentTrace(bool up);
    void AfterVerticalChange(const CRect *area);

    CTraceModel m_model;
    DisplaySettings m_settings;
    int32_t m_currentTrace = -1;
    SelectChannelsDialog m_selectDialog = DefaultSelectChannelsDialog(
        [this](const std::string &server, int port) { m_model.SetServer(server, port); });
    std::function<void()> m_printJob;

    // Drawing state: the bitmaps (m_bitmaps.plot, .labels, .axis and .tickXs are the plot,
    // label and axis bitmaps and the grid positions) and the pan's shifted plot.
    mutable std::recursive_mutex m_lock;
    TraceBitmaps m_bitmaps;
    CBitmap m_panBitmap;
    TraceGeometry m_geometry;
    int32_t m_axisHeight = 0;
    int m_laidOut = 0; // traces laid out by the last layout
    bool m_drawn = false;
    bool m_relayoutPending = false;

    // Interaction state.
    bool m_labelDrag = false;
    int m_labelDragPos = 0;
    bool m_selTimeIn = false;
    bool m_selTimeOut = false;
    bool m_selAmpIn = false;
    bool m_selAmpOut = false;
    bool m_panning = false;
    int m_selStartX = 0;
    int m_selStartY = 0;
    int m_selPos = 0;
    int m_xorX = 0;
    int m_xorY = 0;
    int m_panStartX = 0;
    int m_panStartY = 0;
    int m_panDx = 0; // the drag's distance so far
    int m_crossX = -1;
    int m_crossY = -1;
    QString m_readout;
    CReadoutWnd *m_timeReadout;
    CReadoutWnd *m_ampReadout;

    // The wheel's turns not yet applied (a burst becomes one view change), and the views left.
    struct PendingWheel {
        int zoomDelta = 0; // eighths of a degree, at zoomX
        int zoomX = 0;
        int panDelta = 0;
        int ampDelta = 0; // at ampLy over the trace at display position ampPos
        int ampPos = -1;
        int ampLy = 0;
        bool queued = false;
    };
    PendingWheel m_wheel;
    CViewHistory m_history;

    // Live data: the columns of the last picture for the next scroll step, the lateness and
    // status timer, and when the amplitude windows were last measured.
    ScrollCache m_scrollCache;
    QTimer m_liveTimer;
    QTimer m_liveRedrawTimer; // a full redraw put off to keep them at most one a second
    QElapsedTimer m_sinceRescale;
    QElapsedTimer m_sinceFullRedraw;
    int m_rescaleStep = 0; // the live rescales so far, for their growing interval
    QString m_liveStatus;

    // Load progress, and the file read under way.
    CLoadProgressPanel *m_progress;
    std::unique_ptr<CFileLoad> m_fileLoad;
    QTimer m_progressTimer;
    QElapsedTimer m_busySince;
};
