/*
 * Chooses tick positions and thins out their labels. AxisTickLabels takes the seconds from
 * TickSeconds, places each with TickX, measures both texts and keeps the tick only if its boxes
 * clear the last kept pair. The step comes from the caller, normally by way of TimeTickStep.
 */
#include "display/time_axis.h"

#include <algorithm>
#include <cmath>

#include "util/time.h"

namespace {

constexpr int32_t kSteps[] = {1, 5, 10, 20, 30, 60, 300, 600, 1200, 1800, 3600};

// Whole seconds beyond this are past year 9999 anyway; keeping the tick arithmetic inside it
// keeps every product and sum in range.
constexpr double kSecondsLimit = 1.0e15;

// The box is one or two pixels wider than the text: x = 100 and width 41 give 79 to 121.
TextBox CentredBox(int32_t x, int32_t width, int32_t top, int32_t bottom) {
    return {x - (width / 2 + 1), top, x + (width / 2 + 1), bottom};
}

} // namespace

int32_t TimeTickStep(double viewBegin, double viewEnd) {
    const double q = (viewEnd - viewBegin) * 0.1;
    if (q != q)
        return 0;
    for (int32_t step : kSteps) {
        if (step >= q)
            return step;
    }
    // Here q exceeds 3600, so the result is at least one hour; the cap keeps it within 32 bits. A
    // window of 100000 s has q = 10000 and gets 7200.
    const int64_t whole = int64_t(std::min(q, 2147483647.0));
    return int32_t(whole / 3600 * 3600);
}

std::vector<int64_t> TickSeconds(double tb, double te, int32_t step) {
    std::vector<int64_t> ticks;
    if (!std::isfinite(tb) || !std::isfinite(te) || tb < -kSecondsLimit || te > kSecondsLimit)
        return ticks;
    const int64_t k = std::max<int64_t>(step, 1);
    const int64_t start = int64_t(tb); // toward zero
    // The first multiple of the step not below start, then not below tb either.
    int64_t s = start / k * k;
    // With step 5, tb = 12.5 gives 10, which is below 12 and becomes 15.
    if (s < start)
        s += k;
    // Needed for the fraction cut off above: tb = 10.5 with step 5 gives 10, which still lies
    // before tb.
    while (double(s) < tb)
        s += k;
    for (; double(s) < te; s += k)
        ticks.push_back(s);
    return ticks;
}

int32_t TickX(int64_t s, double tb, double te, int32_t x0, int32_t x1) {
    const double x = (double(s) - tb) * (double(x1) - double(x0)) / (te - tb) + x0;
    if (!(x > -2147483648.0))
        return INT32_MIN;
    if (!(x < 2147483648.0))
        return INT32_MAX;
    return int32_t(x);
}

std::vector<TickLabel> AxisTickLabels(double tb, double te, int32_t x0, int32_t x1, int32_t step,
                                      const MeasureTextFn &measure) {
    std::vector<TickLabel> labels;
    // Starting at -1 drops a tick whose boxes would begin left of pixel 0.
    int32_t lastEdge = -1;
    char text[UTIL_TIMETEXT_LEN];
    for (int64_t s : TickSeconds(tb, te, step == 0 ? 1 : step)) {
        TickLabel label;
        label.second = s;
        label.x = TickX(s, tb, te, x0, x1);
        label.time = utilTimeToText(double(s), 15, text);
        label.date = utilTimeToText(double(s), 4, text);
        int32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
        measure(label.time, &w1, &h1);
        measure(label.date, &w2, &h2);
        label.timeBox = CentredBox(label.x, w1, 2, h1 + 2);
        label.dateBox = CentredBox(label.x, w2, h1 + 3, h1 + h2 + 3);
        if (lastEdge >= std::min(label.timeBox.left, label.dateBox.left))
            continue;
        lastEdge = std::max(label.timeBox.right, label.dateBox.right);
        labels.push_back(std::move(label));
    }
    return labels;
}
