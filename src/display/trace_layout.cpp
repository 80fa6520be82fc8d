/*
 * Divides the rows above the axis evenly among the displayed traces and stores each rectangle in
 * its trace.
 */
#include "display/trace_layout.h"

#include "display/display_list.h"
#include "display/trace.h"

int LayoutTraces(TraceList traces, const CDisplayList &display, int32_t width, int32_t height,
                 int32_t axisHeight, TraceGeometry *geometry, int32_t *currentTrace) {
    geometry->rightEdge = width - 1;
    geometry->height = height;
    const int n = display.GetCount();
    // Returns before the division by n; plotLeft and plotRight keep their earlier values.
    if (n == 0) {
        *currentTrace = -1;
        return 0;
    }
    const int32_t band = (height - axisHeight) / n;
    geometry->plotLeft = kLabelWidth;
    geometry->plotRight = width - 1;
    for (int p = n - 1; p >= 0; --p) {
        CTrace *trace = DisplayedTrace(traces, display, p);
        if (trace == nullptr)
            continue;
        // With height 600, axis 40 and three traces, band is 186; position 1 spans 226 to 411, its
        // plot 227 to 410.
        const int32_t lower = axisHeight + p * band;
        trace->m_bandRect = {0, width - 2, lower, lower + band - 1};
        trace->m_plotRect = {kLabelWidth, width - 1, lower + 1, lower + band - 2};
    }
    if (*currentTrace > n - 1)
        *currentTrace = 0;
    return n;
}
