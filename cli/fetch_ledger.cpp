/*
 * Records for each stream which time spans arrived and which were refused, and subtracts the first
 * from the second to find the samples that are missing. Packets may come in any order, since the
 * subtraction happens only when reports or lost is called: a refused span that arrives later
 * leaves no gap. Spans run from first to last sample time, and the stream's sample step decides
 * whether two of them adjoin. Refused packets of streams that match no pattern are counted apart
 * and never make lost return true.
 */
#include "cli/fetch_ledger.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "cli/cli_text.h"
#include "cli/stream_match.h"

namespace {

// The step of a stream whose sample interval is unknown: spans are then points in time, adjacent
// only when they touch to the microsecond.
constexpr double kPointStep = 2e-6;

bool validInterval(double interval) {
    return std::isfinite(interval) && interval > 0;
}

// Equal times are fine, as in a packet of one sample. NaN must be kept out because it would break
// the ordering of the runs.
bool placeable(const VEX_GENERIC_TS &p) {
    return std::isfinite(p.tofs.seconds) && std::isfinite(p.tols.seconds) &&
           p.tols.seconds >= p.tofs.seconds;
}

std::string codeOf(const char *field, size_t width) {
    size_t n = strnlen(field, width);
    while (n > 0 && field[n - 1] == ' ')
        --n;
    return std::string(field, n);
}

// Codes as they are, without trailing blanks: the identity of a stream here.
std::string keyOf(const VEX_STREAM_NAME &name) {
    // The zero bytes keep fields apart, so "AB" with "C" and "A" with "BC" get different keys.
    return codeOf(name.sta, sizeof name.sta) + '\0' + codeOf(name.chn, sizeof name.chn) + '\0' +
           codeOf(name.loc, sizeof name.loc);
}

} // namespace

void CliFetchLedger::Spans::add(double first, double last, double step) {
    // With a step of 1, a run 0 to 9 and a span from 10 to 19 become 0 to 19; a span from 11 stays
    // separate, because sample 10 is missing.
    const double reach = step * 1.5; // a span that starts one sample after another ends joins it
    double lo = first, hi = last;
    // Starts past the last run that could touch the span and walks back. The runs are kept
    // disjoint, so their ends are in order too, and the first one that ends too early stops the
    // search.
    auto it = runs.upper_bound(last + reach);
    while (it != runs.begin()) {
        const auto prev = std::prev(it);
        if (prev->second < first - reach)
            break;
        lo = std::min(lo, prev->first);
        hi = std::max(hi, prev->second);
        it = runs.erase(prev);
    }
    runs.emplace(lo, hi);
}

std::vector<std::pair<double, double>> CliFetchLedger::Spans::uncovered(double first, double last,
                                                                        double step) const {
    // Half a step of slack absorbs rounding in the times. With a step of 1 and runs 0 to 3 and 6
    // to 9, asking for 0 to 10 yields the gaps 4 to 5 and 10 to 10.
    const double slack = step / 2;
    std::vector<std::pair<double, double>> out;
    double cursor = first; // the first sample time not known to be covered
    auto it = runs.upper_bound(cursor + slack);
    // The run before may start earlier and still reach over the cursor; as runs are disjoint, one
    // step back is enough.
    if (it != runs.begin())
        --it;
    for (; it != runs.end() && it->first <= last + slack; ++it) {
        if (it->second < cursor - slack)
            continue;
        // A run starting less than one step after the cursor would put the end of the gap before
        // its start, hence the max.
        if (it->first > cursor + slack)
            out.emplace_back(cursor, std::max(cursor, it->first - step));
        cursor = std::max(cursor, it->second + step);
    }
    if (cursor <= last + slack)
        out.emplace_back(std::min(cursor, last), last);
    return out;
}

CliFetchLedger::CliFetchLedger(std::vector<VEX_STREAM_NAME> patterns, double begin, double end)
    : patterns_(std::move(patterns)), begin_(begin), end_(end) {}

