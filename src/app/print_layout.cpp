#include "app/print_layout.h"

#include <algorithm>

#include "filters/filter_table.h"

bool PrintMetricsOf(int32_t widthPx, int32_t heightPx, int32_t widthMm, int32_t heightMm,
                    PrintMetrics *metrics) {
    if (widthPx <= 0 || heightPx <= 0 || widthMm <= 0 || heightMm <= 0)
        return false;
    PrintMetrics m;
    m.pxPerMmX = float(widthPx) / float(widthMm);
    m.pxPerMmY = float(heightPx) / float(heightMm);
    m.pageWidth = widthPx;
    m.pageHeight = heightPx;
    m.topMargin = m.MmY(20);
    m.bottomMargin = m.MmY(30);
    m.leftMargin = m.MmX(30);
    *metrics = m;
    return true;
}

int32_t PrintBandHeight(const PrintMetrics &m, int32_t headerHeight, int count) {
    // Nothing displayed leaves the page without bands rather than dividing by zero.
    if (count <= 0)
        return 0;
    // The division truncates, so up to count - 1 pixels stay free under the header: a 4200 pixel
    // page with margins of 600 and 400, a header of 100 and 3 traces gives 3100 / 3 = 1033.
    return (m.pageHeight - m.bottomMargin - m.topMargin - headerHeight) / count;
}

namespace {

// The top of a band whose bottom is yb in a share of the page b pixels high. The band's top
// 5 mm stay empty, a gap to the band above. With many traces a share can be too low for that
// gap and a plot of kPrintMinPlotHeight one pixel inside the band's edges; then the gap gives
// way, as little as needed: kept whole, the top would fall below the bottom and every curve
// would be drawn upside down under its band. The top never leaves the share, so that bands do
// not overlap even where the share cannot hold the least plot.
int32_t BandTop(const PrintMetrics &m, int32_t yb, int32_t b) {
    const int32_t withGap = int32_t(float(yb + b) - 5.0f * m.pxPerMmY);
    const int32_t lowest = yb + 1 + kPrintMinPlotHeight + 1;
    return std::min(std::max(withGap, lowest), yb + b);
}

// The plot keeps one pixel to the band's bottom and top; a band of fewer than two pixels has no
// room for that and the plot takes the band itself rather than turning upside down.
LiftedRect PlotIn(const PrintMetrics &m, int32_t yb, int32_t yt) {
    const int32_t inset = yt - yb >= 2 ? 1 : 0;
    return {m.leftMargin, m.pageWidth, yb + inset, yt - inset};
}

} // namespace

std::vector<PrintBand> PrintBands(const PrintMetrics &m, int32_t headerHeight, int count) {
    std::vector<PrintBand> bands;
    // A header that leaves no room between the margins gives a negative share: the bands then
    // all lie empty on the time axis instead of walking down into it.
    const int32_t b = std::max(PrintBandHeight(m, headerHeight, count), 0);
    const int32_t H = m.pageHeight;
    for (int o = count - 1; o >= 0; --o) {
        PrintBand band;
        band.position = o;
        band.yb = m.bottomMargin + o * b;
        band.yt = BandTop(m, band.yb, b);
        band.plot = PlotIn(m, band.yb, band.yt);
        band.band = {0, m.pageWidth - 1, band.yb, band.yt};
        // In a band lower than the two insets the bar's ends move in toward its middle.
        const int32_t inset = std::min(kPrintBarInset, (band.yt - band.yb) / 2);
        band.barTop = H - band.yt + inset;
        band.barBottom = H - band.yb - inset;
        bands.push_back(band);
    }
    return bands;
}

const char *AmplitudeModeName(AmplitudeMode mode) {
    switch (mode) {
    case AmplitudeMode::Fixed:
        return "Fixed";
    case AmplitudeMode::Auto:
        return "Auto";
    case AmplitudeMode::Auto0:
        return "Auto0";
    case AmplitudeMode::Auto1:
        return "Auto1";
    case AmplitudeMode::AutoA:
        return "AutoA";
    }
    return "Auto";
}

std::string PrintFooterText(const DisplaySettings &settings, std::time_t now) {
    const int32_t row = settings.filterIndex;
    const char *filter = row >= 0 && row < kFilterCount ? kFilterTable[row].name : "none";
    std::string text = std::string("Filter:") + filter +
                       ", Amp:" + AmplitudeModeName(settings.ampMode) + "\nFile: ";
    std::tm local{};
    char time[128] = {};
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so the time
    // is appended only on success.
    if (localtime_r(&now, &local) &&
        std::strftime(time, sizeof time, "%H:%M:%S  %A, %B %d, %Y", &local) > 0)
        text += time;
    return text;
}
