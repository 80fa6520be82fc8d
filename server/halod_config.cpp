/*
 * Turns halod's command line into a HalodConfig. halodParseArgs walks the arguments once, gives
 * the options without a value to applyFlag and looks the others up in the valueOptions table,
 * whose setters check the text, convert it and store it. A setter that refuses its value returns
 * false with a message in *error, and parsing ends there. Rules that tie two options together are
 * checked after the loop, when the whole line is known. halodParseSynthetic can also be called by
 * itself; it takes apart the stream descriptions of --synthetic.
 */
#include "server/halod_config.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "server/time_text.h"

namespace {

// One literal joined by the compiler from its pieces, so UTIL_DEFAULT_PORT_TEXT must itself expand
// to a string literal. Apart from that port, the limits and defaults quoted here are typed by
// hand: a bound changed in a setter below, such as the 1000000 of --speed, has to be changed here
// too.
const char kUsage[] =
    "usage: halod [options]\n"
    "A stand-in HALO data server: answers VEX catalogue, state-of-health and data requests in\n"
    "WEFT frames, from miniSEED files and synthetic streams, stored or live.\n"
    "\n"
    "Listening:\n"
    "  --port N                 TCP port (default " UTIL_DEFAULT_PORT_TEXT "); 0 picks a free one\n"
    "  --bind ADDR              IPv4 address to listen on (default 127.0.0.1; 0.0.0.0: any)\n"
    "  --port-file PATH         write the bound port number to PATH\n"
    "  --max-clients N          clients served at once (default 64); more get alert 5\n"
    "  --timeout MS             while halod waits for a request, a client silent this long\n"
    "                           or this slow to send one whole frame is disconnected; also the\n"
    "                           longest wait to send (default 30000)\n"
    "  --client-timeout MS      time-out the client is told in the handshake (parameter 3)\n"
    "  --client-sndbuf BYTES    send buffer size the client is told (parameter 4)\n"
    "  --client-rcvbuf BYTES    receive buffer size the client is told (parameter 5)\n"
    "  --heartbeat SECONDS      heartbeat interval while idle (default 10)\n"
    "  --verbose                log progress lines too\n"
    "\n"
    "Data:\n"
    "  --mseed FILE             serve the streams of a miniSEED file (repeatable)\n"
    "  --synthetic STA.CHA.LOC:RATE:BEGIN:END\n"
    "                           serve generated samples at RATE per second from BEGIN up to\n"
    "                           (not including) END; times in ISO 8601 UTC\n"
    "                           (2010-02-27T06:00:00Z) or seconds since 1970 (repeatable)\n"
    "  --synthetic STA.CHA.LOC:RATE:BEGIN:now\n"
    "                           a live stream that grows with the wall clock: the samples from\n"
    "                           BEGIN to now are there at once, each later one is released when\n"
    "                           the clock reaches its time\n"
    "  --replay FILE            serve the streams of a miniSEED recording as if they were\n"
    "                           arriving now (repeatable): all its times move by one whole\n"
    "                           number of seconds, so that its first sample falls within the\n"
    "                           second after halod starts, and each sample is released when\n"
    "                           its moved time comes; watch a record from its start\n"
    "  --speed X                with --replay: the recording plays X times as fast (default 1;\n"
    "                           above 0, at most 1000000). The sample rate stays as recorded, so\n"
    "                           with X above 1 the replay's times run ahead of the wall clock:\n"
    "                           T seconds after the start its newest sample is T * X seconds\n"
    "                           after its first\n"
    "\n"
    "Packets:\n"
    "  --order native|swapped|little|big\n"
    "                           byte order of uncompressed samples (default native, order\n"
    "                           byte 0); samples in the other order carry order byte 1\n"
    "  --int16                  16-bit packets (type 2) where every sample fits, uncompressed\n"
    "  --compress16             keocmp the 16-bit packets too (clients can't decode them)\n"
    "  --packet-samples N       at most N samples per packet (default: as many as fit); live\n"
    "                           streams send packets of N samples (default: one second's worth),\n"
    "                           aligned on their first sample, each once its last sample is due\n"
    "\n"
    "Fault injection (each applies to the first data request only, unless --drop-every):\n"
    "  --drop-after N           close the connection without alert after N packets\n"
    "  --alert-after N:CODE     send alert CODE after N packets, then close\n"
    "  --malformed KIND         tag, length, signature: a broken frame, then close;\n"
    "                           nbytes, nsamp, keocmp: one broken packet before the data;\n"
    "                           ack: a short time-window entry in the acknowledgment\n"
    "  --drop-every             apply the three options above to every data request\n"
    "  --heartbeats-only        after the acknowledgment send only heartbeats (every request)\n"
    "  --packet-delay MS        pause before each packet (every request)\n"
    "  --refuse-first N         close the first N connections as soon as they are accepted\n"
    "\n"
    "A data request is answered by its acknowledgment (format 1, compression 2 when keocmp was\n"
    "asked for and 1 otherwise, the policy as given, one time-window entry per stream matched,\n"
    "wildcards '*' and '?' expanded), then the packets of one stream after another in time order,\n"
    "holding the samples with begin <= time <= end, then alert 2 \"request complete\". Requests\n"
    "by sequence number are refused with alert 8. SIGINT or SIGTERM stop the server.\n"
    "Live streams (--synthetic ...:now, --replay) hold only the samples released so far: the\n"
    "catalogue lists them, the state of health gives their span up to the newest released sample\n"
    "(a stream with none yet is left out), and -3 (newest) means the newest released. A request\n"
    "gets what is released, then every packet as it comes due, with heartbeats on a quiet\n"
    "connection; it completes once its end has come, and never when the end is -4 (no end). A\n"
    "client that resumes after its last sample (at most one interval after it) gets every later\n"
    "sample once.\n"
    "The fault options work on live requests too.\n"
    "  --help                   this text\n";

// Reads the whole of text as a decimal number from 0 to max. *value is written only on success, so
// a caller's earlier value survives a refusal.
bool parseUnsigned(const std::string &text, uint64_t max, uint64_t *value) {
    // strtoull skips leading blanks and takes a sign, turning "-1" into a huge positive number.
    // Asking for a digit first rules out both, and the empty text as well.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    // strtoull reports overflow through errno and leaves errno alone on success, so an old value
    // has to be cleared first or a good number would be refused.
    errno = 0;
    char *end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // Text left after the digits, as in "10s", is refused and not cut off.
    if (*end != '\0' || errno != 0 || v > max)
        return false;
    *value = v;
    return true;
}

// Looks up the KIND of --malformed by its exact, lower-case name. An unknown name leaves *kind as
// it was. A new kind needs an entry here, and its name in the message of setMalformed and in the
// usage text.
bool parseMalformed(const std::string &text, HalodMalformed *kind) {
    static const std::map<std::string, HalodMalformed> kinds = {
        {"tag", HalodMalformed::Tag},
        {"length", HalodMalformed::Length},
        {"signature", HalodMalformed::Signature},
        {"nbytes", HalodMalformed::Nbytes},
        {"nsamp", HalodMalformed::Nsamp},
        {"keocmp", HalodMalformed::Keocmp},
        {"ack", HalodMalformed::Ack}};
    auto it = kinds.find(text);
    if (it == kinds.end())
        return false;
    *kind = it->second;
    return true;
}

// Reduces the four names to one question: does the order differ from this machine's? On a
// little-endian host "big" gives true and "little" gives false; on a big-endian host it is the
// other way round. *swapped stays untouched for an unknown name.
bool parseOrder(const std::string &text, bool *swapped) {
    const bool littleHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
    if (text == "native")
        *swapped = false;
    else if (text == "swapped")
        *swapped = true;
    else if (text == "little")
        *swapped = !littleHost;
    else if (text == "big")
        *swapped = littleHost;
    else
        return false;
    return true;
}

// Reads a whole number from 0 to max into *value; false with the reason in error.
bool number(const std::string &opt, const std::string &val, uint64_t max, uint64_t *value,
            std::string *error) {
    if (parseUnsigned(val, max, value))
        return true;
    *error =
        opt + ": expected a whole number from 0 to " + std::to_string(max) + ", got '" + val + "'";
    return false;
}

using Setter = std::function<bool(const std::string &opt, const std::string &val, HalodConfig *c,
                                  std::string *error)>;

// An option whose value is a whole number from min to max, stored by store.
template <class Store> Setter numeric(uint64_t min, uint64_t max, Store store) {
    // Captures by value because the setter outlives this call: it is kept in the static table of
    // valueOptions, where references to min, max and store would dangle.
    return [=](const std::string &opt, const std::string &val, HalodConfig *c, std::string *error) {
        uint64_t n = 0;
        if (!number(opt, val, max, &n, error))
            return false;
        // number() knows only the upper bound, so the lower one is tested here. "--max-clients 0"
        // passes number() and is then refused with "at least 1".
        if (n < min) {
            *error = opt + ": at least " + std::to_string(min);
            return false;
        }
        // Reached only with min <= n <= max, so the narrowing casts in the table's store functions
        // lose nothing as long as max fits the field's type.
        store(c, n);
        return true;
    };
}

// Accepts numeric IPv4 addresses only, since inet_pton resolves no names: "localhost" is refused.
// The converted address serves just as the test; what is kept is the text.
bool setBind(const std::string &, const std::string &val, HalodConfig *c, std::string *error) {
    in_addr addr{};
    if (inet_pton(AF_INET, val.c_str(), &addr) != 1) {
        *error = "--bind: not a dotted IPv4 address: '" + val + "'";
        return false;
    }
    c->bind = val;
    return true;
}

bool setHeartbeat(const std::string &, const std::string &val, HalodConfig *c, std::string *error) {
    char *end = nullptr;
    double s = std::strtod(val.c_str(), &end);
    // Written as !(s > 0) and not s <= 0 so that NaN, which strtod reads from "nan", is refused
    // too: every comparison with NaN is false. Infinity fails the upper bound.
    if (val.empty() || *end != '\0' || !(s > 0) || s > 86400) {
        *error = "--heartbeat: expected seconds between 0 and 86400, got '" + val + "'";
        return false;
    }
    c->heartbeatSec = s;
    return true;
}

// Parses into a local spec because halodParseSynthetic may fill part of it before failing; only a
// complete one joins the list. Each use of the option adds another stream.
bool setSynthetic(const std::string &, const std::string &val, HalodConfig *c, std::string *error) {
    HalodSyntheticSpec spec;
    if (!halodParseSynthetic(val, &spec, error))
        return false;
    c->synthetic.push_back(spec);
    return true;
}

bool setSpeed(const std::string &, const std::string &val, HalodConfig *c, std::string *error) {
    char *end = nullptr;
    double x = std::strtod(val.c_str(), &end);
    // The negated comparison refuses NaN, as in setHeartbeat. Fractions such as 0.5 are allowed
    // and slow the replay down.
    if (val.empty() || *end != '\0' || !(x > 0) || x > 1e6) {
        *error = "--speed: expected a factor above 0 and at most 1000000, got '" + val + "'";
        return false;
    }
    c->replaySpeed = x;
    return true;
}

bool setOrder(const std::string &, const std::string &val, HalodConfig *c, std::string *error) {
    if (parseOrder(val, &c->swapped))
        return true;
    *error = "--order: expected native, swapped, little or big, got '" + val + "'";
    return false;
}

// Splits at the first colon, and both halves must be whole numbers: "3:5" stores 3 packets and
// code 5, while "3:" and ":5" fail on their empty half. Both numbers are read before either is
// stored, so a refused value changes neither field.
bool setAlertAfter(const std::string &, const std::string &val, HalodConfig *c,
                   std::string *error) {
    size_t colon = val.find(':');
    uint64_t n = 0, code = 0;
    // The test for a missing colon must come first, as the two substr calls rely on a real
    // position. N is bounded by INT64_MAX, not UINT64_MAX, because it is stored in a signed field.
    if (colon == std::string::npos || !parseUnsigned(val.substr(0, colon), INT64_MAX, &n) ||
        !parseUnsigned(val.substr(colon + 1), UINT32_MAX, &code)) {
        *error = "--alert-after: expected N:CODE, got '" + val + "'";
        return false;
    }
    c->alertAfter = int64_t(n);
    c->alertCode = uint32_t(code);
    return true;
}

bool setMalformed(const std::string &, const std::string &val, HalodConfig *c, std::string *error) {
    if (parseMalformed(val, &c->malformed))
        return true;
    *error = "--malformed: expected tag, length, signature, nbytes, nsamp, keocmp or ack, got '" +
             val + "'";
    return false;
}

// Every option that takes a value.
const std::map<std::string, Setter> &valueOptions() {
    static const std::map<std::string, Setter> options = {
        {"--port", numeric(0, 65535, [](HalodConfig *c, uint64_t n) { c->port = int(n); })},
        {"--bind", setBind},
        {"--port-file",
         [](const std::string &, const std::string &val, HalodConfig *c, std::string *) {
             c->portFile = val;
             return true;
         }},
        {"--max-clients",
         numeric(1, 1024, [](HalodConfig *c, uint64_t n) { c->maxClients = unsigned(n); })},
        {"--timeout",
         numeric(1, 86400000, [](HalodConfig *c, uint64_t n) { c->timeoutMs = uint32_t(n); })},
        {"--client-timeout",
         numeric(0, UINT32_MAX,
                 [](HalodConfig *c, uint64_t n) { c->clientTimeoutMs = uint32_t(n); })},
        {"--client-sndbuf",
         numeric(0, UINT32_MAX, [](HalodConfig *c, uint64_t n) { c->clientSndbuf = uint32_t(n); })},
        {"--client-rcvbuf",
         numeric(0, UINT32_MAX, [](HalodConfig *c, uint64_t n) { c->clientRcvbuf = uint32_t(n); })},
        {"--heartbeat", setHeartbeat},
        {"--mseed",
         [](const std::string &, const std::string &val, HalodConfig *c, std::string *) {
             c->mseedFiles.push_back(val);
             return true;
         }},
        {"--synthetic", setSynthetic},
        {"--replay",
         [](const std::string &, const std::string &val, HalodConfig *c, std::string *) {
             c->replayFiles.push_back(val);
             return true;
         }},
        {"--speed", setSpeed},
        {"--order", setOrder},
        {"--packet-samples",
         numeric(0, 1u << 20, [](HalodConfig *c, uint64_t n) { c->packetSamples = size_t(n); })},
        {"--drop-after",
         numeric(0, INT64_MAX, [](HalodConfig *c, uint64_t n) { c->dropAfter = int64_t(n); })},
        {"--alert-after", setAlertAfter},
        {"--packet-delay",
         numeric(0, 3600000, [](HalodConfig *c, uint64_t n) { c->packetDelayMs = uint32_t(n); })},
        {"--refuse-first",
         numeric(0, UINT32_MAX, [](HalodConfig *c, uint64_t n) { c->refuseFirst = unsigned(n); })},
        {"--malformed", setMalformed},
    };
    return options;
}

// Handles the options that take no value and returns false for any other name, which tells
// halodParseArgs to try valueOptions. A flag can only be switched on here, so repeating one has no
// further effect.
bool applyFlag(const std::string &opt, HalodConfig *c) {
    if (opt == "--int16")
        c->int16 = true;
    else if (opt == "--compress16")
        c->compress16 = true;
    else if (opt == "--drop-every")
        c->dropEvery = true;
    else if (opt == "--heartbeats-only")
        c->heartbeatsOnly = true;
    else if (opt == "--verbose")
        c->verbose = true;
    else
        return false;
    return true;
}

} // namespace

