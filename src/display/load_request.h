#pragma once
// What one load cycle asks the data server for, and how each packet that comes back finds its
// trace. One time-window request carries every trace's stream, all over the same interval; the
// server may name the streams it sends in other letter case, so a packet is matched to a trace
// ignoring case in the station and channel codes, but exactly in the location code.

#include <string>
#include <vector>

#include "display/trace.h"
#include "vex/request.h"

struct VEX_STREAM_NAME;

/// The identity of a trace as the load cycle needs it, copied so that the fetch can match
/// packets without touching the traces themselves.
struct TraceIdentity {
    std::string station;
    std::string channel;
    std::string location;
};

/// The identities of the traces, in trace order.
std::vector<TraceIdentity> IdentitiesOf(const std::vector<std::unique_ptr<CTrace>> &traces);

/// The stream name specifier of the traces: "+" station "." channel "." location for each, in
/// order, codes as stored (blanks included). A trace whose codes contain "+" or one of the
/// specifier's separators can't be written in this text; it gets the piece "X.X.X", which
/// BuildLoadRequest replaces by its exact codes. Empty with no trace.
std::string BuildStreamSpecifier(const std::vector<TraceIdentity> &traces);

/// A time-window request for every trace from begin to end, generic format, keocmp compression,
/// one entry per trace in trace order. Null when the request can't be built (no memory).
VexRequestPtr BuildLoadRequest(const std::vector<TraceIdentity> &traces, double begin, double end);

/// One entry of a request that fetches only what some traces lack: the trace's index and the
/// time span asked for it.
struct EntryWindow {
    size_t trace = 0;
    double begin = 0.0;
    double end = 0.0;
};

/// A time-window request with one entry per EntryWindow, naming its trace, over its own span.
/// Null when entries is empty, names a trace out of range, or memory runs out.
VexRequestPtr BuildEntryRequest(const std::vector<TraceIdentity> &traces,
                                const std::vector<EntryWindow> &entries);

/// Index of the first trace whose station and channel equal the packet's ignoring letter case
/// and whose location equals the packet's exactly; -1 when there is none.
int FindTraceForPacket(const std::vector<TraceIdentity> &traces, const VEX_STREAM_NAME &name);
