// fetch: one time-window request, read until the server reports it complete, every sample handed
// to a sink in arrival order. The client resumes lost connections by itself; the watchdog bounds
// every wait and turns Ctrl-C into the cancel flag, after which what arrived is still written.
// Packets refused on the way fail the fetch only when the samples they held never arrived
// (CliFetchLedger).
//
// fetch --follow asks for the streams without end: the server keeps sending as its streams grow,
// the client's resume rule carries the request across reconnections from the sample after the
// last one received, and the sinks write each packet as it comes. It ends with Ctrl-C or when the
// server ends the streams. The heartbeats of a quiet server are taken in by the client's reader
// and never seen here, so --timeout bounds the time without new samples, as for any fetch.

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "cli/cli_connect.h"
#include "cli/cli_exit.h"
#include "cli/cli_message.h"
#include "cli/cli_text.h"
#include "cli/commands.h"
#include "cli/fetch_ledger.h"
#include "cli/watchdog.h"
#include "files/sample_sink.h"
#include "vex/vex.h"

namespace {

struct Tally {
    std::atomic<uint64_t> packets{0};
    std::atomic<uint64_t> samples{0};
    std::set<std::pair<std::string, int>> reported; // stream and data type already warned about
};

// The samples of a decoded packet as 32-bit integers; false for data types quaver-cli can't
// write (64-bit, native packets) or sizes that don't add up.
bool samplesOf(const VEX_GENERIC_TS *p, std::vector<int32_t> *out) {
    const size_t width = vexSampleWidth(p->desc.type);
    if (width == 0 || width > 4)
        return false;
    if (p->desc.comp != VEX_COMPRESS_NONE || p->desc.order != 0 || p->data == nullptr ||
        uint64_t(p->nbytes) < uint64_t(p->nsamp) * width)
        return false;
    out->resize(p->nsamp);
    const uint8_t *d = p->data;
    if (width == 4) {
        std::memcpy(out->data(), d, size_t(p->nsamp) * 4);
    } else if (width == 2) {
        for (uint32_t i = 0; i < p->nsamp; ++i) {
            int16_t v;
            std::memcpy(&v, d + 2 * i, 2);
            (*out)[i] = v;
        }
    } else {
        for (uint32_t i = 0; i < p->nsamp; ++i)
            (*out)[i] = int8_t(d[i]);
    }
    return true;
}

void skipPacket(const VEX_GENERIC_TS *p, Tally *tally, CliFetchLedger *ledger, FILE *err) {
    ledger->refused(*p);
    const std::string label = cliStreamText(p->name);
    if (tally->reported.insert({label, p->desc.type}).second)
        cliMessage(err,
                   "fetch: %s: packets of data type %u (compression %u) can't be written; "
                   "skipped",
                   label.c_str(), unsigned(p->desc.type), unsigned(p->desc.comp));
}

class Progress {
public:
    Progress(FILE *err, bool terminal, const Tally &tally)
        : err_(err), terminal_(terminal), tally_(tally) {}

