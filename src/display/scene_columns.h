#pragma once
// The column passes of a redraw: one pass over each displayed trace's processed samples gives
// both its amplitude range and the columns it is drawn from. Each pass owns its processor and
// filter, so large redraws scan the traces side by side on the processor's cores; drawing them
// stays on the caller's thread.

#include <cstddef>
#include <vector>

#include "display/trace_columns.h"
#include "display/trace_redraw.h"

/// Samples in view a thread must have to be worth starting for a redraw.
inline constexpr size_t kColumnSamplesPerThread = size_t(1) << 19;

/// The threads worth spending on the column passes of the first count display positions of
/// scene: one per kColumnSamplesPerThread samples in view (counting whole segments that reach
/// into it), at most one per trace and per core the process may run on, at least one.
unsigned ColumnPassThreads(const TraceScene &scene, int count);

/// The columns of the traces at display positions [0, count) of scene, each over its plot
/// rectangle as laid out, the view window and the processing of the scene's settings, scanned
/// on up to threads threads. Entry p stays empty for a position that shows no trace.
std::vector<TraceColumns> ScanSceneColumns(const TraceScene &scene, int count, unsigned threads);
