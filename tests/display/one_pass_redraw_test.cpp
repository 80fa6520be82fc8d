// A full redraw passes once over each trace: the columns it draws from also give the ranges the
// amplitude modes measure. The rule runs two passes, the scan for the windows and then the
// drawing; here the same scenes are drawn that way, one pass after the other: the windows from
// ScanRange, then every trace sample by sample (the reference moves) into a plot composed as a
// redraw composes it. Plots, windows and labels must agree to the pixel and the count, in every
// mode, with and without filters, clipping on and off, inverted or not, with and without gain.
#include "display/trace_redraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "display/amplitude.h"
#include "display/display_list.h"
#include "display/parallel_for.h"
#include "display/reference_moves.h"
#include "display/scene_columns.h"
#include "display/trace.h"
#include "display/trace_draw.h"
#include "display/trace_layout.h"
#include "display/trace_samples.h"

namespace {

using testdraw::AddSamples;
using testdraw::MakeTrace;
using testdraw::PenMove;
using testdraw::ReferenceMoves;

constexpr double kBegin = 1.6e9;

std::vector<int32_t> Wave(size_t n, double period, int32_t amplitude, int32_t offset,
                          uint32_t seed) {
    std::vector<int32_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        v[i] = int32_t(amplitude * std::sin(double(i) * 6.283 / period)) + offset +
               int32_t(seed >> 24) - 128;
    }
    return v;
}

// Traces of the shapes loads produce, each with samples before and after the views below.
std::vector<std::unique_ptr<CTrace>> MakeTraces(size_t scale) {
    std::vector<std::unique_ptr<CTrace>> traces;
    // Packets end to end, then a gap of a few intervals, one of 1.05 intervals, and a packet
    // that overlaps its predecessor.
    traces.push_back(MakeTrace(20.0, "GAPS"));
    double t = kBegin - 30.0;
    for (int k = 0; k < 8; ++k) {
        const size_t n = 300 * scale;
        AddSamples(*traces.back(), t, Wave(n, 70.0 + k, 4000, 200 * k, uint32_t(k)));
        const double gap = std::vector<double>{0, 0, 3, 0, 1.05, 0, -40, 0}[size_t(k)];
        t += double(n) / 20.0 + gap / 20.0;
    }
    // Time running backwards: a later packet stored first.
    traces.push_back(MakeTrace(40.0, "BACK"));
    AddSamples(*traces.back(), kBegin + 100.0, Wave(2000 * scale, 300.0, 90000, -5000, 7));
    AddSamples(*traces.back(), kBegin - 10.0, Wave(2500 * scale, 40.0, 60000, 3000, 8));
    // Sparse: fewer samples than pixels, so most columns hold none and lines join them.
    traces.push_back(MakeTrace(0.5, "SPRS"));
    AddSamples(*traces.back(), kBegin - 20.0, Wave(60, 9.0, 700, 100, 9));
    std::vector<int32_t> late = Wave(80, 5.0, 900, -50, 10);
    late[5] = 50000; // at the end of the wide view: drawn and measured
    late[6] = 90000; // one interval beyond it: neither
    AddSamples(*traces.back(), kBegin + 110.0, late);
    // Extreme values: the ends of the sample range, negated or filtered.
    traces.push_back(MakeTrace(10.0, "EXTR"));
    std::vector<int32_t> extreme = Wave(1500 * scale, 25.0, 1000, 0, 11);
    extreme[200] = INT32_MAX;
    extreme[201] = INT32_MIN;
    extreme[700] = INT32_MIN;
    AddSamples(*traces.back(), kBegin - 5.0, extreme);
    // Constant, then nothing in view at all, then an empty packet.
    traces.push_back(MakeTrace(5.0, "CNST"));
    AddSamples(*traces.back(), kBegin - 1.0, std::vector<int32_t>(800 * scale, 1234));
    traces.push_back(MakeTrace(1.0, "NONE"));
    AddSamples(*traces.back(), kBegin - 5000.0, Wave(100, 10.0, 500, 0, 12));
    AddSamples(*traces.back(), kBegin + 50.0, {});
    return traces;
}

