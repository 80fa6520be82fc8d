// The trace window's pictures, pixel by pixel: full redraws into the off-screen bitmaps, single
// trace redraws, labels, the time axis and its grid lines.
#include "display/trace_redraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include "display/amplitude.h"
#include "display/display_list.h"
#include "display/time_axis.h"
#include "display/trace_columns.h"
#include "display/trace_draw.h"
#include "display/trace_samples.h"
#include "filters/filter.h"

namespace {

using testdraw::AddSamples;
using testdraw::MakeTrace;

// Opaque ARGB values: QImage::pixel returns the alpha in the top byte, so the FF is needed for a
// match. Yellow marks curve pixels, blue the bare background.
constexpr QRgb kYellow = 0xFFFFFF00u;
constexpr QRgb kBlue = 0xFF0000C0u;
constexpr QRgb kWhite = 0xFFFFFFFFu;

// A window of traces with fixed amplitude windows of -1000 .. 1000, unless a test scales them.
struct Window {
    // Owns the traces. They sit behind unique_ptr, so a reference returned by Add stays good when
    // the vector grows.
    std::vector<std::unique_ptr<CTrace>> traces;
    CDisplayList display;
    TraceScene scene;
    TraceGeometry geometry;
    TraceBitmaps bitmaps;
    int32_t current = -1;
    int32_t width, height;