const char *halodUsage() {
    return kUsage;
}

// Splits STA.CHA.LOC:RATE:BEGIN:END from the left, checking each part as it goes. *spec is filled
// along the way, so after a false return it may hold a mixture of new and old values and must not
// be used.
bool halodParseSynthetic(const std::string &text, HalodSyntheticSpec *spec, std::string *error) {
    auto fail = [&](const std::string &why) {
        *error = "--synthetic '" + text + "': " + why;
        return false;
    };
    // Only the first two colons are fixed separators; all later ones belong to the times. In
    // "COLA.LHZ.00:1:2010-02-27T06:00:00Z:now" they are at 11 and 13, which leaves "1" as the
    // rate. With no first colon c2 becomes npos too, so one test covers both.
    size_t c1 = text.find(':');
    size_t c2 = c1 == std::string::npos ? c1 : text.find(':', c1 + 1);
    if (c2 == std::string::npos)
        return fail("expected STA.CHA.LOC:RATE:BEGIN:END");
    std::string name = text.substr(0, c1), rate = text.substr(c1 + 1, c2 - c1 - 1);
    std::string times = text.substr(c2 + 1);

    // For "COLA.LHZ.00" the dots are at 4 and 8. The location may be left out or empty, but the
    // station and channel may not: the test below catches a missing dot, a leading dot, nothing
    // after the first dot, and two dots in a row.
    size_t d1 = name.find('.');
    size_t d2 = d1 == std::string::npos ? d1 : name.find('.', d1 + 1);
    if (d1 == std::string::npos || d1 == 0 || d1 + 1 == name.size() || d1 + 1 == d2)
        return fail("the name needs a station and a channel (STA.CHA or STA.CHA.LOC)");
    spec->sta = name.substr(0, d1);
    spec->cha = d2 == std::string::npos ? name.substr(d1 + 1) : name.substr(d1 + 1, d2 - d1 - 1);
    spec->loc = d2 == std::string::npos ? "" : name.substr(d2 + 1);
    // A third dot is not looked for: it ends up in the location and counts towards its two
    // characters.
    if (spec->sta.size() > 7 || spec->cha.size() > 3 || spec->loc.size() > 2 ||
        name.find_first_of("*?") != std::string::npos)
        return fail("station, channel and location have at most 7, 3 and 2 characters, "
                    "no wildcards");

    char *end = nullptr;
    spec->rate = std::strtod(rate.c_str(), &end);
    // The lower bound is negated so that a rate of "nan" is refused as well.
    if (rate.empty() || *end != '\0' || !(spec->rate >= 1.0 / 32767) || spec->rate > 32767)
        return fail("the rate must be a number of samples per second from 1/32767 to 32767");

    // A live stream: BEGIN alone, then "now".
    const std::string kNow = ":now";
    // Requires at least one character before ":now". The size test also has to come first because
    // the sizes are unsigned: for a shorter text the subtraction would wrap round.
    spec->live = times.size() > kNow.size() &&
                 times.compare(times.size() - kNow.size(), kNow.size(), kNow) == 0;
    if (spec->live) {
        // A live stream has no fixed end, so this 0 is only a filler and live is what marks the
        // stream. The checks on END further down are skipped for the same reason.
        spec->end = 0;
        if (!halodParseTime(times.substr(0, times.size() - kNow.size()), &spec->begin))
            return fail("BEGIN and END must be ISO 8601 UTC times or seconds since 1970");
        return true;
    }
    // ISO times contain colons themselves: the split between BEGIN and END is the one colon at
    // which both halves read as times.
    int found = 0;
    // Tries every colon. In "2010-02-27T06:00:00Z:2010-02-27T07:00:00Z" there are five, and only
    // the third leaves a whole time on both sides. The loop doesn't stop at the first match, so
    // that a text which could be split in two ways is noticed and refused.
    for (size_t pos = times.find(':'); pos != std::string::npos; pos = times.find(':', pos + 1)) {
        // Temporaries, because the first half may read well at a colon where the second doesn't;
        // *spec gets both times or neither.
        double b = 0, e = 0;
        if (halodParseTime(times.substr(0, pos), &b) && halodParseTime(times.substr(pos + 1), &e)) {
            spec->begin = b;
            spec->end = e;
            ++found;
        }
    }
    if (found != 1)
        return fail("BEGIN and END must be ISO 8601 UTC times or seconds since 1970");
    // Works out how many samples fit from BEGIN up to but not including END. Ten seconds at rate 1
    // give ceil(9.99) = 10, and END equal to BEGIN gives ceil(-0.01), which is below 1 and
    // refused. Taking off 0.01 keeps a product that rounding left slightly above a whole number
    // from counting one sample more.
    if (std::ceil((spec->end - spec->begin) * spec->rate - 0.01) < 1)
        return fail("END must lie at least one sample after BEGIN");
    return true;
}

