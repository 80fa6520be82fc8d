// The scrolled plot of live data against a full redraw of the same scene with the same
// amplitude windows: traces that grow by packets as live data does, with gaps, overlaps, a late
// channel, a sparse and an empty one, scrolled step by step; every step's plot must equal the
// full redraw's pixel for pixel and the kept columns a fresh column pass.
#include "display/trace_scroll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "display/amplitude.h"
#include "display/display_list.h"
#include "display/live_view.h"
#include "display/trace.h"
#include "display/trace_draw.h"
#include "display/trace_layout.h"
#include "display/trace_samples.h"

namespace {

using testdraw::AddSamples;
using testdraw::MakeTrace;

constexpr int32_t kWidth = 700, kHeight = 460;
constexpr int32_t kColumns = kWidth - 1 - kLabelWidth;
constexpr double kSpan = 600.0;
constexpr double kNone = std::numeric_limits<double>::infinity();

// One trace fed packet by packet: gapAfter(p) is the time between the end of packet p and the
// next one's first sample beyond one sample interval (negative: the next one overlaps).
struct Feed {
    double rate;
    double packetSeconds;
    std::function<double(int)> gapAfter;
    double next = 0.0; // the next packet's first sample
    int packet = 0;
    uint32_t seed = 1;
};

std::vector<int32_t> Values(size_t n, double begin, uint32_t &seed) {
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        v[i] = int32_t(2500.0 * std::sin((begin + double(i)) * 0.37)) + int32_t(seed >> 21) - 1024;
    }
    return v;
}

// Appends packets of feed to trace while their last sample is due by until; returns the
// earliest first sample added (kNone: none).
double FeedUntil(Feed &feed, CTrace &trace, double until) {
    double earliest = kNone;
    const double T = 1.0 / feed.rate;
    const size_t n = size_t(std::lround(feed.packetSeconds * feed.rate));
    while (feed.next + double(n - 1) * T <= until) {
        AddSamples(trace, feed.next, Values(n, feed.next, feed.seed));
        earliest = std::min(earliest, feed.next);
        feed.next += double(n) * T + feed.gapAfter(feed.packet++);
    }
    return earliest;
}

struct LiveScene {
    std::vector<std::unique_ptr<CTrace>> traces;
    std::vector<Feed> feeds;
    CDisplayList display;
    TraceScene scene;
    TraceBitmaps bitmaps;
    ScrollCache cache;
    double newest;

    explicit LiveScene(bool invert) {
        auto none = [](int) { return 0.0; };
        auto add = [&](const char *name, double rate, double seconds,
                       std::function<double(int)> gap) {
            traces.push_back(MakeTrace(rate, name));
            feeds.push_back({rate, seconds, std::move(gap)});
        };
        add("DNSE", 20.0, 1.0, none);
        // Gaps of a few intervals (jumps), of 1.05 intervals (joins) and of many columns.
        add("GAPS", 10.0, 1.0, [](int p) {
            return p % 37 == 20 ? 25.0 : p % 7 == 3 ? 0.3 : p % 11 == 5 ? 0.005 : 0.0;
        });
        // Fewer samples than columns: long join lines across empty columns.
        add("SPRS", 0.25, 16.0, none);
        // Packets that overlap their predecessors, a little and by several columns.
        add("OVLP", 20.0, 2.0, [](int p) { return p % 13 == 6 ? -4.0 : -0.25; });
        add("LATE", 20.0, 1.0, none);
        add("NONE", 1.0, 1.0, none);
        // The display order is not the order of the traces.
        for (int32_t i : {2, 0, 4, 5, 1, 3})
            display.Append(i);
        scene.traces = traces;
        scene.display = &display;
        scene.settings.invert = invert;
        scene.axisHeight = TraceAxisHeight();
        // The first view: data from before it, up to a little before its end.
        const double d = ColumnSeconds(kSpan, kColumns);
        const TimeWindow first = FollowingView(1.7e9 + 0.3712, kSpan, kColumns);
        newest = first.end - 0.3 * d;
        for (size_t i = 0; i < feeds.size(); ++i) {
            feeds[i].next = first.begin - 90.0 + 0.0173 * double(i);
            feeds[i].seed = uint32_t(i + 1);
            if (traces[i]->m_station != "NONE")
                FeedUntil(feeds[i], *traces[i],
                          traces[i]->m_station == "LATE" ? newest - 60.0 : newest);
        }
        scene.view = FollowingView(newest, kSpan, kColumns);
        // Auto windows for the first picture; the scrolls keep them.
        TraceGeometry geometry;
        int32_t current = -1;
        Redraw(scene, kWidth, kHeight, &geometry, &current, &bitmaps, &cache);
        scene.settings.ampMode = AmplitudeMode::Fixed;
    }

    CTrace &Named(const char *name) {
        for (auto &trace : traces)
            if (trace->m_station == name)
                return *trace;
        throw std::runtime_error(name);
    }

