#include "display/trace_scroll.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include <QRegion>

#include "display/display_list.h"
#include "display/live_view.h"
#include "display/sample_pipeline.h"
#include "display/trace_draw.h"
#include "display/trace_layout.h"

namespace {

// Past this share of the plot's columns scanned and drawn again, a full redraw costs as much.
constexpr double kMostRedrawn = 0.875;

bool SameRect(const LiftedRect &a, const LiftedRect &b) {
    return a.left == b.left && a.right == b.right && a.lower == b.lower && a.upper == b.upper;
}

void MeasureColumns(TraceColumns *c) {
    c->lo = INT32_MAX;
    c->hi = INT32_MIN;
    for (const PixelColumn &column : c->columns) {
        c->lo = std::min(c->lo, column.lo);
        c->hi = std::max(c->hi, column.hi);
    }
}

// How one position's old columns become the new view's, all x in the new view: old[0,
// keepBegin) give way to a scan of the samples whose columns lie below leftEnd, old[keepBegin,
// keepEnd) are kept (moved left), the rest give way to a scan from column rightFrom on. whole:
// the position is scanned and drawn again whole.
struct Splice {
    bool whole = false;
    size_t keepBegin = 0;
    size_t keepEnd = 0;
    int32_t leftEnd = 0;
    int32_t rightFrom = 0;

    // Pixel columns scanned again, of x1 - x0 + 1.
    int64_t Redrawn(int32_t x0, int32_t x1) const {
        if (whole)
            return int64_t(x1) - x0 + 1;
        return int64_t(leftEnd) - x0 + std::max<int64_t>(0, int64_t(x1) + 1 - rightFrom);
    }
};

Splice Whole() {
    Splice s;
    s.whole = true;
    return s;
}

// The boundaries of a splice of old, the columns of the cached view, into the view k columns on
// with plot columns x0 .. x1, where new samples reach from column dirtyColumn on. The kept
// columns must lie between the boundaries and after every replaced column before them and
// before every one after them in storage order, so that a scan of the replaced samples in
// storage order continues the kept columns as a full pass would.
Splice PlanSplice(const std::vector<PixelColumn> &old, int32_t k, int32_t x0, int32_t x1,
                  int32_t dirtyColumn) {
    const size_t n = old.size();
    auto x = [&](size_t i) { return old[i].x - k; };
    Splice s;
    s.leftEnd = x0;
    if (k > 0 && n > 0) {
        // Column x0 loses the samples before the view; the first column wholly in both views
        // is scanned again too, so that the kept columns follow the same last sample.
        size_t c = 0;
        while (c < n && x(c) < x0 + 1)
            ++c;
        if (c == n)
            return Whole();
        s.keepBegin = c + 1;
        s.leftEnd = x(c) + 1;
    }
    s.rightFrom = std::min(k == 0 ? x1 + 1 : x1 - k, dirtyColumn);
    size_t end = s.keepBegin;
    for (;;) {
        end = s.keepBegin;
        while (end < n && x(end) < s.rightFrom)
            ++end;
        int32_t low = s.rightFrom;
        for (size_t i = end; i < n; ++i)
            low = std::min(low, x(i));
        if (low == s.rightFrom)
            break;
        s.rightFrom = low; // a column stored later lies further left
    }
    for (size_t i = s.keepBegin; i < n; ++i) {
        if (x(i) < s.leftEnd)
            return Whole();
    }
    if (s.rightFrom <= s.leftEnd)
        return Whole();
    s.keepEnd = end;
    return s;
}

// The first index of range whose sample's column is x or beyond.
int32_t FirstAtColumn(const CTraceSegment &segment, SampleRange range, double T,
                      const ColumnMapper &map, int32_t x) {
    const double s = segment.m_begin;
    return FirstIndexWhere(range.first, range.end, IndexGuess((map.NextColumnTime(x - 1) - s) / T),
                           [&](int32_t i) { return map.ColumnOf(SampleTime(i, T, s)) >= x; });
}

// The scans of one position's splice over the new view.
class SpliceScan {
public:
    SpliceScan(const CTrace &trace, const ColumnMapper &map, const TimeWindow &view, bool invert,
               double T)
        : m_trace(trace), m_map(map), m_view(view), m_T(T), m_proc(invert, -1, T) {}

    // The samples whose columns lie below leftEnd, in storage order: they come before all others.
    void Left(int32_t leftEnd, std::vector<PixelColumn> *columns) {
        ColumnRecorder recorder(m_map, *columns);
        for (const auto &segment : m_trace.m_segments) {
            const SampleRange range = InView(*segment);
            if (range.Count() == 0)
                continue;
            const int32_t end = FirstAtColumn(*segment, range, m_T, m_map, leftEnd);
            recorder.Run(segment->m_samples, {range.first, end}, segment->m_begin, m_T, m_proc);
            if (end < range.end)
                return;
        }
    }