CliFetchLedger::Stream &CliFetchLedger::stream(const VEX_STREAM_NAME &name) {
    // The new index is the current size, so it is right only because the stream is appended
    // straight away. An existing key keeps its old index.
    const auto [it, added] = index_.emplace(keyOf(name), streams_.size());
    if (added) {
        streams_.emplace_back();
        streams_.back().text = cliStreamText(name);
    }
    return streams_[it->second];
}

bool CliFetchLedger::requested(const VEX_STREAM_NAME &name) const {
    return std::any_of(patterns_.begin(), patterns_.end(), [&](const VEX_STREAM_NAME &pattern) {
        return cliStreamMatches(pattern, name);
    });
}

// A step of 0 means not known yet. The interval of delivered packets takes precedence over the one
// claimed by refused headers.
double CliFetchLedger::stepOf(const Stream &s) {
    if (s.step > 0)
        return s.step;
    return s.refusedStep > 0 ? s.refusedStep : kPointStep;
}

bool CliFetchLedger::delivered(const VEX_GENERIC_TS &packet) {
    // Samples that can't be placed in time can't be shown to be new either.
    if (packet.nsamp == 0 || !placeable(packet))
        return false;
    Stream &s = stream(packet.name);
    const double interval = vexSampleInterval(packet.srate);
    if (s.step == 0 && validInterval(interval))
        s.step = interval;
    const double step = stepOf(s);
    const double first = packet.tofs.seconds, last = packet.tols.seconds;
    // This must be asked before the span is added, or no packet would ever look new. One new
    // sample is enough for true; a full repeat gives false.
    const bool fresh = !s.delivered.uncovered(first, last, step).empty();
    s.delivered.add(first, last, step);
    return fresh;
}

void CliFetchLedger::refused(const VEX_GENERIC_TS &header) {
    if (!requested(header.name)) {
        if (elsewhere_++ == 0)
            firstElsewhere_ = cliStreamText(header.name);
        return;
    }
    Stream &s = stream(header.name);
    ++s.refusedCount;
    if (!placeable(header)) {
        // Without a usable span nothing can show that these samples arrived otherwise, so the
        // count alone makes lost return true.
        ++s.unplaced;
        return;
    }
    const double interval = vexSampleInterval(header.srate);
    if (s.refusedStep == 0 && validInterval(interval))
        s.refusedStep = interval;
    const double step = stepOf(s);
    // Only the samples inside the window were asked for: cut the span to the window on the
    // packet's own sample grid.
    double first = header.tofs.seconds, last = header.tols.seconds;
    // With a step of 1 and a window from 10, a first sample at 7.5 moves up by 3 to 10.5. The 1e-9
    // keeps rounding from adding a step when the distance is a whole number of steps.
    if (first < begin_)
        first += std::ceil((begin_ - first) / step - 1e-9) * step;
    if (last > end_)
        last -= std::ceil((last - end_) / step - 1e-9) * step;
    // No sample lies inside the window: the packet stays in the refused count but leaves no span
    // to be missed.
    if (first > last + step / 2)
        return;
    s.refused.add(first, std::max(first, last), step);
}

std::vector<CliFetchLedger::StreamReport> CliFetchLedger::reports() const {
    std::vector<StreamReport> out;
    for (const Stream &s : streams_) {
        if (s.refusedCount == 0)
            continue;
        StreamReport r{s.text, s.refusedCount, s.unplaced, {}};
        // Taken afresh here, because a delivered packet may have supplied a better step after the
        // refusals were recorded.
        const double step = stepOf(s);
        for (const auto &[first, last] : s.refused.runs)
            for (const auto &[from, to] : s.delivered.uncovered(first, last, step))
                r.gaps.push_back({s.text, from, to});
        out.push_back(std::move(r));
    }
    return out;
}

bool CliFetchLedger::lost() const {
    for (const StreamReport &r : reports())
        if (r.unplaced > 0 || !r.gaps.empty())
            return true;
    return false;
}