    // Moves the newest sample k columns on, feeding every trace but the late and the empty one
    // up to it; returns each trace's earliest new sample.
    std::vector<double> Advance(int32_t k) {
        const double d = ColumnSeconds(kSpan, kColumns);
        newest += double(k) * d;
        std::vector<double> dirty(traces.size(), kNone);
        for (size_t i = 0; i < traces.size(); ++i) {
            const std::string &name = traces[i]->m_station;
            if (name != "NONE" && name != "LATE")
                dirty[i] = FeedUntil(feeds[i], *traces[i], newest);
        }
        scene.view = FollowingView(newest, kSpan, kColumns);
        return dirty;
    }
};

// A full redraw of the same scene with the windows as they are.
TraceBitmaps FullRedraw(const TraceScene &scene) {
    TraceBitmaps bitmaps;
    TraceGeometry geometry;
    int32_t current = -1;
    Redraw(scene, kWidth, kHeight, &geometry, &current, &bitmaps);
    return bitmaps;
}

std::string FirstDifference(const QImage &a, const QImage &b) {
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "first at plot x " + std::to_string(x) + ", row " + std::to_string(y);
    return "none";
}

int CountTracePixels(const QImage &image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == QColor(255, 255, 0).rgb();
    return n;
}

void ExpectLikeAFullRedraw(LiveScene &s) {
    const TraceBitmaps full = FullRedraw(s.scene);
    const QImage &plot = s.bitmaps.plot.GetImage();
    ASSERT_TRUE(plot == full.plot.GetImage()) << FirstDifference(plot, full.plot.GetImage());
    EXPECT_TRUE(s.bitmaps.axis.GetImage() == full.axis.GetImage());
    EXPECT_EQ(s.bitmaps.tickXs, full.tickXs);
    EXPECT_GT(CountTracePixels(plot), 2000);
    for (int p = 0; p < s.display.GetCount(); ++p) {
        const CTrace &trace = *DisplayedTrace(s.scene.traces, s.display, p);
        SCOPED_TRACE(trace.m_station);
        const TraceColumns fresh =
            ScanPlotColumns(trace, trace.m_plotRect, s.scene.view, s.scene.settings);
        const TraceColumns &kept = s.cache.positions[size_t(p)].columns;
        ASSERT_EQ(kept.columns, fresh.columns);
        EXPECT_EQ(kept.lo, fresh.lo);
        EXPECT_EQ(kept.hi, fresh.hi);
        const AmplitudeRange measured = ScanRange(trace, s.scene.view, s.scene.settings);
        EXPECT_EQ(s.cache.Range(p).min, measured.min);
        EXPECT_EQ(s.cache.Range(p).max, measured.max);
    }
}

struct ScrollCase {
    const char *name;
    std::vector<int32_t> steps; // columns moved, one scroll each
    bool invert = false;
    // What else arrives in the step before the scroll, given the scene; returns the earliest
    // new sample of the trace it fed (or kNone) into the dirty times.
    std::function<void(LiveScene &, std::vector<double> &)> extra;
};

void LatePacket(LiveScene &s, std::vector<double> &dirty) {
    // The late channel catches up 40 s at once: its packets land well inside the view.
    for (size_t i = 0; i < s.traces.size(); ++i)
        if (s.traces[i]->m_station == "LATE")
            dirty[i] = FeedUntil(s.feeds[i], *s.traces[i], s.feeds[i].next + 40.0);
}

void OverlappingPacket(LiveScene &s, std::vector<double> &dirty) {
    // A repeated stretch of the dense channel, three seconds back from its newest sample.
    CTrace &trace = s.Named("DNSE");
    const double begin = s.newest - 3.05;
    uint32_t seed = 99;
    AddSamples(trace, begin, Values(40, begin, seed));
    dirty[0] = std::min(dirty[0], begin);
}

void AfterALongGap(LiveScene &s, std::vector<double> &dirty) {
    // The gapped channel falls silent for 12 s, then resumes.
    (void)dirty;
    s.feeds[1].next += 12.0;
}

TEST(TraceScroll, EqualsAFullRedrawAfterEveryStep) {
    const ScrollCase cases[] = {
        {"new samples, no shift", {0, 0, 1}, false, nullptr},
        {"one column", {1, 1, 1, 1}, false, nullptr},
        {"several columns", {5, 3, 7}, false, nullptr},
        {"more than half the columns", {350, 1}, false, nullptr},
        {"inverted", {1, 4, 0}, true, nullptr},
        {"late channel", {3, 1}, false, LatePacket},
        {"overlapping packet", {2, 0, 2}, false, OverlappingPacket},
        {"long gap", {2, 15, 15}, false, AfterALongGap},
    };
    for (const ScrollCase &c : cases) {
        SCOPED_TRACE(c.name);
        LiveScene s(c.invert);
        ASSERT_TRUE(s.cache.valid);
        for (size_t step = 0; step < c.steps.size(); ++step) {
            SCOPED_TRACE("step " + std::to_string(step));
            const TimeWindow before = s.scene.view;
            std::vector<double> dirty = s.Advance(c.steps[step]);
            if (c.extra && step == 0)
                c.extra(s, dirty);
            ASSERT_EQ(ScrollColumns(before, s.scene.view, kColumns), c.steps[step]);
            ASSERT_TRUE(ScrollRedraw(s.scene, kHeight, dirty, &s.bitmaps, &s.cache));
            EXPECT_EQ(s.cache.view, s.scene.view);
            ExpectLikeAFullRedraw(s);
        }
    }
}

