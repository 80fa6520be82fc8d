#pragma once
// The time axis: where its ticks fall and which of them get labels. Ticks fall on whole
// multiples of a step counted from 1970-01-01 00:00:00 UTC, so steps of 60, 300 or 3600 seconds
// give whole minutes, five-minute marks and whole hours of UTC. Each labelled tick shows the time
// of day above the year and day of year; a tick whose labels would overlap those of the last
// labelled one is left out, grid line and all. The screen axis and the printed page share the
// step and the tick positions.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

/// A text box in pixels: left and top inside, right and bottom outside.
struct TextBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

/// The tick step in whole seconds for a view window: the first of 1, 5, 10, 20, 30, 60, 300,
/// 600, 1200, 1800 and 3600 not below a tenth of its length, or beyond an hour that tenth rounded
/// down to whole hours. Returns 0 when the window's length is not a number.
int32_t TimeTickStep(double viewBegin, double viewEnd);

/// The whole seconds s with tb <= s < te that are multiples of step (step < 1 counts as 1), in
/// ascending order.
std::vector<int64_t> TickSeconds(double tb, double te, int32_t step);

/// The x of tick second s on an axis running from x0 at time tb to x1 at time te, truncated
/// toward zero.
int32_t TickX(int64_t s, double tb, double te, int32_t x0, int32_t x1);

/// The two labels of one tick and where they go on the axis.
struct TickLabel {
    int64_t second = 0;
    int32_t x = 0;    ///< tick position in axis coordinates
    std::string time; ///< time of day, "hh:mm:ss"
    std::string date; ///< year and day of year, "yyyyddd"
    TextBox timeBox;  ///< the time of day, centred in this box
    TextBox dateBox;  ///< the date, centred in this box below it
};

/// Width and height of a single-line text in the axis font.
using MeasureTextFn = std::function<void(const std::string &text, int32_t *width, int32_t *height)>;

/// The labelled ticks of the axis from x0 at time tb to x1 at time te with tick step step
/// (0 counts as 1), measuring texts with measure: each tick whose boxes begin to the right of
/// the right edge of the last labelled one, in ascending time.
std::vector<TickLabel> AxisTickLabels(double tb, double te, int32_t x0, int32_t x1, int32_t step,
                                      const MeasureTextFn &measure);