    Window(int32_t w, int32_t h, double viewBegin, double viewEnd) : width(w), height(h) {
        scene.display = &display;
        scene.view = {viewBegin, viewEnd};
        scene.settings.ampMode = AmplitudeMode::Fixed;
        scene.axisHeight = TraceAxisHeight();
    }
    // Appends a trace and displays it in the next band up, so the first one added gets the lowest
    // band.
    CTrace &Add(double rate) {
        traces.push_back(MakeTrace(rate));
        traces.back()->m_ampMin = -1000;
        traces.back()->m_ampMax = 1000;
        display.Append(int32_t(traces.size() - 1));
        // A vector of unique_ptr cannot be copied, so the scene holds a view of it. Growth can
        // move the vector's storage, hence the view is renewed here and again in Redraw.
        scene.traces = traces;
        return *traces.back();
    }
    int Redraw() {
        scene.traces = traces;
        // The :: is needed because this member hides the free function of the same name. The
        // result is the number of displayed traces.
        return ::Redraw(scene, width, height, &geometry, &current, &bitmaps);
    }
    const QImage &Plot() const { return bitmaps.plot.GetImage(); }
    // The plot pixel at client x and screen row.
    QRgb At(int x, int row) const { return Plot().pixel(x - kLabelWidth, row); }
    // Rows of the trace colour in client column x.
    std::vector<int> YellowRows(int x) const {
        // Collected from the top of the picture down, so front() is the highest yellow row and
        // back() the lowest.
        std::vector<int> rows;
        for (int row = 0; row < Plot().height(); ++row)
            if (At(x, row) == kYellow)
                rows.push_back(row);
        return rows;
    }
    // Call this after Redraw, which lays out m_plotRect. That rectangle counts rows upward from
    // the bottom of the client, while the rows from RowOf are compared with picture rows counted
    // from the top.
    ColumnMapper Mapper(const CTrace &trace) const {
        ColumnGeometry g;
        g.x0 = trace.m_plotRect.left;
        g.x1 = trace.m_plotRect.right;
        g.y0 = trace.m_plotRect.lower;
        g.y1 = trace.m_plotRect.upper;
        g.height = height;
        g.axisHeight = scene.axisHeight;
        g.ampMin = trace.m_ampMin;
        g.ampMax = trace.m_ampMax;
        g.viewBegin = scene.view.begin;
        g.viewEnd = scene.view.end;
        g.clipOff = scene.settings.clipOff;
        return ColumnMapper(g);
    }
};

TEST(TraceDraw, BitmapsHaveTheWindowsGeometry) {
    Window w(1600, 900, 0.0, 100.0);
    AddSamples(w.Add(1.0), 0.0, {1, 2, 3});
    ASSERT_EQ(w.Redraw(), 1);
    // Expected rows are worked out from the height in use, not from a fixed number.
    const int A = w.scene.axisHeight;
    EXPECT_GT(A, 8);
    EXPECT_EQ(w.bitmaps.plot.Width(), 1500);
    EXPECT_EQ(w.bitmaps.plot.Height(), 900 - A);
    EXPECT_EQ(w.bitmaps.labels.Width(), 100);
    EXPECT_EQ(w.bitmaps.labels.Height(), 900);
    EXPECT_EQ(w.bitmaps.axis.Width(), 1499);
    EXPECT_EQ(w.bitmaps.axis.Height(), A);
    // The black edge between labels and plot stays visible above the band.
    const int top = 900 - w.traces[0]->m_bandRect.upper;
    EXPECT_GT(top, 0);
    EXPECT_EQ(w.Plot().pixel(0, top - 1), 0xFF000000u);
    EXPECT_EQ(w.Plot().pixel(1, top - 1), kBlue);
}

TEST(TraceDraw, NoTraceLeavesPlainBackgroundAnEmptyStripAndTheAxisFrame) {
    Window w(800, 400, 1000.0, 1100.0);
    EXPECT_EQ(w.Redraw(), 0);
    const QImage &plot = w.Plot();
    // ASSERT ends the test at the first wrong pixel instead of reporting thousands of them.
    for (int y = 0; y < plot.height(); ++y)
        for (int x = 0; x < plot.width(); ++x)
            ASSERT_EQ(plot.pixel(x, y), kBlue) << x << "," << y;
    const QImage &labels = w.bitmaps.labels.GetImage();
    for (int y = 0; y < labels.height(); ++y)
        for (int x = 0; x < labels.width(); ++x)
            ASSERT_EQ(labels.pixel(x, y), kBlue) << x << "," << y;
    const QImage &axis = w.bitmaps.axis.GetImage();
    const int right = axis.width() - 1;
    EXPECT_EQ(axis.pixel(5, 0), kBlue);
    EXPECT_EQ(axis.pixel(5, 1), kWhite); // top edge
    EXPECT_EQ(axis.pixel(0, 5), kWhite); // left edge
    EXPECT_EQ(axis.pixel(right, 5), 0xFF000000u);
    EXPECT_EQ(axis.pixel(right - 1, 5), kBlue);
    EXPECT_FALSE(w.bitmaps.tickXs.empty()); // 100 s: ticks every 10 s, labelled
}

TEST(TraceDraw, TenSamplesAcrossAThousandPixelsAreJoinedUpToTheViewEnd) {
    // Draws in a window of its own and returns the image by value, because Plot() refers into a
    // window that dies with the call.
    auto draw = [](const std::vector<int32_t> &samples) {
        Window w(1100, 300, 1000.0, 1009.0);
        AddSamples(w.Add(1.0), 1000.0, samples);
        w.Redraw();
        return w.Plot();
    };
    const std::vector<int32_t> values{0, 500, -500, 1000, -1000, 250, -250, 750, -750, -600};
    // Ten samples at 1 Hz from 1000 put the last one exactly on the view end, 1009, in the last of
    // the 1000 plot columns.
    Window w(1100, 300, 1000.0, 1009.0);
    AddSamples(w.Add(1.0), 1000.0, values);
    w.Redraw();
    const ColumnMapper map = w.Mapper(*w.traces[0]);
    for (int i = 0; i < 9; ++i) // each point, where the line to the next one starts
        EXPECT_EQ(w.At(map.ColumnOf(1000.0 + i), map.RowOf(values[size_t(i)])), kYellow) << i;
    // One line through every column up to the last point at the view end, x = 1099; the line
    // to it leaves out its end pixel.
    for (int x = 100; x < 1100; ++x)
        EXPECT_EQ(w.YellowRows(x).empty(), x == 1099) << x;

    std::vector<int32_t> beyond = values;
    beyond.push_back(-1000); // one interval past the view end: not drawn
    EXPECT_EQ(draw(beyond), w.Plot());
    // Without the last sample the line from -750 to -600 is missing, so the picture has to differ:
    // the point on the view end does count.
    std::vector<int32_t> shorter(values.begin(), values.end() - 1);
    EXPECT_NE(draw(shorter), w.Plot());
}

TEST(TraceDraw, TenThousandSamplesInAHundredPixelsFillEachColumnsRange) {
    // At 100 Hz the last of the 10000 samples falls on 99.99 s, the view end, which gives about
    // 100 samples per column.
    Window w(200, 300, 0.0, 99.99);
    std::vector<int32_t> samples(10000);
    // A slow sine plus noise of -100 to 99 stays within ±700, inside the ±1000 window, so nothing
    // is clipped. The fixed seed repeats the same samples on each run.
    std::mt19937 rng(3);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int32_t(600 * std::sin(double(i) * 0.002)) + int32_t(rng() % 200) - 100;
    CTrace &trace = w.Add(100.0);
    AddSamples(trace, 0.0, samples);
    w.Redraw();
    const ColumnMapper map = w.Mapper(trace);
    for (int x = 100; x < 200; ++x) {
        // Start values at the opposite extremes let the first sample of the column set both.
        int32_t lo = INT32_MAX, hi = INT32_MIN;
        for (size_t i = 0; i < samples.size(); ++i)
            if (map.ColumnOf(double(i) * 0.01) == x) {
                lo = std::min(lo, samples[i]);
                hi = std::max(hi, samples[i]);
            }
        const std::vector<int> rows = w.YellowRows(x);
        ASSERT_FALSE(rows.empty()) << x;
        // The stroke from the largest value's row down to the smallest one's, its end pixel
        // left to the join that follows; joins may add rows towards the neighbours.
        for (int row = map.RowOf(hi); row < map.RowOf(lo); ++row)
            EXPECT_EQ(w.At(x, row), kYellow) << x << "," << row;
    }
}

TEST(TraceDraw, GapsOfMoreThanOnePointOneIntervalsLeaveTheLineOpen) {
    // Samples are 1 s apart, so these two gaps lie on either side of the limit of 1.1 intervals.
    for (double gap : {1.05, 1.2}) {
        Window w(1100, 300, 0.0, 10.0);
        CTrace &trace = w.Add(1.0);
        AddSamples(trace, 0.0, {500, 500});
        AddSamples(trace, 1.0 + gap, {-500, -500});
        w.Redraw();
        const ColumnMapper map = w.Mapper(trace);
        const int after = map.ColumnOf(1.0 + gap);
        // A second takes about 100 columns, so column 250 is near 1.5 s, between the two segments:
        // yellow there means they were joined.
        EXPECT_EQ(w.YellowRows(250).empty(), gap > 1.1) << gap;
        if (gap > 1.1) {
            // The first column after the gap is drawn from the top of the last one before it.
            for (int row = map.RowOf(500); row < map.RowOf(-500); ++row)
                EXPECT_EQ(w.At(after, row), kYellow) << row;
            EXPECT_TRUE(w.YellowRows(after - 1).empty());
        }
    }
}

TEST(TraceDraw, ClippingKeepsTheSpikeInItsBand) {
    for (bool clipOff : {false, true}) {
        Window w(400, 500, 0.0, 100.0);
        CTrace &low = w.Add(1.0);
        // Two bands put the lower one's top well below row 0. Alone, its plot would begin at row
        // 2, and clipped and unclipped spikes would hardly differ.
        w.Add(1.0); // the band above, empty
        std::vector<int32_t> samples(101, 0);
        // 100 times the amplitude window, far enough to leave the client area in both directions
        // when clipping is off.
        samples[50] = 100000;
        samples[60] = -100000;
        AddSamples(low, 0.0, samples);
        w.scene.settings.clipOff = clipOff;
        w.Redraw();
        const ColumnMapper map = w.Mapper(low);
        const std::vector<int> spike = w.YellowRows(map.ColumnOf(50.0));
        const std::vector<int> dip = w.YellowRows(map.ColumnOf(60.0));
        ASSERT_FALSE(spike.empty());
        ASSERT_FALSE(dip.empty());
        if (!clipOff) { // at the top and the bottom of the plot rectangle
            EXPECT_EQ(spike.front(), 500 - low.m_plotRect.upper);
            EXPECT_EQ(dip.back(), 500 - low.m_plotRect.lower);
        } else { // where it falls, but within the client area and above the axis strip
            EXPECT_EQ(spike.front(), 0);
            EXPECT_EQ(dip.back(), 500 - w.scene.axisHeight - 1);
        }
    }
}

TEST(TraceDraw, FilteredDrawingEqualsDrawingPreFilteredSamples) {
    constexpr int kRow = 6; // "0.1-1.0 BP"
    std::vector<int32_t> raw(2000);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = int32_t(5000 * std::sin(0.02 * double(i)) + 900 * std::sin(0.7 * double(i)));
    const double begin = 1000.0, rate = 20.0, vb = 1010.0, ve = 1090.0;
    std::vector<int32_t> prefiltered(raw.size());
    // The filter functions take no handle, so their state is shared. Select the row, start on the
    // first visible sample, pass the samples in time order, and release before the windows draw
    // with a filter themselves.
    filterSelect(1.0 / rate, kRow);
    bool started = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const double t = double(i) * (1.0 / rate) + begin;
        // Samples 200 to 1800 lie in the view, ends included. Feeding earlier ones would give the
        // filter another history and change its output. Skipped entries stay 0 and are outside the
        // drawn range.
        if (t < vb || t > ve)
            continue;
        float f = float(raw[i]);
        // The first visible sample starts the filter and then also passes through filterSample
        // like the rest.
        if (!started)
            filterStart(&f);
        started = true;
        filterSample(&f);
        prefiltered[i] = int32_t(f);
    }
    filterRelease();
    // Under Fixed both windows keep ±1000, so Auto is the mode in which m_ampMax can tell whether
    // the scaling saw filtered or raw samples.
    for (AmplitudeMode mode : {AmplitudeMode::Fixed, AmplitudeMode::Auto}) {
        Window filtered(900, 300, vb, ve), plain(900, 300, vb, ve);
        AddSamples(filtered.Add(rate), begin, raw);
        AddSamples(plain.Add(rate), begin, prefiltered);
        filtered.scene.settings.filterIndex = kRow;
        filtered.scene.settings.ampMode = plain.scene.settings.ampMode = mode;
        filtered.Redraw();
        plain.Redraw();
        EXPECT_EQ(filtered.Plot(), plain.Plot());
        EXPECT_EQ(filtered.bitmaps.labels.GetImage(), plain.bitmaps.labels.GetImage());
        EXPECT_EQ(filtered.traces[0]->m_ampMax, plain.traces[0]->m_ampMax);
    }
}

