#include "display/load_storage.h"

#include <algorithm>
#include <cmath>

#include "vex/connection.h"

namespace {

// The first and the last packet may reach past the window's ends: at most a frame of data each,
// at one byte per sample at best.
constexpr size_t kEdgeSamples = 2 * size_t(VEX_BUFLEN);

} // namespace

size_t ExpectedSamples(double rate, double begin, double end) {
    if (!std::isfinite(rate) || !std::isfinite(begin) || !std::isfinite(end) || rate <= 0.0 ||
        end < begin)
        return 0;
    // A sample within a thousandth of an interval of the end counts: the times are doubles of
    // about 1.7e9 s, off by a few 1e-7 s.
    const double count = std::floor((end - begin) * rate + 1e-3) + 1.0;
    return count >= double(kMaxExpectedSamples) ? kMaxExpectedSamples : size_t(count);
}

SampleSpan ReserveForWindow(SampleArena &arena, double rate, double begin, double end) {
    const size_t expected = ExpectedSamples(rate, begin, end);
    if (expected == 0)
        return {};
    const size_t room = arena.Room();
    SampleSpan fresh = arena.Reserve(expected + kEdgeSamples);
    // The runs fill the room of the blocks kept from the last load first.
    fresh.count = expected > room ? std::min(fresh.count, expected - room) : 0;
    if (fresh.count == 0)
        fresh.begin = nullptr;
    return fresh;
}