struct Scene {
    std::vector<std::unique_ptr<CTrace>> traces;
    CDisplayList display;
    TraceScene scene;
    int32_t width = 900, height = 640;

    Scene(size_t scale, const TimeWindow &view, const DisplaySettings &settings)
        : traces(MakeTraces(scale)) {
        // The display order is not the order of the traces.
        for (int32_t i : {3, 0, 5, 1, 4, 2})
            display.Append(i);
        for (const auto &trace : traces) {
            trace->m_ampMin = trace->m_baseMin = -3000; // as a new trace starts
            trace->m_ampMax = trace->m_baseMax = 3000;
        }
        scene.traces = traces;
        scene.display = &display;
        scene.view = view;
        scene.settings = settings;
        scene.axisHeight = TraceAxisHeight();
    }
};

struct Windows {
    std::vector<int32_t> values; // drawn and base window of each trace
    bool operator==(const Windows &) const = default;
};

Windows WindowsOf(const Scene &s) {
    Windows w;
    for (const auto &trace : s.traces)
        w.values.insert(w.values.end(),
                        {trace->m_ampMin, trace->m_ampMax, trace->m_baseMin, trace->m_baseMax});
    return w;
}

// The two passes of the rule: ScanRange's windows, then each trace sample by sample.
CBitmap TwoPassPlot(const Scene &s) {
    const TraceScene &scene = s.scene;
    ApplyScaling(scene.traces, s.display, scene.view, scene.settings);
    TraceGeometry geometry;
    int32_t current = -1;
    const int n = LayoutTraces(scene.traces, s.display, s.width, s.height, scene.axisHeight,
                               &geometry, &current);
    CBitmap plot;
    plot.Create(s.width - kLabelWidth, s.height - scene.axisHeight);
    CDC dc;
    dc.SelectObject(&plot);
    dc.FillSolidRect(CRect{0, 0, plot.Width(), plot.Height()}, kBackgroundColor);
    const CPen edge(PS_SOLID, 1, kPlotEdgeColor);
    const CPen *previous = dc.SelectObject(&edge);
    dc.MoveTo(0, 0);
    dc.LineTo(0, plot.Height());
    dc.SetViewportOrg(-kLabelWidth, 0);
    const CPen pen(PS_SOLID, 1, kTraceColor);
    for (int p = 0; p < n; ++p) {
        const CTrace &trace = *DisplayedTrace(scene.traces, s.display, p);
        const LiftedRect &band = trace.m_bandRect, &rect = trace.m_plotRect;
        if (!scene.settings.clipOff)
            dc.FillSolidRect(CRect{band.left, s.height - band.upper,
                                   std::max(band.right, rect.right + 1), s.height - band.lower},
                             kBackgroundColor);
        ColumnGeometry g;
        g.x0 = rect.left;
        g.x1 = rect.right;
        g.y0 = rect.lower;
        g.y1 = rect.upper;
        g.height = s.height;
        g.axisHeight = scene.axisHeight;
        g.ampMin = trace.m_ampMin;
        g.ampMax = trace.m_ampMax;
        g.viewBegin = scene.view.begin;
        g.viewEnd = scene.view.end;
        g.clipOff = scene.settings.clipOff;
        dc.SelectObject(&pen);
        for (const PenMove &m :
             ReferenceMoves(trace, g, scene.settings.invert, scene.settings.filterIndex)) {
            if (m.line)
                dc.LineTo(m.x, m.y);
            else
                dc.MoveTo(m.x, m.y);
        }
    }
    dc.SelectObject(previous);
    dc.SelectObject(static_cast<CBitmap *>(nullptr));
    return plot;
}

struct Drawn {
    QImage plot, labels;
    Windows windows;
};

