// Views drawn from the samples the trace model holds: a day of 12 channels at 100 samples/s
// loaded once from an in-process halod over loopback, then
//  - BM_ViewChangeInsideHeld: a view change inside the day (a one-hour view moved back and forth
//    by a tenth of its width, as the menu's shifts and the mouse's clicks do) up to the end of
//    the redraw the model's follow-up runs: no request, the redraw of the 1600 x 900 window over
//    the samples held. Target <= 30 ms on two cores (taskset -c 0,1).
//  - BM_PanBytes: the bytes on the socket of a pan that uncovers a tenth of a one-hour view, as
//    a part of those of the whole view loaded anew (bytes_ratio). Target <= 0.12.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "day_server.h"
#include "display/display_list.h"
#include "display/trace_draw.h"
#include "display/trace_model.h"
#include "display/trace_redraw.h"

namespace {

constexpr double kHour = 3600.0;
constexpr int32_t kWidth = 1600;
constexpr int32_t kHeight = 900;

// A model that loads from the bench's server and keeps a day whatever the machine's memory.
void Connect(CTraceModel &model) {
    LoadSettings settings = model.GetLoadSettings();
    settings.server = "127.0.0.1";
    settings.port = DayOfStreams().port;
    settings.log = QuietLog();
    settings.heldBytesLimit = uint64_t(4) << 30;
    model.SetLoadSettings(settings);
}

void BM_ViewChangeInsideHeld(benchmark::State &state) {
    CTraceModel model;
    Connect(model);
    model.ApplySelection(DayOfStreams().channels, kT0, kT0 + kDay);
    model.WaitForLoad();
    if (model.GetLastLoadEnd() != LoadEnd::Complete || model.Held().end != kT0 + kDay) {
        state.SkipWithError("the day did not load");
        return;
    }
    TraceGeometry geometry;
    TraceBitmaps bitmaps;
    int32_t current = -1;
    model.m_onRedraw = [&] {
        TraceScene scene;
        scene.traces = model.Traces();
        scene.display = &model.DisplayList();
        scene.view = model.View();
        scene.axisHeight = TraceAxisHeight();
        Redraw(scene, kWidth, kHeight, &geometry, &current, &bitmaps);
        benchmark::DoNotOptimize(bitmaps.plot.GetImage().constBits());
    };
    const double begin = kT0 + 12 * kHour;
    bool forward = true;
    int64_t fetched = 0;
    for (auto _ : state) {
        const double b = forward ? begin + kHour / 10 : begin;
        model.MoveViewWindow(b, b + kHour, true, kAfterRedraw);
        fetched += model.IsLoading() ? 1 : 0;
        forward = !forward;
    }
    state.counters["fetches"] = double(fetched);
    state.counters["held_MB"] = double(model.HeldBytes()) / 1e6;
}
BENCHMARK(BM_ViewChangeInsideHeld)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PanBytes(benchmark::State &state) {
    const double begin = kT0 + 6 * kHour;
    uint64_t whole = 0;
    uint64_t part = 0;
    for (auto _ : state) {
        CTraceModel model;
        Connect(model);
        model.ApplySelection(DayOfStreams().channels, begin, begin + kHour);
        model.WaitForLoad();
        whole = model.GetLoadProgress().bytes;
        model.MoveViewWindow(begin + kHour / 10, begin + kHour + kHour / 10, true, kAfterNothing);
        model.WaitForLoad();
        part = model.GetLoadProgress().bytes;
    }
    state.counters["whole_MB"] = double(whole) / 1e6;
    state.counters["pan_MB"] = double(part) / 1e6;
    state.counters["bytes_ratio"] = whole ? double(part) / double(whole) : 0.0;
}
BENCHMARK(BM_PanBytes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
