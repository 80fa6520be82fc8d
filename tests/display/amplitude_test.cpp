/*
 * Checks how the vertical window of a trace is chosen: scanned from the samples in view, divided
 * by the gain, then changed by the manual expand, contract and shift steps. A trace carries two
 * windows, the base that a scan sets and the drawn one that gain and manual steps change. Both
 * stay on the trace between calls, so within a test the order of the Scale calls decides the
 * result.
 */
#include "display/amplitude.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "display/display_list.h"
#include "display/trace_samples.h"
#include "filters/filter.h"

namespace {

using testdraw::AddSamples;
using testdraw::MakeTrace;

struct Window {
    int32_t min, max;
    bool operator==(const Window &) const = default;
};

// Lives in the same namespace as Window, where gtest finds it by argument type and prints a failed
// comparison as "3 .. 7" instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const Window &w) {
    return out << w.min << " .. " << w.max;
}

Window Drawn(const CTrace &trace) {
    return {trace.m_ampMin, trace.m_ampMax};
}

Window Base(const CTrace &trace) {
    return {trace.m_baseMin, trace.m_baseMax};
}

// Traces shown in the order given, each holding one segment of samples at 1 sample per second
// from time 100.
struct Scene {
    std::vector<std::unique_ptr<CTrace>> traces;
    CDisplayList display;
    TimeWindow view{100.0, 200.0};
    DisplaySettings settings;

    // The position in the outer list becomes both the trace index and, at first, the display
    // position. Tests that need another order clear the list and append again.
    explicit Scene(const std::vector<std::vector<int32_t>> &samples) {
        for (const auto &s : samples) {
            traces.push_back(MakeTrace(1.0));
            AddSamples(*traces.back(), 100.0, s);
            display.Append(int32_t(traces.size() - 1));
        }
    }
    // Writes both settings each time, so leaving out the gain puts it back to 1.0 rather than
    // keeping that of the last call.
    void Scale(AmplitudeMode mode, double gain = 1.0) {
        settings.ampMode = mode;
        settings.gain = gain;
        ApplyScaling(traces, display, view, settings);
    }
};

TEST(Amplitude, AutoGivesEachTraceItsRange) {
    Scene scene({{}, {5, 5, 5}, {-10, 3, 0}});
    scene.Scale(AmplitudeMode::Auto);
    EXPECT_EQ(Drawn(*scene.traces[0]), (Window{-1, 1})); // no sample in view
    EXPECT_EQ(Drawn(*scene.traces[1]), (Window{4, 6}));  // constant 5
    EXPECT_EQ(Drawn(*scene.traces[2]), (Window{-10, 3}));
    EXPECT_EQ(Base(*scene.traces[2]), (Window{-10, 3}));
}

TEST(Amplitude, ScanCoversOnlyTheViewWindow) {
    Scene scene({{1000, 7, -3, 2, -1000}});
    // The samples lie at 100 to 104, so the view holds 7, -3 and 2. The maximum of 7 comes from
    // the sample exactly at 101.0, which shows that the view's begin is included.
    scene.view = {101.0, 103.0};
    EXPECT_EQ(ScanRange(*scene.traces[0], scene.view, scene.settings).min, -3);
    EXPECT_EQ(ScanRange(*scene.traces[0], scene.view, scene.settings).max, 7);
}

