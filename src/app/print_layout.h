#pragma once
// The geometry of the printed page, in printer pixels: margins set in millimetres and converted
// with the printer's resolution, one band per displayed trace between the header line and the
// time axis, and the texts of the footer. Everything that decides where things go on paper is
// here, apart from the device, so that it can be checked with the numbers of any page.
//
// Vertical positions are lifted y: counted upward from the bottom of the printable area, drawn
// at page row pageHeight - y. Display position 0 is the lowest band, directly above the time
// axis; the band at the highest position sits directly below the header.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "display/display_settings.h"
#include "display/trace.h"

/// The printer's resolution and the margins in pixels.
struct PrintMetrics {
    float pxPerMmX = 0.0f;    ///< pixels per millimetre across
    float pxPerMmY = 0.0f;    ///< pixels per millimetre down
    int32_t pageWidth = 0;    ///< printable width in pixels
    int32_t pageHeight = 0;   ///< printable height in pixels
    int32_t topMargin = 0;    ///< 20 mm
    int32_t bottomMargin = 0; ///< 30 mm: room for the time axis labels and the footer
    int32_t leftMargin = 0;   ///< 30 mm: room for the names and the amplitude numbers

    /// Millimetres across or down in pixels, truncated toward zero (in single precision, as the
    /// resolution is kept).
    int32_t MmX(float mm) const { return int32_t(mm * pxPerMmX); }
    int32_t MmY(float mm) const { return int32_t(mm * pxPerMmY); }
};

/// The metrics of a page widthPx x heightPx pixels whose printable area measures widthMm x
/// heightMm millimetres. False, leaving *metrics unchanged, when a size is not positive.
bool PrintMetricsOf(int32_t widthPx, int32_t heightPx, int32_t widthMm, int32_t heightMm,
                    PrintMetrics *metrics);

/// The least height, upper minus lower, of a band's plot rectangle. The amplitude window is
/// spread over upper - lower + 1 rows: with three steps a curve's highs, lows and a value
/// between still land on rows of their own, so that a waveform does not collapse into a line,
/// while the bands of a full page (a hundred traces on A4) keep most of their gap.
inline constexpr int32_t kPrintMinPlotHeight = 3;

/// The inset of the scale bar's ends from the band's edges, in pixels.
inline constexpr int32_t kPrintBarInset = 8;

/// Where one displayed trace goes on the page.
struct PrintBand {
    int position = 0; ///< display position
    int32_t yb = 0;   ///< lifted y of the band's bottom
    /// Lifted y of the band's top: 5 mm below the next band's bottom, or less where the band is
    /// too low for that gap and a plot of kPrintMinPlotHeight.
    int32_t yt = 0;
    LiftedRect plot; ///< the curve's rectangle: right of the left margin, inside the band
    LiftedRect band; ///< the whole band across the page
    /// Rows where the scale bar starts and ends: 8 pixels inside the band's top and bottom
    /// (pageHeight - yt + 8 and pageHeight - yb - 8), nearer the edges in a band too low for
    /// that, so that barTop never lies below barBottom.
    int32_t barTop = 0;
    int32_t barBottom = 0;
};

/// The height of every band for count traces under a header headerHeight pixels high; 0 when
/// count is not positive.
int32_t PrintBandHeight(const PrintMetrics &m, int32_t headerHeight, int count);

/// The bands of count displayed traces under a header headerHeight pixels high, from the highest
/// display position (printed first, at the top) down to position 0. Empty for no trace. However
/// many traces there are, every band lies within its share of the page, below the band above
/// it, and its plot's lower edge is not above its upper one.
std::vector<PrintBand> PrintBands(const PrintMetrics &m, int32_t headerHeight, int count);

/// The name of an amplitude mode as the footer shows it: "Fixed", "Auto", "Auto0", "Auto1" or
/// "AutoA"; "Auto" for a value outside the five.
const char *AmplitudeModeName(AmplitudeMode mode);

/// The footer's two lines for settings at local time now: "Filter:<name>, Amp:<mode>", a line
/// break, then "File: " and the time as "%H:%M:%S  %A, %B %d, %Y". The filter's name is "none"
/// when no row of the filter table is selected.
std::string PrintFooterText(const DisplaySettings &settings, std::time_t now);