    // The samples whose columns lie at rightFrom or beyond, after columns, which end with the
    // column of the last sample before them: the segments after the last one holding a sample
    // before rightFrom, and the rest of that one. False when there is no such sample though
    // columns come before.
    bool Right(int32_t rightFrom, std::vector<PixelColumn> *columns) {
        const auto &segments = m_trace.m_segments;
        size_t from = 0;
        int32_t firstIndex = -1;
        double lastTime = -1.0;
        for (size_t i = segments.size(); i-- > 0;) {
            const SampleRange range = InView(*segments[i]);
            if (range.Count() == 0)
                continue;
            const int32_t end = FirstAtColumn(*segments[i], range, m_T, m_map, rightFrom);
            if (end > range.first) {
                from = i;
                firstIndex = end;
                lastTime = SampleTime(end - 1, m_T, segments[i]->m_begin);
                break;
            }
        }
        if (firstIndex < 0 && !columns->empty())
            return false;
        ColumnRecorder recorder(m_map, *columns, lastTime);
        for (size_t i = from; i < segments.size(); ++i) {
            const CTraceSegment &segment = *segments[i];
            SampleRange range = InView(segment);
            if (i == from && firstIndex >= 0)
                range.first = firstIndex;
            recorder.Run(segment.m_samples, range, segment.m_begin, m_T, m_proc);
        }
        return true;
    }

private:
    SampleRange InView(const CTraceSegment &segment) const {
        return ViewRange(segment, m_T, m_view.begin, m_view.end);
    }

    const CTrace &m_trace;
    const ColumnMapper &m_map;
    TimeWindow m_view;
    double m_T;
    SampleProcessor m_proc;
};

// One position's new columns and the pixel ranges (drawing x) to clear and draw again.
struct Redrawn {
    TraceColumns columns;
    int32_t leftEnd = INT32_MIN;    // [clear left, leftEnd)
    int32_t rightBegin = INT32_MAX; // [rightBegin, clear right)
};

bool SpliceColumns(const CTrace &trace, const std::vector<PixelColumn> &old, const Splice &s,
                   int32_t k, const ColumnMapper &map, const TimeWindow &view, bool invert,
                   Redrawn *out) {
    double T = 0.0;
    if (!TraceInterval(trace, &T))
        return true; // no columns before or after
    std::vector<PixelColumn> &columns = out->columns.columns;
    columns.reserve(old.size() + size_t(k) + 2);
    SpliceScan scan(trace, map, view, invert, T);
    if (k > 0) {
        scan.Left(s.leftEnd, &columns);
        if (s.keepBegin > 0) {
            // The kept columns must follow the same column, or their first join changes.
            const PixelColumn &was = old[s.keepBegin - 1];
            if (columns.empty() || columns.back().x != was.x - k || columns.back().lo != was.lo ||
                columns.back().hi != was.hi)
                return false;
            out->leftEnd = s.leftEnd;
        }
    }
    for (size_t i = s.keepBegin; i < s.keepEnd; ++i) {
        columns.push_back(old[i]);
        columns.back().x -= k;
    }
    const size_t kept = columns.size();
    if (!scan.Right(s.rightFrom, &columns))
        return false;
    // The join out of the last kept column starts in that column's pixels.
    if (k > 0 || s.keepEnd < old.size() || columns.size() > kept)
        out->rightBegin = kept > 0 ? std::min(columns[kept - 1].x, s.rightFrom) : s.rightFrom;
    return true;
}

// The columns of range whose pen moves reach into drawing x [a, b), with the column before the
// first of them, which starts the pen: every move from the second column on is the curve's own.
std::span<const PixelColumn> Reaching(std::span<const PixelColumn> columns, int32_t a, int32_t b) {
    size_t first = columns.size();
    size_t last = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        int32_t lo = columns[i].x, hi = columns[i].x;
        if (i > 0 && columns[i].entry == ColumnEntry::Join) {
            lo = std::min(lo, columns[i - 1].x);
            hi = std::max(hi, columns[i - 1].x);
        }
        if (hi >= a && lo < b) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first == columns.size())
        return {};
    const size_t begin = first > 0 ? first - 1 : 0;
    return columns.subspan(begin, last + 1 - begin);
}

