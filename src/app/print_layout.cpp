/*
 * Turns a device's page size into margins, stacks equal bands between them for the displayed
 * traces, and words the footer. The functions keep no state: the metrics filled by PrintMetricsOf
 * feed PrintBands, which takes its step from PrintBandHeight. Gaps given in millimetres scale with
 * the device, while the small insets are fixed pixel counts.
 */
#include "app/print_layout.h"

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

std::vector<PrintBand> PrintBands(const PrintMetrics &m, int32_t headerHeight, int count) {
    std::vector<PrintBand> bands;
    const int32_t b = PrintBandHeight(m, headerHeight, count);
    const int32_t H = m.pageHeight;
    for (int o = count - 1; o >= 0; --o) {
        PrintBand band;
        band.position = o;
        band.yb = m.bottomMargin + o * b;
        band.yt = int32_t(float(band.yb + b) - 5.0f * m.pxPerMmY);
        band.plot = {m.leftMargin, m.pageWidth, band.yb + 1, band.yt - 1};
        band.band = {0, m.pageWidth - 1, band.yb, band.yt};
        // Rows count downward, so lifted y is subtracted from the page height, and 8 pixels come
        // off each end of the bar. With yt 3599 on 4200 rows it starts at row 609.
        band.barTop = H - band.yt + 8;
        band.barBottom = H - band.yb - 8;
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
