/*
 * Sizes a redraw's column scan from a cheap sample count, then runs it across threads into one
 * TraceColumns per display position.
 */
#include "display/scene_columns.h"

#include <algorithm>

#include "display/display_list.h"
#include "display/parallel_for.h"
#include "display/trace.h"
#include "display/trace_draw.h"

namespace {

// The samples of the segments that overlap the view window: an upper bound of those in view,
// taken without looking at a sample.
size_t SamplesNearView(const CTrace &trace, const TimeWindow &view) {
    size_t n = 0;
    for (const auto &segment : trace.m_segments) {
        // Both bounds are inclusive: a segment that ends exactly at view.begin, or begins exactly
        // at view.end, still counts.
        if (segment->m_count > 0 && !(segment->m_end < view.begin) &&
            !(segment->m_begin > view.end))
            n += size_t(segment->m_count);
    }
    return n;
}

} // namespace

unsigned ColumnPassThreads(const TraceScene &scene, int count) {
    if (scene.display == nullptr)
        return 1;
    size_t samples = 0;
    size_t traces = 0;
    for (int p = 0; p < count; ++p) {
        if (const CTrace *trace = DisplayedTrace(scene.traces, *scene.display, p)) {
            samples += SamplesNearView(*trace, scene.view);
            ++traces;
        }
    }
    const size_t cores = AvailableCores();
    // Whole shares of 2^19 = 524288 samples: 1,500,000 samples give 2, while 400,000 give 0, which
    // the max below raises to 1.
    const size_t worth = samples / kColumnSamplesPerThread;
    return unsigned(std::max<size_t>(1, std::min({worth, traces, cores})));
}

std::vector<TraceColumns> ScanSceneColumns(const TraceScene &scene, int count, unsigned threads) {
    std::vector<TraceColumns> columns(size_t(std::max(count, 0)));
    if (scene.display == nullptr)
        return columns;
    ParallelFor(columns.size(), threads, [&](size_t p) {
        // Each call writes only columns[p], and the vector has its full size beforehand, so the
        // results need no lock.
        if (const CTrace *trace = DisplayedTrace(scene.traces, *scene.display, int(p)))
            columns[p] = ScanPlotColumns(*trace, trace->m_plotRect, scene.view, scene.settings);
    });
    return columns;
}
