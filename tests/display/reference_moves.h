#pragma once
// The drawing rule taken sample by sample, the slow way, as the pen moves it makes: the
// reference the column pass and the redraws built on it are held to.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "display/trace.h"
#include "display/trace_columns.h"
#include "display/trace_samples.h"
#include "filters/filter.h"

namespace testdraw {

/// The moves of trace drawn with geometry g, sample by sample, through the process-wide current
/// filter; the per-column ranges of the real drawer must give exactly these moves.
inline std::vector<PenMove> ReferenceMoves(const CTrace &trace, const ColumnGeometry &g,
                                           bool invert, int filterIndex) {
    std::vector<PenMove> moves;
    const double T = 1.0 / trace.m_sampleRate;
    const double vb = g.viewBegin, ve = g.viewEnd;
    const int64_t mn = g.ampMin, mx = std::max<int64_t>(g.ampMax, g.ampMin + 1);
    if (filterIndex >= 0)
        filterSelect(T, filterIndex);
    bool started = false;
    int lastX = -1;
    int64_t colMin = 0, colMax = 0;
    double prevT = -1.0;
    bool any = false;
    for (const auto &segment : trace.m_segments) {
        const double s = segment->m_begin;
        const int k = segment->m_count;
        if (!((vb >= s && s + k * T >= vb) || (vb < s && s <= ve)))
            continue;
        for (int i = 0; i < k; ++i) {
            int64_t v = segment->m_samples[i];
            if (invert)
                v = std::min<int64_t>(-v, INT32_MAX);
            const double t = i * T + s;
            if (t < vb)
                continue;
            if (t > ve)
                break;
            if (filterIndex >= 0) {
                float f = float(v);
                if (!started)
                    filterStart(&f);
                started = true;
                filterSample(&f);
                v = int64_t(std::trunc(std::clamp(double(f), -2147483648.0, 2147483647.0)));
            }
            const int x = int((t - vb) * (g.x1 - g.x0) / (ve - vb) + g.x0 + 0.5);
            if (!g.clipOff)
                v = std::max(mn, std::min(mx, v));
            int64_t ly = (v - mn) * (g.y1 - g.y0) / (mx - mn) + g.y0;
            ly = int64_t(double(ly) + 0.5);
            int64_t row = g.height - ly;
            if (g.clipOff)
                row = std::max<int64_t>(0, std::min<int64_t>(g.height - g.axisHeight, row));
            if (any && x == lastX) {
                colMin = std::min(colMin, row);
                colMax = std::max(colMax, row);
            } else if (any && lastX > 0) {
                moves.push_back({true, lastX, int(colMin)});
                moves.push_back({true, lastX, int(colMax)});
                if (t - prevT > 1.1 * T || t - prevT < 0)
                    moves.push_back({false, x, int(colMin)});
                colMin = colMax = row;
            } else {
                moves.push_back({false, x, int(row)});
                colMin = colMax = row;
            }
            any = true;
            lastX = x;
            prevT = t;
        }
    }
    if (any) {
        moves.push_back({true, lastX, int(colMin)});
        moves.push_back({true, lastX, int(colMax)});
    }
    if (filterIndex >= 0)
        filterRelease();
    return moves;
}

} // namespace testdraw