// The columns that did not change keep their pixels: they are moved, not drawn again.
TEST(TraceScroll, MovesTheUnchangedPixelsInsteadOfDrawingThem) {
    LiveScene s(false);
    const CTrace &trace = s.Named("DNSE");
    const int32_t row = kHeight - (trace.m_bandRect.lower + trace.m_bandRect.upper) / 2;
    const int32_t x = 300; // plot x, far from both ends
    QImage &plot = s.bitmaps.plot.GetImage();
    plot.setPixel(x, row, qRgb(1, 2, 3));
    const std::vector<double> dirty = s.Advance(4);
    ASSERT_TRUE(ScrollRedraw(s.scene, kHeight, dirty, &s.bitmaps, &s.cache));
    EXPECT_EQ(s.bitmaps.plot.GetImage().pixel(x - 4, row), qRgb(1, 2, 3));
}

// Every refusal draws nothing and keeps the cache as it was.
TEST(TraceScroll, RefusesWhatOnlyAFullRedrawCanDraw) {
    struct Case {
        const char *name;
        std::function<bool(LiveScene &, std::vector<double> &)> change; // false: no cache
    };
    const double d = ColumnSeconds(kSpan, kColumns);
    const Case cases[] = {
        {"no cache", [](LiveScene &, std::vector<double> &) { return false; }},
        {"clipping off",
         [](LiveScene &s, std::vector<double> &) { return s.scene.settings.clipOff = true; }},
        {"a filter",
         [](LiveScene &s, std::vector<double> &) {
             s.scene.settings.filterIndex = 2;
             return true;
         }},
        {"inverted",
         [](LiveScene &s, std::vector<double> &) { return s.scene.settings.invert = true; }},
        {"half a column",
         [d](LiveScene &s, std::vector<double> &) {
             s.scene.view.begin += 0.5 * d;
             s.scene.view.end += 0.5 * d;
             return true;
         }},
        {"backwards",
         [d](LiveScene &s, std::vector<double> &) {
             s.scene.view.begin -= 3 * d;
             s.scene.view.end -= 3 * d;
             return true;
         }},
        {"another span",
         [d](LiveScene &s, std::vector<double> &) {
             s.scene.view.begin -= d;
             return true;
         }},
        {"nearly every column new",
         [d](LiveScene &s, std::vector<double> &) {
             s.scene.view.begin += (kColumns - 2) * d;
             s.scene.view.end += (kColumns - 2) * d;
             return true;
         }},
        {"an amplitude window changed",
         [](LiveScene &s, std::vector<double> &) {
             s.Named("GAPS").m_ampMax += 1;
             return true;
         }},
        {"another display order",
         [](LiveScene &s, std::vector<double> &) {
             s.display.Clear();
             for (int32_t i : {0, 2, 4, 5, 1, 3})
                 s.display.Append(i);
             return true;
         }},
        {"another layout",
         [](LiveScene &s, std::vector<double> &) {
             s.Named("SPRS").m_plotRect.upper -= 1;
             return true;
         }},
        {"dirty times missing",
         [](LiveScene &, std::vector<double> &dirty) {
             dirty.pop_back();
             return true;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LiveScene s(false);
        std::vector<double> dirty = s.Advance(1);
        const bool withCache = c.change(s, dirty);
        const QImage before = s.bitmaps.plot.GetImage().copy();
        const TimeWindow cached = s.cache.view;
        EXPECT_FALSE(
            ScrollRedraw(s.scene, kHeight, dirty, &s.bitmaps, withCache ? &s.cache : nullptr));
        EXPECT_TRUE(s.bitmaps.plot.GetImage() == before);
        EXPECT_EQ(s.cache.view, cached);
    }
    LiveScene s(false);
    const std::vector<double> dirty = s.Advance(1);
    EXPECT_FALSE(ScrollRedraw(s.scene, kHeight + 1, dirty, &s.bitmaps, &s.cache));
    // A picture drawn through a filter cannot be scrolled afterwards either.
    s.scene.settings.filterIndex = 2;
    TraceGeometry geometry;
    int32_t current = -1;
    Redraw(s.scene, kWidth, kHeight, &geometry, &current, &s.bitmaps, &s.cache);
    EXPECT_FALSE(s.cache.valid);
    s.scene.settings.filterIndex = -1;
    EXPECT_FALSE(ScrollRedraw(s.scene, kHeight, dirty, &s.bitmaps, &s.cache));
}

} // namespace