// Clears the drawing rectangle r of dc to the background and draws into it, clipped to it,
// every move of columns that reaches into it.
void DrawRange(CDC &dc, const CRect &r, const TraceColumns &columns, const ColumnMapper &map) {
    if (r.IsRectEmpty())
        return;
    const CPoint origin = dc.GetViewportOrg();
    const QRegion clip(r.left + origin.x, r.top + origin.y, r.right - r.left, r.bottom - r.top);
    dc.SelectClipRgn(&clip);
    dc.FillSolidRect(r, kBackgroundColor);
    DrawColumns(Reaching(columns.columns, r.left, r.right), map, dc);
}

// Moves the rows [top, bottom) of image left by k pixels.
void ShiftRows(QImage &image, int32_t top, int32_t bottom, int32_t k) {
    const int32_t width = image.width();
    if (k <= 0 || k >= width)
        return;
    top = std::max(top, 0);
    bottom = std::min(bottom, image.height());
    for (int32_t y = top; y < bottom; ++y) {
        uchar *row = image.scanLine(y);
        std::memmove(row, row + size_t(k) * 4, size_t(width - k) * 4);
    }
}

// The column widths across every cached plot.
int32_t CachedColumns(const ScrollCache &cache) {
    return cache.width - 1 - kLabelWidth;
}

bool CacheFits(const TraceScene &scene, int32_t height, const std::vector<double> &dirtyFrom,
               const TraceBitmaps &bitmaps, const ScrollCache &cache) {
    const DisplaySettings &d = scene.settings;
    if (!cache.valid || scene.display == nullptr || d.clipOff || d.filterIndex >= 0 ||
        d.invert != cache.invert || height != cache.height ||
        scene.axisHeight != cache.axisHeight || dirtyFrom.size() < scene.traces.size())
        return false;
    const QImage &plot = bitmaps.plot.GetImage();
    if (plot.isNull() || plot.depth() != 32 || plot.width() != cache.width - kLabelWidth ||
        plot.height() != height - cache.axisHeight)
        return false;
    if (size_t(scene.display->GetCount()) != cache.positions.size())
        return false;
    for (size_t p = 0; p < cache.positions.size(); ++p) {
        const ScrollCache::Position &was = cache.positions[p];
        const CTrace *trace = DisplayedTrace(scene.traces, *scene.display, int(p));
        if (trace != was.trace)
            return false;
        if (trace != nullptr &&
            (scene.display->GetTrace(int(p)) != was.traceIndex ||
             !SameRect(trace->m_plotRect, was.plot) || !SameRect(trace->m_bandRect, was.band) ||
             trace->m_ampMin != was.ampMin || trace->m_ampMax != was.ampMax || was.plot.left <= 0 ||
             was.plot.right - was.plot.left != CachedColumns(cache)))
            return false;
    }
    return true;
}

TracePlacement PlacementOf(const ScrollCache &cache, const ScrollCache::Position &p) {
    return {p.plot, p.band, cache.height, cache.axisHeight};
}

// The new columns of every position, or false when drawing them costs as much as a full redraw.
bool PlanPositions(const TraceScene &scene, const std::vector<double> &dirtyFrom, int32_t k,
                   const ScrollCache &cache, std::vector<Redrawn> *out) {
    std::vector<Splice> splices(cache.positions.size());
    int64_t redrawn = 0, all = 0;
    for (size_t p = 0; p < cache.positions.size(); ++p) {
        const ScrollCache::Position &was = cache.positions[p];
        if (was.trace == nullptr)
            continue;
        const ColumnMapper map(
            TraceDrawGeometry(*was.trace, scene.view, scene.settings, PlacementOf(cache, was)));
        const double dirty = dirtyFrom[size_t(was.traceIndex)];
        const int32_t dirtyColumn =
            std::isinf(dirty) && dirty > 0.0 ? INT32_MAX : map.ColumnOf(dirty);
        splices[p] = PlanSplice(was.columns.columns, k, was.plot.left, was.plot.right, dirtyColumn);
        redrawn += splices[p].Redrawn(was.plot.left, was.plot.right);
        all += int64_t(was.plot.right) - was.plot.left + 1;
    }
    if (double(redrawn) > kMostRedrawn * double(all))
        return false;
    out->assign(cache.positions.size(), Redrawn{});
    ClearUpperVectorState();
    for (size_t p = 0; p < cache.positions.size(); ++p) {
        const ScrollCache::Position &was = cache.positions[p];
        if (was.trace == nullptr)
            continue;
        const ColumnGeometry g =
            TraceDrawGeometry(*was.trace, scene.view, scene.settings, PlacementOf(cache, was));
        Redrawn &r = (*out)[p];
        if (splices[p].whole ||
            !SpliceColumns(*was.trace, was.columns.columns, splices[p], k, ColumnMapper(g),
                           scene.view, scene.settings.invert, &r)) {
            r = Redrawn{};
            r.columns = ScanColumns(*was.trace, g, scene.settings.invert, -1);
            r.rightBegin = INT32_MIN;
        }
        MeasureColumns(&r.columns);
    }
    return true;
}