TEST(Amplitude, SymmetricAndSharedModes) {
    Scene scene({{-10, 3}, {2, 40}});
    // Symmetric about zero, reaching to the end farther from it: -10 .. 3 gives 10 on both sides.
    scene.Scale(AmplitudeMode::Auto0);
    EXPECT_EQ(Drawn(*scene.traces[0]), (Window{-10, 10}));
    EXPECT_EQ(Drawn(*scene.traces[1]), (Window{-40, 40}));
    // One window for both traces, wide enough for the largest value of either, here 40.
    scene.Scale(AmplitudeMode::AutoA);
    EXPECT_EQ(Drawn(*scene.traces[0]), (Window{-40, 40}));
    EXPECT_EQ(Base(*scene.traces[1]), (Window{-40, 40}));
    scene.Scale(AmplitudeMode::Auto1); // every trace like the lowest band
    EXPECT_EQ(Drawn(*scene.traces[0]), (Window{-10, 3}));
    EXPECT_EQ(Drawn(*scene.traces[1]), (Window{-10, 3}));
    // With the order reversed, trace 1 stands at position 0 and its 2 .. 40 becomes the pattern:
    // the reference follows the display position, not the trace index.
    scene.display.Clear();
    scene.display.Append(1);
    scene.display.Append(0);
    scene.Scale(AmplitudeMode::Auto1);
    EXPECT_EQ(Drawn(*scene.traces[0]), (Window{2, 40}));
}

TEST(Amplitude, FixedKeepsTheWindowsAndOnlyDisplayedTracesAreScaled) {
    Scene scene({{2, 40}, {7, 9}});
    scene.display.Clear();
    scene.display.Append(0);
    scene.Scale(AmplitudeMode::Auto);
    // Trace 1 is not in the display list, so it still has the window it was created with.
    EXPECT_EQ(Drawn(*scene.traces[1]), (Window{-3000, 3000}));
    // A rescan would bring back 40; the 55 surviving shows that Fixed takes the window as it is.
    scene.traces[0]->m_ampMax = 55;
    scene.Scale(AmplitudeMode::Fixed);
    EXPECT_EQ(Drawn(*scene.traces[0]), (Window{2, 55}));
}

TEST(Amplitude, InvertNegatesBeforeScanning) {
    Scene scene({{2, 40, 17}, {INT32_MIN, 0}});
    scene.settings.invert = true;
    scene.Scale(AmplitudeMode::Auto);
    // Negation swaps the ends: 2 and 40 become -2 and -40, so the old maximum gives the new
    // minimum.
    EXPECT_EQ(Drawn(*scene.traces[0]), (Window{-40, -2}));
    EXPECT_EQ(Drawn(*scene.traces[1]), (Window{0, INT32_MAX})); // -INT32_MIN saturates
}

TEST(Amplitude, GainDividesTheBaseHalfHeight) {
    struct Case {
        Window base;
        double gain;
        Window drawn;
    };
    // For 0 .. 9 at gain 2 the exact middle is 4.5 and the new half-height 2.25; in whole counts
    // the window is 5 - 2 to 5 + 2. The last row would reach far beyond 32 bits at gain 0.25 and
    // has to stop at the limits.
    for (const Case &c : {Case{{-1000, 1000}, 2.0, {-500, 500}}, Case{{0, 9}, 2.0, {3, 7}},
                          Case{{-1000, 1000}, 0.5, {-2000, 2000}},
                          Case{{0, 9}, 1e9, {5, 6}}, // never narrower than one count
                          Case{{INT32_MIN, INT32_MAX}, 0.25, {INT32_MIN, INT32_MAX}}}) {
        auto trace = MakeTrace(1.0);
        trace->m_baseMin = c.base.min;
        trace->m_baseMax = c.base.max;
        ApplyGain(*trace, c.gain);
        EXPECT_EQ(Drawn(*trace), c.drawn) << c.base << " gain " << c.gain;
        EXPECT_EQ(Base(*trace), c.base);
    }
}

TEST(Amplitude, GainsDoNotCompoundAndTimesTwoThenHalfRestoresTheBase) {
    Scene scene({{-1000, 1000}});
    scene.Scale(AmplitudeMode::Auto, 2.0);
    // Applied to the base again, gain 2 gives 500 once more; applied to the drawn window it would
    // give 250.
    scene.Scale(AmplitudeMode::Fixed, 2.0);
    EXPECT_EQ(Drawn(*scene.traces[0]), (Window{-500, 500}));
    double gain = 1.0;
    gain *= 2.0;
    gain *= 0.5;
    // Powers of two multiply without rounding, which the exact comparison with 1 relies on.
    ASSERT_EQ(gain, 1.0);
    scene.traces[0]->m_ampMin = -7; // a manual adjustment survives a gain of exactly 1
    scene.Scale(AmplitudeMode::Fixed, gain);
    EXPECT_EQ(Drawn(*scene.traces[0]), (Window{-7, 500}));
    // A scan sets both windows anew, so the manual -7 is gone.
    scene.Scale(AmplitudeMode::Auto, gain);
    EXPECT_EQ(Drawn(*scene.traces[0]), Base(*scene.traces[0]));
}