    void show(double elapsed) {
        std::fprintf(err_, "%squaver-cli: %llu packets, %llu samples, %.1f s%s",
                     terminal_ ? "\r" : "", (unsigned long long)tally_.packets.load(),
                     (unsigned long long)tally_.samples.load(), elapsed,
                     terminal_ ? "\033[K" : "\n");
        std::fflush(err_);
        shown_ = true;
    }
    /// Ends a progress line left open on a terminal.
    void close() {
        if (shown_ && terminal_)
            std::fputc('\n', err_);
    }

private:
    FILE *err_;
    bool terminal_;
    const Tally &tally_;
    bool shown_ = false;
};

// The reader refused the packet in the connection's frame: its header, read again from that
// frame, tells the ledger which samples it held. A frame too short for a header holds none.
void noteRefusal(const VEX_CONNECTION *vc, CliFetchLedger *ledger) {
    if (vc->frame.type != VEX_TYPE_GENERIC_TS)
        return;
    if (vc->frame.payload == nullptr || vc->frame.len < VEX_TS_HEADER_LEN) {
        ledger->unreadable();
        return;
    }
    VEX_GENERIC_TS header;
    vexUnpackGenericTS(vc->frame.payload, vc->frame.len, &header); // the header reads whole
    ledger->refused(header);
}

enum class ReadEnd { Done, Stopped, SinkFailed };

// Only new samples restart the watchdog's idle clock: a server that sends nothing but refused,
// unusable or repeated packets is given up after the time-out like a silent one.
ReadEnd readAll(VEX_CONNECTION *vc, CliWatchdog &dog, SampleSink &sink, Tally *tally,
                CliFetchLedger *ledger, FILE *err) {
    std::vector<int32_t> samples;
    for (;;) {
        VexReadStatus status;
        VEX_GENERIC_TS *p = vexReadGenericTS(vc, &status);
        switch (status) {
        case VEX_READ_PACKET:
            if (!samplesOf(p, &samples)) {
                skipPacket(p, tally, ledger, err);
                break;
            }
            if (!sink.write(p->name, p->tofs.seconds, vexSampleInterval(p->srate), samples.data(),
                            samples.size())) {
                dog.fail();
                return ReadEnd::SinkFailed;
            }
            if (ledger->delivered(*p))
                dog.noteActivity();
            tally->packets.fetch_add(1, std::memory_order_relaxed);
            tally->samples.fetch_add(samples.size(), std::memory_order_relaxed);
            break;
        case VEX_READ_DONE:
            return ReadEnd::Done;
        case VEX_READ_STOPPED:
            return ReadEnd::Stopped;
        case VEX_READ_AGAIN:
            // Connected: a packet was refused or could not be decoded (the client said why).
            // Disconnected: the server could not be reached again; wait a little before the next
            // attempt rather than spin, until the watchdog gives up.
            if (vc->weft)
                noteRefusal(vc, ledger);
            else
                dog.pause(1000);
            break;
        }
    }
}

std::string packets(uint64_t n, const char *what = "refused packet") {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// At most this many streams, and spans of each, are named; the rest are counted.
constexpr size_t kMaxNamed = 20;
constexpr size_t kMaxSpans = 5;

void reportStream(const CliFetchLedger::StreamReport &r, FILE *err) {
    const char *name = r.stream.c_str();
    if (r.gaps.empty() && r.unplaced == 0) {
        cliMessage(err,
                   "fetch: warning: %s: %s; every sample they held arrived in other packets or "
                   "lies outside the window",
                   name, packets(r.refused).c_str());
        return;
    }
    if (r.unplaced > 0)
        cliMessage(err, "fetch: %s: %s without a usable time span; their samples may be missing",
                   name, packets(r.unplaced).c_str());
    if (r.gaps.empty())
        return;
    std::string spans;
    for (size_t i = 0; i < r.gaps.size() && i < kMaxSpans; ++i)
        spans += (i > 0 ? ", " : "") + cliTimeText(r.gaps[i].first) + " to " +
                 cliTimeText(r.gaps[i].last);
    if (r.gaps.size() > kMaxSpans)
        spans += " and " + std::to_string(r.gaps.size() - kMaxSpans) + " more spans";
    cliMessage(err, "fetch: %s: %s; the samples from %s are missing", name,
               packets(r.refused).c_str(), spans.c_str());
}

// What the packets refused during the fetch came to; true when samples are missing.
bool reportRefusals(const CliFetchLedger &ledger, FILE *err) {
    const std::vector<CliFetchLedger::StreamReport> reports = ledger.reports();
    for (size_t i = 0; i < reports.size() && i < kMaxNamed; ++i)
        reportStream(reports[i], err);
    if (reports.size() > kMaxNamed)
        cliMessage(err, "fetch: and %llu more streams with refused packets",
                   (unsigned long long)(reports.size() - kMaxNamed));
    if (ledger.refusedElsewhere() > 0)
        cliMessage(err, "fetch: warning: %s of streams the request does not name (%s first)",
                   packets(ledger.refusedElsewhere()).c_str(), ledger.firstElsewhere().c_str());
    if (ledger.refusedUnreadable() > 0)
        cliMessage(err, "fetch: warning: %s too short for a packet header; they held no samples",
                   packets(ledger.refusedUnreadable(), "refused frame").c_str());
    return ledger.lost();
}

} // namespace

int cliRunFetch(const CliOptions &o, FILE *out, FILE *err) {
    std::string error;
    std::unique_ptr<SampleSink> sink =
        o.output.empty() ? cliTextSink(out, o.follow)
                         : cliMseedSink(o.output, o.recordLength, o.encoding, &error, o.follow);
    if (!sink) {
        cliMessage(err, "%s", error.c_str());
        return CLI_EXIT_FAILURE;
    }
    VexRequestPtr req(vexAllocSimpleDataRequest(o.begin, o.end, o.specifier.c_str()));
    if (!req) {
        cliMessage(err, "fetch: cannot build the request for '%s': %s", o.specifier.c_str(),
                   std::strerror(errno));
        return CLI_EXIT_FAILURE;
    }
    req->format = VEX_FORMAT_GENERIC;
    req->compress = VEX_COMPRESS_KEOCMP;
    req->policy = VEX_POLICY_MINGAP;

    CliLog log(err, o.verbose);
    Tally tally;
    // A followed fetch's window has no end for the ledger to cut refused samples at.
    const double windowEnd = o.follow ? std::numeric_limits<double>::infinity() : o.end;
    CliFetchLedger ledger(
        vexExpandStreamNameSpecifier(o.specifier.c_str()).value_or(std::vector<VEX_STREAM_NAME>{}),
        o.begin, windowEnd);
    Progress progress(err, isatty(fileno(err)) != 0, tally);
    const bool showProgress = o.progress || isatty(fileno(err)) != 0;
    int stopped = -1;
    bool connected = false;
    int sendError = 0;
    ReadEnd end = ReadEnd::Stopped;
    {
        CliWatchdog dog(o.timeoutSec, showProgress ? CliWatchdog::Tick([&](double elapsed) {
                            progress.show(elapsed);
                        })
                                                   : CliWatchdog::Tick());
        const VEX_PARAM par = cliParam(o, &log, dog);
        VexConnectionPtr vc(vexInitiateDataRequest(o.server.c_str(), &par, req.get()));
        sendError = errno;
        if (vc) {
            connected = true;
            dog.noteActivity();
            // The streams the server agreed to send: a refused packet of any other stream held
            // nothing this fetch asked for.
            std::vector<VEX_STREAM_NAME> acknowledged;
            for (const VEX_TWIND_REQ &entry : vc->request.twind)
                acknowledged.push_back(entry.name);
            ledger = CliFetchLedger(std::move(acknowledged), o.begin, windowEnd);
            end = readAll(vc.get(), dog, *sink, &tally, &ledger, err);
        }
        vc.reset();
        if (end != ReadEnd::SinkFailed)
            stopped = cliStopStatus(o, dog, connected, err);
    }
    progress.close();
    const bool lost = connected && reportRefusals(ledger, err);

    const bool complete = end == ReadEnd::Done;
    const bool flushed = sink->finish(complete);
    if (end == ReadEnd::SinkFailed || !flushed) {
        cliMessage(err, "fetch: %s", sink->error().c_str());
        return CLI_EXIT_FAILURE;
    }
    if (stopped >= 0)
        return stopped;
    if (end == ReadEnd::Stopped && connected) {
        cliMessage(err, "fetch: stopped before the request was complete");
        return CLI_EXIT_FAILURE;
    }
    if (!connected) {
        cliMessage(err, "fetch: %s:%d: the request failed: %s", o.server.c_str(), o.port,
                   std::strerror(sendError));
        return CLI_EXIT_FAILURE;
    }
    return lost ? CLI_EXIT_FAILURE : CLI_EXIT_OK;
}