void DrawPositions(const TraceScene &scene, int32_t k, const std::vector<Redrawn> &redrawn,
                   const ScrollCache &cache, CBitmap *plot) {
    for (const ScrollCache::Position &was : cache.positions) {
        if (was.trace != nullptr) {
            const CRect band = TraceClearRect(PlacementOf(cache, was));
            ShiftRows(plot->GetImage(), band.top, band.bottom, k);
        }
    }
    CDC dc;
    dc.SelectObject(plot);
    dc.SetViewportOrg(-kLabelWidth, 0);
    const CPen pen(PS_SOLID, 1, kTraceColor);
    const CPen *previous = dc.SelectObject(&pen);
    for (size_t p = 0; p < cache.positions.size(); ++p) {
        const ScrollCache::Position &was = cache.positions[p];
        if (was.trace == nullptr)
            continue;
        const TracePlacement place = PlacementOf(cache, was);
        const ColumnMapper map(TraceDrawGeometry(*was.trace, scene.view, scene.settings, place));
        const Redrawn &r = redrawn[p];
        const CRect band = TraceClearRect(place);
        if (r.rightBegin <= r.leftEnd) {
            DrawRange(dc, band, r.columns, map);
            continue;
        }
        DrawRange(dc, CRect{band.left, band.top, std::min(r.leftEnd, band.right), band.bottom},
                  r.columns, map);
        DrawRange(dc, CRect{std::max(r.rightBegin, band.left), band.top, band.right, band.bottom},
                  r.columns, map);
    }
    dc.SelectClipRgn(nullptr);
    dc.SelectObject(previous);
    dc.SelectObject(static_cast<CBitmap *>(nullptr));
}

} // namespace

AmplitudeRange ScrollCache::Range(int pos) const {
    if (pos < 0 || size_t(pos) >= positions.size())
        return RangeOfValues(INT32_MAX, INT32_MIN);
    return positions[size_t(pos)].columns.Range();
}

void KeepScrollCache(const TraceScene &scene, int32_t width, int32_t height,
                     std::vector<TraceColumns> columns, ScrollCache *cache) {
    const int count = scene.display ? scene.display->GetCount() : 0;
    cache->valid = scene.display != nullptr && !scene.settings.clipOff &&
                   scene.settings.filterIndex < 0 && columns.size() == size_t(count);
    cache->view = scene.view;
    cache->width = width;
    cache->height = height;
    cache->axisHeight = scene.axisHeight;
    cache->invert = scene.settings.invert;
    cache->positions.assign(cache->valid ? size_t(count) : 0, ScrollCache::Position{});
    for (size_t p = 0; p < cache->positions.size(); ++p) {
        const CTrace *trace = DisplayedTrace(scene.traces, *scene.display, int(p));
        if (trace == nullptr)
            continue;
        ScrollCache::Position &kept = cache->positions[p];
        kept.trace = trace;
        kept.traceIndex = scene.display->GetTrace(int(p));
        kept.plot = trace->m_plotRect;
        kept.band = trace->m_bandRect;
        kept.ampMin = trace->m_ampMin;
        kept.ampMax = trace->m_ampMax;
        kept.columns = std::move(columns[p]);
    }
}

bool ScrollRedraw(const TraceScene &scene, int32_t height, const std::vector<double> &dirtyFrom,
                  TraceBitmaps *bitmaps, ScrollCache *cache) {
    if (cache == nullptr || !CacheFits(scene, height, dirtyFrom, *bitmaps, *cache))
        return false;
    const int32_t k = ScrollColumns(cache->view, scene.view, CachedColumns(*cache));
    if (k < 0)
        return false;
    std::vector<Redrawn> redrawn;
    if (!PlanPositions(scene, dirtyFrom, k, *cache, &redrawn))
        return false;
    DrawPositions(scene, k, redrawn, *cache, &bitmaps->plot);
    for (size_t p = 0; p < redrawn.size(); ++p)
        cache->positions[p].columns = std::move(redrawn[p].columns);
    cache->view = scene.view;
    if (k > 0)
        bitmaps->axis =
            RenderTimeAxis(scene, scene.view.begin, scene.view.end, cache->width, &bitmaps->tickXs);
    return true;
}