TEST(Amplitude, VerticalAdjustments) {
    struct Case {
        Window before;
        void (*adjust)(CTrace &);
        Window after;
    };
    // Expanding divides the half-height by 1.2 (1000 to 833), contracting multiplies it (1000 to
    // 1200), and a shift moves both ends by a tenth of the height (2000 gives 200). Near the
    // 32-bit limits each end is held on its own: a shift by 1 lifts the lower end but leaves the
    // upper at INT32_MAX.
    const Case cases[] = {
        {{-1000, 1000}, ExpandWindow, {-833, 833}},
        {{-1000, 1000}, ContractWindow, {-1200, 1200}},
        {{0, 3}, ExpandWindow, {-1, 3}},
        {{5, 6}, ContractWindow, {5, 6}}, // half-height 0: kept one count wide
        {{-1000, 1000}, [](CTrace &t) { ShiftWindow(t, true); }, {-800, 1200}},
        {{-1000, 1000}, [](CTrace &t) { ShiftWindow(t, false); }, {-1200, 800}},
        {{INT32_MAX - 10, INT32_MAX},
         [](CTrace &t) { ShiftWindow(t, true); },
         {INT32_MAX - 9, INT32_MAX}},
        {{INT32_MIN, INT32_MAX}, ContractWindow, {INT32_MIN, INT32_MAX}},
    };
    for (const Case &c : cases) {
        auto trace = MakeTrace(1.0);
        trace->m_ampMin = c.before.min;
        trace->m_ampMax = c.before.max;
        c.adjust(*trace);
        EXPECT_EQ(Drawn(*trace), c.after) << c.before;
        EXPECT_EQ(Base(*trace), (Window{-3000, 3000})); // the base window stays
    }
}

TEST(Amplitude, ScanRunsTheFilterFromTheFirstSampleInView) {
    // A constant start shows no transient: the filter starts in its steady state.
    Scene scene({std::vector<int32_t>(100, 1234)});
    scene.traces[0]->m_sampleRate = 40.0;
    scene.view = {100.0, 102.0};
    scene.settings.filterIndex = 3; // "1.0 LP"
    const AmplitudeRange range = ScanRange(*scene.traces[0], scene.view, scene.settings);
    // A filter starting from zero would climb towards 1234 and pull the minimum far down; the few
    // counts allowed are for rounding.
    EXPECT_GE(range.min, 1232);
    EXPECT_LE(range.max, 1235);
    scene.settings.filterIndex = 8; // a band-pass row takes the constant to 0
    const AmplitudeRange bp = ScanRange(*scene.traces[0], scene.view, scene.settings);
    // An output of 0 throughout is a constant, so it is widened by one on each side like the
    // constant 5 above.
    EXPECT_EQ(bp.min, -1);
    EXPECT_EQ(bp.max, 1);
    // The current filter is state outside the trace, so a scan has to leave none selected behind
    // it.
    EXPECT_EQ(filterCurrent(), nullptr);
}

TEST(Amplitude, TraceWithoutRateScansAsEmpty) {
    Scene scene({{50, 60}});
    // Without a rate no sample can be given a time, so 50 and 60 are left out and the window for
    // no data results.
    scene.traces[0]->m_sampleRate = 0.0;
    scene.Scale(AmplitudeMode::Auto);
    EXPECT_EQ(Drawn(*scene.traces[0]), (Window{-1, 1}));
}

} // namespace