TEST(TraceDraw, RedrawingOneTraceEqualsAFullRedraw) {
    Window w(700, 400, 0.0, 60.0);
    // A sawtooth from -950 to 937: i = 52 gives 1924, wrapped to 24, so -926. It fits the ±1000
    // window, but its peaks pass the 833 reached after rescaling.
    std::vector<int32_t> samples(61);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int32_t(i * 37 % 1900) - 950;
    AddSamples(w.Add(1.0), 0.0, samples);
    AddSamples(w.Add(1.0), 0.0, samples);
    w.display.ToggleMark(1);
    w.Redraw();
    RescaleMarked(w.scene, true, w.height, &w.bitmaps); // the curve grows past the old one
    // 1000 / 1.2 is 833.3, kept without the fraction. Trace 0 is unmarked and still has -1000, as
    // the later shift to -800 shows.
    EXPECT_EQ(w.traces[1]->m_ampMax, 833);
    // A copy, not a reference: the full redraw below paints into the same bitmap, and a reference
    // would compare it with itself.
    const QImage adjusted = w.Plot();
    const QImage labels = w.bitmaps.labels.GetImage();
    w.Redraw(); // Fixed: the same windows, from scratch
    EXPECT_EQ(adjusted, w.Plot());
    EXPECT_EQ(labels, w.bitmaps.labels.GetImage());

    ASSERT_TRUE(ShiftTraceWindow(w.scene, 0, true, w.height, &w.bitmaps));
    // The shift adds 200, a tenth of the window's span of 2000.
    EXPECT_EQ(w.traces[0]->m_ampMin, -800);
    const QImage shifted = w.Plot();
    w.Redraw();
    EXPECT_EQ(shifted, w.Plot());
    EXPECT_FALSE(ShiftTraceWindow(w.scene, 2, true, w.height, &w.bitmaps));

    w.scene.settings.clipOff = true;
    // With clipping off a curve can cross other bands, so repainting one band cannot remove the
    // old curve. The single redraw returns false and a full one is needed.
    EXPECT_FALSE(RedrawTrace(w.scene, 0, w.height, &w.bitmaps.plot));
}

