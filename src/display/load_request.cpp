/*
 * Turns trace codes into time-window requests and maps a stream name in a packet back to a trace
 * index. The codes are first joined into one text, from which the request's entries are allocated;
 * codes the text can't hold are then patched into their entries by position. A request with
 * separate spans takes the same path with one identity per entry, and its spans are overwritten
 * last. Position is the only link between an identity and its entry, so order and count must match
 * throughout.
 */
#include "display/load_request.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "display/channel_set.h"
#include "vex/stream_name.h"

namespace {

// Keeps the three-part shape of a real piece, so the trace still gets its own entry and later ones
// don't shift.
constexpr const char *kPlaceholderPiece = "X.X.X";

// A code the specifier would split or cut short: '+' starts a new stream, the separators start
// a new part.
bool WritableInSpecifier(const std::string &code) {
    return code.find_first_of("+.,:;/\\") == std::string::npos;
}

bool WritableInSpecifier(const TraceIdentity &trace) {
    return WritableInSpecifier(trace.station) && WritableInSpecifier(trace.channel) &&
           WritableInSpecifier(trace.location);
}

// Cuts a code to N - 1 characters and zeroes the rest, so the field always ends in a null and
// keeps nothing of the placeholder: "ABCDE" into char[4] leaves "ABC".
template <size_t N> void CopyCut(char (&out)[N], const std::string &code) {
    size_t n = std::min(code.size(), N - 1);
    std::memcpy(out, code.data(), n);
    std::memset(out + n, 0, N - n);
}

// The bounded length allows for a field filled to its last byte, with no terminator.
std::string_view Code(const char *text, size_t capacity) {
    return std::string_view(text, strnlen(text, capacity));
}

} // namespace

std::vector<TraceIdentity> IdentitiesOf(const std::vector<std::unique_ptr<CTrace>> &traces) {
    std::vector<TraceIdentity> ids;
    ids.reserve(traces.size());
    for (const auto &trace : traces)
        ids.push_back({trace->m_station, trace->m_channel, trace->m_location});
    return ids;
}

std::string BuildStreamSpecifier(const std::vector<TraceIdentity> &traces) {
    std::string text;
    for (const TraceIdentity &trace : traces) {
        text += '+';
        if (WritableInSpecifier(trace))
            text += trace.station + "." + trace.channel + "." + trace.location;
        else
            text += kPlaceholderPiece;
    }
    return text;
}

VexRequestPtr BuildLoadRequest(const std::vector<TraceIdentity> &traces, double begin, double end) {
    std::string spec;
    try {
        spec = BuildStreamSpecifier(traces);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    VexRequestPtr request(vexAllocSimpleDataRequest(begin, end, spec.c_str()));
    if (!request)
        return nullptr;
    request->format = VEX_FORMAT_GENERIC;
    request->compress = VEX_COMPRESS_KEOCMP;
    // Every piece of the text is one trace, so entry i names trace i; codes the text could not
    // carry are written into their entries directly.
    if (request->twind.size() != traces.size())
        return nullptr;
    for (size_t i = 0; i < traces.size(); ++i) {
        // Must be the same test that chose the placeholder in BuildStreamSpecifier, or a
        // placeholder would stay in the request.
        if (WritableInSpecifier(traces[i]))
            continue;
        VEX_STREAM_NAME &name = request->twind[i].name;
        CopyCut(name.sta, traces[i].station);
        CopyCut(name.chn, traces[i].channel);
        CopyCut(name.loc, traces[i].location);
    }
    return request;
}

VexRequestPtr BuildEntryRequest(const std::vector<TraceIdentity> &traces,
                                const std::vector<EntryWindow> &entries) {
    if (entries.empty())
        return nullptr;
    std::vector<TraceIdentity> named;
    try {
        named.reserve(entries.size());
        for (const EntryWindow &entry : entries) {
            if (entry.trace >= traces.size())
                return nullptr;
            // A trace listed twice is named twice, so each of its windows gets an entry of its
            // own.
            named.push_back(traces[entry.trace]);
        }
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    // The first window's span only serves to allocate; the loop below sets every entry's own.
    VexRequestPtr request = BuildLoadRequest(named, entries.front().begin, entries.front().end);
    if (!request)
        return nullptr;
    // A non-null request has exactly one entry per name, which keeps this index in range.
    for (size_t i = 0; i < entries.size(); ++i) {
        request->twind[i].beg = entries[i].begin;
        request->twind[i].end = entries[i].end;
    }
    return request;
}

int FindTraceForPacket(const std::vector<TraceIdentity> &traces, const VEX_STREAM_NAME &name) {
    std::string_view station = Code(name.sta, sizeof name.sta);
    std::string_view channel = Code(name.chn, sizeof name.chn);
    std::string_view location = Code(name.loc, sizeof name.loc);
    for (size_t i = 0; i < traces.size(); ++i) {
        const TraceIdentity &trace = traces[i];
        if (SameCodeIgnoringCase(trace.station, station) &&
            SameCodeIgnoringCase(trace.channel, channel) && trace.location == location)
            return int(i);
    }
    return -1;
}