// Options are applied to *config as they are met, so after Error or Help it may be partly changed;
// use it only after Run. Whatever is not mentioned on the line keeps the value the caller passed
// in. *error is set only for Error.
HalodArgs halodParseArgs(int argc, const char *const *argv, HalodConfig *config,
                         std::string *error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Acts at once, so nothing after it is checked, but a mistake before it is reported first.
        if (arg == "--help" || arg == "-h")
            return HalodArgs::Help;
        if (arg.rfind("--", 0) != 0) {
            *error = "unexpected argument '" + arg + "'";
            return HalodArgs::Error;
        }
        // Both "--port=1234" and "--port 1234" work. Only the first '=' separates, so a value may
        // contain more of them; without one, substr(0, npos) takes the whole argument.
        size_t eq = arg.find('=');
        std::string opt = arg.substr(0, eq);
        // A flag written with '=', such as "--int16=1", is not tried as a flag and ends as an
        // unknown option.
        if (eq == std::string::npos && applyFlag(opt, config))
            continue;
        auto setter = valueOptions().find(opt);
        if (setter == valueOptions().end()) {
            *error = "unknown option " + opt;
            return HalodArgs::Error;
        }
        std::string val;
        if (eq != std::string::npos) {
            // This form takes any value, even an empty one or one that begins with "--".
            val = arg.substr(eq + 1);
        } else if (i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0) {
            // The increment consumes the value so the loop doesn't read it as an option. A next
            // argument starting with "--" counts as a forgotten value, but a single dash passes:
            // "--speed -1" reaches setSpeed and gets its message about the range.
            val = argv[++i];
        } else {
            *error = opt + " needs a value";
            return HalodArgs::Error;
        }
        if (!setter->second(opt, val, config, error))
            return HalodArgs::Error;
    }
    // Tested after the loop so that the two options may come in either order.
    if (config->compress16 && !config->int16) {
        *error = "--compress16 needs --int16";
        return HalodArgs::Error;
    }
    // Compares the value, not whether the option was used, so "--speed 1" without --replay is
    // accepted.
    if (config->replaySpeed != 1.0 && config->replayFiles.empty()) {
        *error = "--speed needs --replay";
        return HalodArgs::Error;
    }
    return HalodArgs::Run;
}