TEST(TraceDraw, LabelShowsTheBoxBracketAndValues) {
    Window w(600, 300, 0.0, 10.0);
    CTrace &trace = w.Add(1.0);
    w.Redraw();
    const QImage &labels = w.bitmaps.labels.GetImage();
    const int top = 300 - trace.m_bandRect.upper, bottom = 300 - trace.m_bandRect.lower;
    EXPECT_EQ(labels.pixel(50, top), 0xFFC0C0C0u);
    EXPECT_EQ(labels.pixel(99, top + 5), kBlue); // the column right of the box
    // The bracket's vertical stroke runs in column 92 and keeps 8 rows from both ends of the band.
    // Its upper arm reaches column 95 and stops before 96.
    for (int row = top + 8; row <= bottom - 8; ++row)
        EXPECT_EQ(labels.pixel(92, row), 0xFF000000u) << row;
    EXPECT_EQ(labels.pixel(95, top + 8), 0xFF000000u);
    EXPECT_EQ(labels.pixel(96, top + 8), 0xFFC0C0C0u);
    // The numbers are right-aligned against x 90; the name starts at x 5.
    auto inked = [&](int x0, int x1, int y0, int y1) {
        // The limit of 100 separates dark text from the box, whose gray value is 192. The blue
        // background has gray value 30 and would count as ink, so the rectangles must stay inside
        // the box.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(labels.pixel(x, y)) < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(60, 90, top + 8, top + 21));    // "1000"
    EXPECT_TRUE(inked(55, 90, bottom - 21, bottom));  // "-1000"
    EXPECT_TRUE(inked(5, 60, top + 30, bottom - 30)); // "STA::BHZ"
    EXPECT_FALSE(inked(0, 5, top + 1, bottom - 1));
}

// A trace read from a file names its network before the station: "XX.STA::BHZ" runs further
// right than "STA::BHZ".
TEST(TraceDraw, LabelOfATraceWithANetworkNamesIt) {
    Window w(600, 300, 0.0, 10.0);
    CTrace &trace = w.Add(1.0);
    auto nameEnd = [&] {
        w.Redraw();
        const QImage &labels = w.bitmaps.labels.GetImage();
        const int top = 300 - trace.m_bandRect.upper, bottom = 300 - trace.m_bandRect.lower;
        int right = -1;
        for (int y = top + 30; y < bottom - 30; ++y)
            for (int x = 5; x < 90; ++x)
                if (qGray(labels.pixel(x, y)) < 100)
                    right = std::max(right, x);
        return right;
    };
    const int withoutNetwork = nameEnd();
    trace.m_network = "XX";
    const int withNetwork = nameEnd();
    EXPECT_GT(withoutNetwork, 5);
    EXPECT_GT(withNetwork, withoutNetwork + 8);
}

// A live trace's label: the lag below the name once it reaches 30 s, the box orange when late.
TEST(TraceDraw, LiveLabelsShowTheLagAndTurnOrangeWhenLate) {
    Window w(600, 300, 0.0, 10.0);
    CTrace &trace = w.Add(1.0);
    w.Redraw(); // lays out the band
    const int top = 300 - trace.m_bandRect.upper, bottom = 300 - trace.m_bandRect.lower;
    const int mid = (top + bottom) / 2;
    auto inkedBelowName = [&](const QImage &labels) {
        for (int y = mid + 6; y < mid + 19; ++y)
            for (int x = 5; x < 90; ++x)
                if (qGray(labels.pixel(x, y)) < 100)
                    return true;
        return false;
    };
    struct Case {
        double lag;
        bool late;
        bool lagShown;
        QRgb box;
    };
    for (const Case c :
         {Case{-1.0, false, false, 0xFFC0C0C0u}, Case{29.9, false, false, 0xFFC0C0C0u},
          Case{30.0, false, true, 0xFFC0C0C0u}, Case{600.0, true, true, 0xFFFFB040u}}) {
        trace.m_liveLag = c.lag;
        trace.m_late = c.late;
        w.Redraw();
        const QImage &labels = w.bitmaps.labels.GetImage();
        EXPECT_EQ(labels.pixel(50, top), c.box) << c.lag;
        EXPECT_EQ(inkedBelowName(labels), c.lagShown) << c.lag;
    }
    EXPECT_EQ(LagText(45.7), "behind 45 s");
    EXPECT_EQ(LagText(150.0), "behind 2 min");
    EXPECT_EQ(LagText(7300.0), "behind 2 h");
}

// A filter whose corner is at or above a trace's Nyquist frequency marks its label in red below
// the name, and a live lag then moves one line down; below Nyquist the label is as unfiltered.
TEST(TraceDraw, LabelsMarkAFilterCornerAtOrAboveNyquist) {
    auto label = [](double rate, int32_t filter, double lag, int *top, int *bottom) {
        Window w(600, 300, 0.0, 10.0);
        CTrace &trace = w.Add(rate);
        trace.m_liveLag = lag;
        w.scene.settings.filterIndex = filter;
        w.Redraw();
        *top = 300 - trace.m_bandRect.upper;
        *bottom = 300 - trace.m_bandRect.lower;
        return w.bitmaps.labels.GetImage().copy();
    };
    auto count = [](const QImage &image, int y0, int y1, auto pred) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 5; x < 90; ++x)
                n += pred(image.pixel(x, y)) ? 1 : 0;
        return n;
    };
    auto reddish = [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100; };
    auto dark = [](QRgb p) { return qGray(p) < 60 && qRed(p) < 100; };
    int top = 0, bottom = 0;
    const QImage plain = label(20.0, -1, -1.0, &top, &bottom);
    const int mid = (top + bottom) / 2;
    // "5.0-10.0 BP" (row 10) at 20 Hz reaches Nyquist; at 100 Hz it does not.
    const QImage marked = label(20.0, 10, -1.0, &top, &bottom);
    EXPECT_GT(count(marked, mid + 6, mid + 19, reddish), 10);
    EXPECT_EQ(count(plain, mid + 6, mid + 19, reddish), 0);
    EXPECT_EQ(label(100.0, 10, -1.0, &top, &bottom), label(100.0, -1, -1.0, &top, &bottom));
    // With the lag shown too, the lag is the dark text of the next line.
    const QImage both = label(20.0, 10, 45.0, &top, &bottom);
    EXPECT_GT(count(both, mid + 6, mid + 19, reddish), 10);
    EXPECT_GT(count(both, mid + 19, mid + 32, dark), 0);
    EXPECT_EQ(count(marked, mid + 19, mid + 32, dark), 0);
    EXPECT_FALSE(FilterAboveNyquist(*MakeTrace(100.0), 10));
    EXPECT_TRUE(FilterAboveNyquist(*MakeTrace(20.0), 10));
    EXPECT_FALSE(FilterAboveNyquist(*MakeTrace(20.0), -1));
    EXPECT_FALSE(FilterAboveNyquist(*MakeTrace(0.0), 10)) << "no usable rate";
}

