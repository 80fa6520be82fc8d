#pragma once
// Drawing the parts of the trace window on a device context: one trace's curve, the label of a
// trace, the time axis, and what painting adds on the screen (marks and grid lines). Client x is
// used as drawing x (bitmaps shown further right are drawn with a viewport origin), and rows
// are H - lifted y. Every text is in the stock variable-pitch font with a transparent
// background; every pen is solid and one pixel wide except the dotted grid pen.

#include <cstdint>
#include <string>
#include <vector>

#include "display/display_settings.h"
#include "display/trace.h"
#include "display/trace_columns.h"
#include "platform/dc.h"

inline constexpr COLORREF kBackgroundColor = RGB(0, 0, 192); ///< plot, labels and axis
inline constexpr COLORREF kTraceColor = RGB(255, 255, 0);    ///< a trace on screen
inline constexpr COLORREF kPrintTraceColor = RGB(0, 0, 0);   ///< a trace on paper
inline constexpr COLORREF kLabelBoxColor = RGB(192, 192, 192);
inline constexpr COLORREF kLateLabelBoxColor = RGB(255, 176, 64); ///< a live trace gone quiet
inline constexpr COLORREF kLabelTextColor = RGB(0, 0, 0);         ///< label text and scale bracket
inline constexpr COLORREF kPlotEdgeColor = RGB(0, 0, 0);          ///< line left of the plot
inline constexpr COLORREF kTickTextColor = RGB(255, 255, 255);
inline constexpr COLORREF kAxisLightColor = RGB(255, 255, 255);  ///< axis frame, top and left
inline constexpr COLORREF kAxisDarkColor = RGB(0, 0, 0);         ///< axis frame, right
inline constexpr COLORREF kGridColor = RGB(255, 255, 255);       ///< dotted grid lines
inline constexpr COLORREF kMarkShadowColor = RGB(128, 128, 128); ///< mark frame, top and left
inline constexpr COLORREF kMarkLightColor = RGB(255, 255, 255);  ///< mark frame, bottom, right
inline constexpr COLORREF kMarkNumberColor = RGB(255, 0, 0);
inline constexpr COLORREF kNyquistMarkColor = RGB(208, 0, 0); ///< the label's Nyquist mark

/// The label's mark of a trace whose filter corner is at or above its Nyquist frequency.
inline constexpr const char *kNyquistMarkText = "filter > Nyquist";

/// Where one trace goes on a device: its plot and band rectangles (lifted y), the reference
/// height H that lifted y counts from, and the axis height A (rows below H - A stay free when
/// clipping is off).
struct TracePlacement {
    LiftedRect plot;
    LiftedRect band;
    int32_t height = 0;
    int32_t axisHeight = 0;
};

/// Draws trace over the view window: with clipping on and not printing, its band is cleared to
/// the background first (up to the plot's right edge); then the curve, yellow on screen and
/// black when printing, from the processed samples (inversion and filter of settings). The
/// context's pen is restored afterwards.
void DrawTrace(CDC &dc, const CTrace &trace, const TimeWindow &view,
               const DisplaySettings &settings, const TracePlacement &place, bool printing);

/// DrawTrace from the columns of trace scanned already over the same plot rectangle, view and
/// processing (ScanPlotColumns), with the trace's amplitude window as it is now.
void DrawTrace(CDC &dc, const CTrace &trace, const TraceColumns &columns, const TimeWindow &view,
               const DisplaySettings &settings, const TracePlacement &place, bool printing);

/// The rectangle of drawing coordinates DrawTrace clears before drawing a trace placed at place:
/// its band, widened to the plot's right edge.
CRect TraceClearRect(const TracePlacement &place);

/// The geometry DrawTrace maps the columns of trace with: its plot rectangle over the view
/// window, clipping as settings say, the heights of place and the trace's amplitude window.
ColumnGeometry TraceDrawGeometry(const CTrace &trace, const TimeWindow &view,
                                 const DisplaySettings &settings, const TracePlacement &place);

/// The column pass of trace in a plot rectangle over the view window, with the inversion and
/// filter of settings.
TraceColumns ScanPlotColumns(const CTrace &trace, const LiftedRect &plot, const TimeWindow &view,
                             const DisplaySettings &settings);

/// Draws the label of a trace with band rectangle band in a strip of height H: the grey box
/// (orange while the trace is late), the scale bracket, the window's ends and "station::channel";
/// below the name, kNyquistMarkText in red when filter row filterIndex has a corner at or above
/// the trace's Nyquist frequency (its picture is then not the band the row names), and under
/// that how far a live trace's newest sample is behind now, once that is kLateLabelSeconds or
/// more. A filterIndex of -1 (no filter) never shows the mark.
void DrawTraceLabel(CDC &dc, const CTrace &trace, const LiftedRect &band, int32_t height,
                    int32_t filterIndex = -1);

/// True when filter row filterIndex, designed for the sample interval of trace, has a corner
/// pulled below the trace's Nyquist frequency; false without a filter or a usable interval.
bool FilterAboveNyquist(const CTrace &trace, int32_t filterIndex);

/// Draws the mark of a marked trace (painted on the screen over the label strip): a sunken
/// frame inside the label with the mark order + 1 in red in its lower left corner.
void DrawTraceMark(CDC &dc, const LiftedRect &band, int32_t markOrder, int32_t height);

/// Draws the dotted grid line of every labelled tick (client x in tickXs) from the top of the
/// axis strip up to row 1.
void DrawGridLines(CDC &dc, const std::vector<int32_t> &tickXs, int32_t height, int32_t axisHeight);

/// The lag a label shows: "behind 45 s", "behind 12 min", "behind 5 h" (whole units, down).
std::string LagText(double seconds);

/// Width and height of a single-line text in the stock variable-pitch font.
CSize MeasureText(const std::string &text);

/// The height of the time-axis strip: twice the height of "WWW" in the variable-pitch font,
/// plus 8.
int32_t TraceAxisHeight();

/// Draws the time axis from time tb to te with ticks every step seconds (TimeTickStep of the
/// view window; 0 counts as 1) on an axis bitmap of width x axisHeight pixels (the axis strip
/// of a window W pixels wide is W - 101 wide): background, frame and the tick labels; appends
/// to tickXs the client x (axis x + 100) of every labelled tick.
void DrawTimeAxis(CDC &dc, double tb, double te, int32_t step, int32_t width, int32_t axisHeight,
                  std::vector<int32_t> *tickXs);