Drawn OnePass(size_t scale, const TimeWindow &view, const DisplaySettings &settings) {
    Scene s(scale, view, settings);
    TraceGeometry geometry;
    TraceBitmaps bitmaps;
    int32_t current = -1;
    EXPECT_EQ(Redraw(s.scene, s.width, s.height, &geometry, &current, &bitmaps), 6);
    return {bitmaps.plot.GetImage(), bitmaps.labels.GetImage(), WindowsOf(s)};
}

Drawn TwoPass(size_t scale, const TimeWindow &view, const DisplaySettings &settings) {
    Scene s(scale, view, settings);
    CBitmap plot = TwoPassPlot(s);
    return {plot.GetImage(), RenderLabels(s.scene, s.height).GetImage(), WindowsOf(s)};
}

std::string Describe(const TimeWindow &view, const DisplaySettings &d) {
    return "view " + std::to_string(view.begin - kBegin) + " .. " +
           std::to_string(view.end - kBegin) + ", mode " + std::to_string(int(d.ampMode)) +
           ", filter " + std::to_string(d.filterIndex) + ", clip " + (d.clipOff ? "off" : "on") +
           (d.invert ? ", inverted" : "") + ", gain " + std::to_string(d.gain);
}

TEST(OnePassRedraw, EqualsTheScanThenDrawPassesInEveryMode) {
    const TimeWindow views[] = {{kBegin, kBegin + 120.0}, {kBegin + 3.0, kBegin + 9.5}};
    const AmplitudeMode modes[] = {AmplitudeMode::Fixed, AmplitudeMode::Auto, AmplitudeMode::Auto0,
                                   AmplitudeMode::Auto1, AmplitudeMode::AutoA};
    int differentPictures = 0;
    QImage last;
    for (const TimeWindow &view : views) {
        for (AmplitudeMode mode : modes) {
            for (int filter : {-1, 8, 2}) { // none, "1.0-5.0 BP", "0.5 LP"
                for (bool clipOff : {false, true}) {
                    for (bool invert : {false, true}) {
                        for (double gain : {1.0, 2.5}) {
                            DisplaySettings d;
                            d.ampMode = mode;
                            d.filterIndex = filter;
                            d.clipOff = clipOff;
                            d.invert = invert;
                            d.gain = gain;
                            SCOPED_TRACE(Describe(view, d));
                            const Drawn one = OnePass(1, view, d);
                            const Drawn two = TwoPass(1, view, d);
                            ASSERT_EQ(one.windows, two.windows);
                            ASSERT_TRUE(one.plot == two.plot);
                            ASSERT_TRUE(one.labels == two.labels);
                            differentPictures += one.plot != last;
                            last = one.plot;
                        }
                    }
                }
            }
        }
    }
    // The settings do change the pictures: the comparison is not between blank plots.
    EXPECT_GT(differentPictures, 220);
}

// Enough samples that the redraw scans its traces on several threads where the machine has
// the cores.
TEST(OnePassRedraw, TracesScannedSideBySideDrawTheSamePicture) {
    const TimeWindow view{kBegin - 40.0, kBegin + 200.0};
    for (int filter : {-1, 8}) {
        DisplaySettings d;
        d.filterIndex = filter;
        SCOPED_TRACE(filter);
        Scene s(200, view, d);
        TraceGeometry geometry;
        int32_t current = -1;
        const int n = LayoutTraces(s.scene.traces, s.display, s.width, s.height, s.scene.axisHeight,
                                   &geometry, &current);
        if (AvailableCores() > 1) {
            EXPECT_GT(ColumnPassThreads(s.scene, n), 1u);
        }
        const Drawn one = OnePass(200, view, d);
        const Drawn two = TwoPass(200, view, d);
        EXPECT_EQ(one.windows, two.windows);
        EXPECT_TRUE(one.plot == two.plot);
    }
}

} // namespace