TEST(TraceDraw, OverlappingTickLabelsAndTheirGridLinesAreLeftOut) {
    Window w(400, 300, 0.0, 100.0); // ticks every 10 s, 29.9 pixels apart
    w.Redraw();
    const std::vector<int32_t> ticks = w.bitmaps.tickXs;
    // At least 2 shows that some labels remain, fewer than 9 that some of the ten ticks lost
    // theirs.
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_LT(ticks.size(), 9u);
    const int32_t step = TimeTickStep(0.0, 100.0);
    const MeasureTextFn measure = [](const std::string &text, int32_t *w, int32_t *h) {
        const CSize size = MeasureText(text);
        *w = size.cx;
        *h = size.cy;
    };
    std::vector<int32_t> expected;
    // AxisTickLabels counts from the left edge of the axis; adding the 100 label columns gives
    // client x.
    for (const TickLabel &l : AxisTickLabels(0.0, 100.0, 0, 298, step, measure))
        expected.push_back(l.x + 100);
    EXPECT_EQ(ticks, expected);

    QImage screen(400, 300, QImage::Format_RGB32);
    screen.fill(kBlue);
    {
        // The inner scope ends the drawing before the pixels are read.
        CDC dc(&screen);
        DrawGridLines(dc, ticks, 300, w.scene.axisHeight);
    }
    const int axisTop = 300 - w.scene.axisHeight;
    // Each plot column is checked, so a grid line at a dropped tick would fail too.
    for (int x = 100; x < 400; ++x) {
        const bool labelled = std::find(ticks.begin(), ticks.end(), x) != ticks.end();
        EXPECT_EQ(screen.pixel(x, axisTop), labelled ? kWhite : kBlue) << x; // dotted, from here
        EXPECT_EQ(screen.pixel(x, axisTop - 1), kBlue) << x;
    }
}

