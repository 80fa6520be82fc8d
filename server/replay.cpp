#include "server/replay.h"

#include <algorithm>
#include <cmath>

bool halodLoadReplay(const std::vector<std::string> &files, double speed, double origin,
                     std::vector<HalodStream> *streams, std::string *error,
                     std::vector<std::string> *warnings) {
    std::vector<HalodStream> replayed;
    if (!halodLoadMseed(files, &replayed, error, warnings))
        return false;
    if (replayed.empty())
        return true;
    double first = replayed.front().oldest();
    for (const HalodStream &s : replayed)
        first = std::min(first, s.oldest());
    const double shift = std::ceil(origin - first);
    for (HalodStream &s : replayed) {
        for (const HalodStream &other : *streams) {
            if (halodNameEqual(other.name, s.name)) {
                *error = "stream " + halodNameText(s.name) + " is given twice";
                return false;
            }
        }
        for (HalodSegment &seg : s.segments)
            seg.begin += shift;
        s.live = HalodReleaseClock{origin, speed};
        streams->push_back(std::move(s));
    }
    return true;
}