TEST(TraceDraw, TickLabelsOfADayAndOfTenDays) {
    // Rounds down to a whole day: the remainder of 44800 leaves 1599955200.
    const double midnight = 1.6e9 - std::fmod(1.6e9, 86400.0);
    Window day(1600, 400, midnight, midnight + 86400.0);
    day.Redraw();
    ASSERT_EQ(day.bitmaps.tickXs.size(), 11u); // 02:00 .. 22:00; 00:00 sits on the left edge
    // 7200 * 1498 / 86400 is 124.8, cut to 124, which gives client column 224.
    EXPECT_EQ(day.bitmaps.tickXs[0], 100 + int(7200.0 * 1498 / 86400.0));
    // From noon to noon, so the first midnight is half a day in, at 74.9 cut to 74. No tick sits
    // on the left edge, and all ten keep their labels.
    Window tenDays(1600, 400, midnight - 43200.0, midnight + 10 * 86400.0 - 43200.0);
    tenDays.Redraw();
    ASSERT_EQ(tenDays.bitmaps.tickXs.size(), 10u);
    EXPECT_EQ(tenDays.bitmaps.tickXs[0], 100 + int(43200.0 * 1498 / 864000.0));
}

// The axis picture itself, for views of 100 s, one day and ten days and for labels too wide for
// their ticks: the expected picture is drawn here, with the times of day and dates worked out by
// the C library, at the tick positions of the whole multiples of the step. Labels left out for
// overlapping, or sticking out to the left of the axis, leave no ink.
TEST(TraceDraw, AxisLabelsFallOnTheTicksOfTheirStep) {
    const double midnight = 1.6e9 - std::fmod(1.6e9, 86400.0);
    struct Case {
        const char *what;
        int32_t width;
        double begin, end;
        int64_t step;
        int64_t ticks;
        size_t labels; // 0: fewer than the ticks, as the texts' widths allow
    };
    // The first three views begin 5 s, 1 h and 12 h before a tick, so no label sticks out on the
    // left. The last begins on a tick and has ticks about 30 pixels apart, so labels must be
    // dropped.
    const Case cases[] = {
        {"100 s", 1600, 1.6e9 + 5.0, 1.6e9 + 105.0, 10, 10, 10},
        {"one day", 1600, midnight - 3600.0, midnight + 82800.0, 7200, 12, 12},
        {"ten days", 1600, midnight - 43200.0, midnight + 9.5 * 86400.0, 86400, 10, 10},
        {"100 s on 300 pixels", 400, 0.0, 100.0, 10, 10, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Window w(c.width, 400, c.begin, c.end);
        w.Redraw();
        EXPECT_EQ(TimeTickStep(c.begin, c.end), c.step);
        const QImage &axis = w.bitmaps.axis.GetImage();
        const int32_t A = w.scene.axisHeight, right = axis.width() - 1;

        // Starting from the real picture makes the frame match by itself; only the interior is
        // cleared and drawn again, so the frame is not tested here.
        QImage expected = axis.copy();
        std::vector<int32_t> tickXs;
        {
            CDC dc(&expected);
            // Right and bottom are exclusive: the fill covers columns 1 to right - 1 and rows 2 to
            // A - 2 and spares the frame.
            dc.FillSolidRect(CRect{1, 2, right, A - 1}, kBackgroundColor);
            dc.SelectObject(GetStockFont(ANSI_VAR_FONT));
            dc.SetTextColor(kTickTextColor);
            dc.SetBkMode(TRANSPARENT);
            // With -1 the overlap test below also refuses a box that begins left of column 0.
            int32_t lastEdge = -1;
            int64_t ticks = 0;
            // Rounding up gives the first multiple at or after begin: 1600000005 with step 10
            // gives 1600000010. The end is exclusive. Counting ticks in the loop header includes
            // those skipped by continue.
            for (int64_t s = int64_t(std::ceil(c.begin / double(c.step))) * c.step; s < c.end;
                 s += c.step, ++ticks) {
                const time_t when = time_t(s);
                tm parts{};
                gmtime_r(&when, &parts);
                char time[32], date[32];
                std::snprintf(time, sizeof time, "%02d:%02d:%02d", parts.tm_hour, parts.tm_min,
                              parts.tm_sec);
                // tm_yday starts at 0, so 1 January 2020 prints as 2020001.
                std::snprintf(date, sizeof date, "%04d%03d", parts.tm_year + 1900,
                              parts.tm_yday + 1);
                if (c.step == 86400) {
                    EXPECT_STREQ(time, "00:00:00");
                }
                const int32_t x = int32_t((double(s) - c.begin) * right / (c.end - c.begin));
                const CSize t = MeasureText(time), d = MeasureText(date);
                // Half the text width plus one on each side: a text 48 wide spans x - 25 to x +
                // 25.
                CRect timeBox{x - (t.cx / 2 + 1), 2, x + (t.cx / 2 + 1), t.cy + 2};
                CRect dateBox{x - (d.cx / 2 + 1), t.cy + 3, x + (d.cx / 2 + 1), t.cy + d.cy + 3};
                // The wider text decides on both sides, and touching counts as overlapping. A
                // dropped label leaves lastEdge alone, so the next one is measured against the
                // last label drawn.
                if (lastEdge >= std::min(timeBox.left, dateBox.left))
                    continue;
                dc.DrawText(time, timeBox, DT_CENTER | DT_NOCLIP | DT_WORD_ELLIPSIS);
                dc.DrawText(date, dateBox, DT_CENTER | DT_NOCLIP | DT_WORD_ELLIPSIS);
                lastEdge = std::max(timeBox.right, dateBox.right);
                tickXs.push_back(x + 100);
            }
            EXPECT_EQ(ticks, c.ticks);
        }
        if (c.labels != 0)
            EXPECT_EQ(tickXs.size(), c.labels);
        else
            EXPECT_LT(tickXs.size(), 9u);
        // Keeps the picture comparison from passing on a nearly empty strip.
        EXPECT_GE(tickXs.size(), 3u);
        EXPECT_EQ(w.bitmaps.tickXs, tickXs);
        EXPECT_EQ(axis, expected);
    }
}

TEST(TraceDraw, MoreTracesThanRowsStillDrawWithinThePlot) {
    Window w(300, 120, 0.0, 10.0);
    for (int i = 0; i < 200; ++i) // bands of 0 rows: empty and inverted rectangles
        AddSamples(w.Add(1.0), 0.0, {1000, -1000, 5, 0, 999, -999, 1, 2, 3, 4, 5});
    EXPECT_EQ(w.Redraw(), 200);
    EXPECT_EQ(w.traces[0]->m_bandRect.lower, w.scene.axisHeight);
    // With no rows the band runs from A to A - 1. The plot rectangle is one row smaller at each
    // end, from A + 1 to A - 2, so it is inverted.
    EXPECT_LT(w.traces[0]->m_plotRect.upper, w.traces[0]->m_plotRect.lower);
    w.scene.settings.clipOff = true;
    EXPECT_EQ(w.Redraw(), 200);
    EXPECT_EQ(w.bitmaps.plot.Height(), 120 - w.scene.axisHeight);
}

TEST(TraceDraw, MarksFrameTheLabelAndShowTheOrder) {
    QImage screen(100, 200, QImage::Format_RGB32);
    screen.fill(0xFFC0C0C0u);
    // The band is wider than the 100-column picture, yet the frame's right edge is expected at 96,
    // within the label strip.
    LiftedRect band{0, 598, 20, 119};
    {
        CDC dc(&screen);
        DrawTraceMark(dc, band, 2, 200);
    }
    // The frame is inset by 4, which puts its edges on rows 85 and 176.
    const int top = 200 - (119 - 4), bottom = 200 - (20 + 4);
    EXPECT_EQ(screen.pixel(50, top), 0xFF808080u);
    EXPECT_EQ(screen.pixel(4, 100), 0xFF808080u);
    EXPECT_EQ(screen.pixel(96, 100), kWhite);
    EXPECT_EQ(screen.pixel(50, bottom), kWhite);
    bool red = false;
    // Order 2 is shown counted from one. The search accepts any clearly red pixel in the lower
    // left corner and does not check the digit's shape.
    for (int y = bottom - 16; y < bottom; ++y)
        for (int x = 4; x < 20; ++x)
            red = red || (qRed(screen.pixel(x, y)) > 200 && qGreen(screen.pixel(x, y)) < 100);
    EXPECT_TRUE(red); // "3"
}

} // namespace
