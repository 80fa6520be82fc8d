#include "cli/cli_args.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/cli_text.h"
#include "filters/filter_table.h"

namespace {

const char kUsage[] =
    "usage: quaver-cli cnf   [--server HOST] [--port N]\n"
    "       quaver-cli soh   [--server HOST] [--port N]\n"
    "       quaver-cli fetch [--server HOST] [--port N] --begin T --end T [-o FILE.mseed]\n"
    "                        SPECIFIER\n"
    "       quaver-cli render [--server HOST] [--port N] --begin T --end T [--size WxH]\n"
    "                        [--mode M] [--gain G] [--clip on|off] [--invert] [--filter F]\n"
    "                        -o FILE.png SPECIFIER\n"
    "\n"
    "Asks a HALO data server for its streams (cnf: STA.CHA.LOC SAMPLES_PER_SECOND), for the\n"
    "span of data it holds (soh: STA.CHA.LOC BEGIN END), or for the samples of a time window\n"
    "(fetch: STA.CHA.LOC TIME VALUE, one line per sample in arrival order, or a miniSEED file),\n"
    "or draws the window as the trace window shows it, one trace per stream (render: a PNG\n"
    "picture with the labels, the traces and the time axis).\n"
    "\n"
    "  SPECIFIER              streams joined by '+', each STA.CHA or STA.CHA.LOC, for\n"
    "                         example COLA.LHZ.00+ABC.BHZ; '*' is expanded by the server\n"
    "                         (render: '*' and '?' are matched against the server's stream\n"
    "                         list, one trace per stream in the order given)\n"
    "  T                      2010-02-27T06:50:00.069539Z (fraction and Z optional) or\n"
    "                         seconds since 1970; times are UTC\n"
    "  --server HOST          data server (default localhost)\n"
    "  --port N               its port (default 39136)\n"
    "  --timeout SECONDS      give up after this long without a connection or without data\n"
    "                         (default 30)\n"
    "  -o, --output FILE      fetch: write miniSEED records instead of text\n"
    "  --record-length N      fetch -o: 512 or 4096 bytes per record (default 4096)\n"
    "  --encoding E           fetch -o: steim2 or int32 (default steim2; streams whose\n"
    "                         sample differences need more than 30 bits switch to int32)\n"
    "  --progress             fetch: a progress line every second on standard error (shown\n"
    "                         anyway when standard error is a terminal)\n"
    "  --size WxH             render: picture size in pixels (default 1600x900)\n"
    "  --mode M               render: amplitude scaling: fixed, auto (default; each trace its\n"
    "                         own range), auto0 (symmetric about zero), auto1 (all like the\n"
    "                         lowest trace) or autoa (one symmetric range for all)\n"
    "  --gain G               render: magnifies the amplitudes by G (default 1)\n"
    "  --clip on|off          render: keep each trace inside its band (default on)\n"
    "  --invert               render: draw every trace upside down\n"
    "  --filter F             render: filter row by name (such as \"1.0 LP\") or number\n"
    "                         (0 to 10); default none\n"
    "  --verbose              the client's progress messages on standard error too\n"
    "  -h, --help             this text\n"
    "\n"
    "Ctrl-C stops a fetch after writing what has arrived (exit status 130). Exit status 1:\n"
    "the request failed or data was lost; 2: bad arguments.\n";

struct Parser {
    std::vector<std::string> args;
    size_t next = 0;
    std::string *error;

    // The value of an option: "--name=value" or the following word.
    bool value(const std::string &arg, const std::string &name, std::string *out) {
        if (arg.size() > name.size() && arg.compare(0, name.size() + 1, name + "=") == 0) {
            *out = arg.substr(name.size() + 1);
            return true;
        }
        if (next >= args.size()) {
            *error = "option " + name + " needs a value";
            return false;
        }
        *out = args[next++];
        return true;
    }
};

bool parsePort(const std::string &text, int *port) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::atoi(text.c_str());
    if (n < 1 || n > 65535)
        return false;
    *port = n;
    return true;
}

bool parseSeconds(const std::string &text, double *sec) {
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v <= 0 || v > 1e6 ||
        text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    *sec = v;
    return true;
}

bool parseSize(const std::string &text, int *width, int *height) {
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size() || x > 5 ||
        text.size() - x - 1 > 5 || text.find_first_not_of("0123456789x") != std::string::npos ||
        text.find('x', x + 1) != std::string::npos)
        return false;
    const int w = std::atoi(text.substr(0, x).c_str());
    const int h = std::atoi(text.substr(x + 1).c_str());
    if (w < CLI_RENDER_MIN_WIDTH || h < CLI_RENDER_MIN_HEIGHT || w > CLI_RENDER_MAX_SIDE ||
        h > CLI_RENDER_MAX_SIDE)
        return false;
    *width = w;
    *height = h;
    return true;
}

std::string lowerCase(std::string text) {
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool parseMode(const std::string &text, int *mode) {
    static const char *const kModes[] = {"fixed", "auto", "auto0", "auto1", "autoa"};
    for (int i = 0; i < 5; ++i)
        if (lowerCase(text) == kModes[i]) {
            *mode = i;
            return true;
        }
    return false;
}

bool parseGain(const std::string &text, double *gain) {
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v <= 0 || v > 1e6 ||
        text.find_first_not_of("0123456789.eE+-") != std::string::npos)
        return false;
    *gain = v;
    return true;
}

// A filter row by its name (letter case ignored), by its index, or "none".
bool parseFilter(const std::string &text, int *index) {
    if (lowerCase(text) == "none") {
        *index = -1;
        return true;
    }
    for (int i = 0; i < kFilterCount; ++i)
        if (lowerCase(text) == lowerCase(kFilterTable[i].name)) {
            *index = i;
            return true;
        }
    if (text.empty() || text.size() > 2 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::atoi(text.c_str());
    if (n >= kFilterCount)
        return false;
    *index = n;
    return true;
}

// Matches an option name, with or without "=value" attached.
bool is(const std::string &arg, const char *name) {
    const size_t n = std::strlen(name);
    return arg.compare(0, n, name) == 0 && (arg.size() == n || arg[n] == '=');
}

std::string badTime(const std::string &option, const std::string &text) {
    return "bad time for " + option + ": '" + text +
           "' (expected YYYY-MM-DDTHH:MM:SS[.ffffff][Z] or seconds since 1970)";
}

} // namespace

const char *cliUsage() {
    return kUsage;
}

namespace {

// What the options said beyond the values they set.
struct Seen {
    bool help = false;
    bool begin = false;
    bool end = false;
    std::string fetchOption;     ///< the last option that only fetch (or render) takes
    std::string fetchOnlyOption; ///< the last option that render does not take either
    std::string renderOption;    ///< the last option that only render takes
};

enum class Step { Next, Stop, Error };

bool applySize(const std::string &text, CliOptions *o) {
    return parseSize(text, &o->width, &o->height);
}
bool applyMode(const std::string &text, CliOptions *o) {
    return parseMode(text, &o->ampMode);
}
bool applyGain(const std::string &text, CliOptions *o) {
    return parseGain(text, &o->gain);
}
bool applyClip(const std::string &text, CliOptions *o) {
    if (text != "on" && text != "off")
        return false;
    o->clipOff = text == "off";
    return true;
}
bool applyFilter(const std::string &text, CliOptions *o) {
    return parseFilter(text, &o->filterIndex);
}

// The options of render alone; each sets seen->renderOption.
Step parseRenderOption(Parser &p, const std::string &arg, CliOptions *o, Seen *seen) {
    std::string *error = p.error;
    std::string v;
    if (arg == "--invert") {
        o->invert = true;
        seen->renderOption = arg;
        return Step::Next;
    }
    struct Valued {
        const char *name;
        bool (*apply)(const std::string &, CliOptions *);
        const char *expected;
    };
    static const Valued kValued[] = {
        {"--size", applySize, "WIDTHxHEIGHT, each from 200 (100 for the height) to 8192"},
        {"--mode", applyMode, "fixed, auto, auto0, auto1 or autoa"},
        {"--gain", applyGain, "a positive number"},
        {"--clip", applyClip, "on or off"},
        {"--filter", applyFilter,
         "a filter row name such as \"1.0 LP\", a row number from 0 to 10, or none"},
    };
    for (const Valued &option : kValued) {
        if (!is(arg, option.name))
            continue;
        if (!p.value(arg, option.name, &v))
            return Step::Error;
        if (!option.apply(v, o)) {
            *error = std::string("bad value '") + v + "' for " + option.name + " (expected " +
                     option.expected + ")";
            return Step::Error;
        }
        seen->renderOption = option.name;
        return Step::Next;
    }
    *error = "unknown option '" + arg + "'";
    return Step::Error;
}

Step parseOption(Parser &p, const std::string &arg, CliOptions *o, Seen *seen) {
    std::string *error = p.error;
    std::string v;
    if (arg == "-h" || arg == "--help") {
        seen->help = true;
        return Step::Stop;
    }
    if (arg == "--verbose") {
        o->verbose = true;
        return Step::Next;
    }
    if (arg == "--progress") {
        o->progress = true;
        seen->fetchOption = arg;
        seen->fetchOnlyOption = arg;
        return Step::Next;
    }
    if (is(arg, "--server")) {
        if (!p.value(arg, "--server", &v))
            return Step::Error;
        if (v.empty()) {
            *error = "option --server needs a host name";
            return Step::Error;
        }
        o->server = v;
        return Step::Next;
    }
    if (is(arg, "--port")) {
        if (!p.value(arg, "--port", &v))
            return Step::Error;
        if (!parsePort(v, &o->port)) {
            *error = "bad port '" + v + "' (expected a number from 1 to 65535)";
            return Step::Error;
        }
        return Step::Next;
    }
    if (is(arg, "--timeout")) {
        if (!p.value(arg, "--timeout", &v))
            return Step::Error;
        if (!parseSeconds(v, &o->timeoutSec)) {
            *error = "bad time-out '" + v + "' (expected a positive number of seconds)";
            return Step::Error;
        }
        return Step::Next;
    }
    if (is(arg, "--begin") || is(arg, "--end")) {
        const bool isBegin = is(arg, "--begin");
        const char *name = isBegin ? "--begin" : "--end";
        if (!p.value(arg, name, &v))
            return Step::Error;
        if (!cliParseTime(v.c_str(), isBegin ? &o->begin : &o->end)) {
            *error = badTime(name, v);
            return Step::Error;
        }
        (isBegin ? seen->begin : seen->end) = true;
        seen->fetchOption = name;
        return Step::Next;
    }
    if (arg == "-o" || is(arg, "--output")) {
        if (!p.value(arg, arg == "-o" ? "-o" : "--output", &v))
            return Step::Error;
        if (v.empty()) {
            *error = "option -o needs a file name";
            return Step::Error;
        }
        o->output = v;
        seen->fetchOption = "-o";
        return Step::Next;
    }
    if (is(arg, "--record-length")) {
        if (!p.value(arg, "--record-length", &v))
            return Step::Error;
        if (v != "512" && v != "4096") {
            *error = "bad record length '" + v + "' (expected 512 or 4096)";
            return Step::Error;
        }
        o->recordLength = std::atoi(v.c_str());
        seen->fetchOption = "--record-length";
        seen->fetchOnlyOption = "--record-length";
        return Step::Next;
    }
    if (is(arg, "--encoding")) {
        if (!p.value(arg, "--encoding", &v))
            return Step::Error;
        if (v != "steim2" && v != "int32") {
            *error = "bad encoding '" + v + "' (expected steim2 or int32)";
            return Step::Error;
        }
        o->encoding = v == "steim2" ? CliEncoding::Steim2 : CliEncoding::Int32;
        seen->fetchOption = "--encoding";
        seen->fetchOnlyOption = "--encoding";
        return Step::Next;
    }
    return parseRenderOption(p, arg, o, seen);
}

bool checkQuery(const std::vector<std::string> &words, const Seen &seen, std::string *error) {
    if (words.size() > 1) {
        *error = "unexpected argument '" + words[1] + "' after " + words[0];
        return false;
    }
    if (!seen.fetchOption.empty()) {
        *error = "option " + seen.fetchOption + " belongs to fetch, not to " + words[0];
        return false;
    }
    if (!seen.renderOption.empty()) {
        *error = "option " + seen.renderOption + " belongs to render, not to " + words[0];
        return false;
    }
    return true;
}

// The window and the specifier, which fetch and render share.
bool checkFetch(const std::vector<std::string> &words, const Seen &seen, CliOptions *o,
                std::string *error) {
    const std::string &command = words[0];
    if (!seen.begin || !seen.end) {
        *error = command + " needs " + (seen.begin ? "--end" : "--begin");
        return false;
    }
    if (o->end < o->begin) {
        *error = "the end of the window lies before its begin";
        return false;
    }
    if (words.size() < 2) {
        *error = command + " needs a stream name specifier such as COLA.LHZ.00+ABC.BHZ";
        return false;
    }
    if (words.size() > 2) {
        *error = "unexpected argument '" + words[2] + "' after the specifier";
        return false;
    }
    o->specifier = words[1];
    std::optional<std::vector<VEX_STREAM_NAME>> names =
        vexExpandStreamNameSpecifier(o->specifier.c_str());
    if (!names || names->empty()) {
        *error = "bad stream name specifier '" + o->specifier +
                 "' (expected STA.CHA or STA.CHA.LOC, joined by '+')";
        return false;
    }
    return true;
}

bool checkRender(const std::vector<std::string> &words, const Seen &seen, CliOptions *o,
                 std::string *error) {
    if (!seen.fetchOnlyOption.empty()) {
        *error = "option " + seen.fetchOnlyOption + " belongs to fetch, not to render";
        return false;
    }
    if (!checkFetch(words, seen, o, error))
        return false;
    // The time axis and every sample position divide by the window's length.
    if (!(o->end > o->begin)) {
        *error = "render needs a window that ends after it begins";
        return false;
    }
    if (o->output.empty()) {
        *error = "render needs -o FILE.png";
        return false;
    }
    return true;
}

} // namespace

bool cliParseArgs(int argc, char **argv, CliOptions *o, std::string *error) {
    Parser p{std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0)), 0,
             error};
    std::vector<std::string> words;
    Seen seen;
    bool optionsEnded = false;
    while (p.next < p.args.size()) {
        const std::string arg = p.args[p.next++];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            words.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else {
            const Step step = parseOption(p, arg, o, &seen);
            if (step == Step::Error)
                return false;
            if (step == Step::Stop)
                break;
        }
    }
    if (seen.help) {
        o->command = CliCommand::Help;
        return true;
    }
    if (words.empty()) {
        *error = "no command given (cnf, soh, fetch or render)";
        return false;
    }
    if (words[0] == "cnf" || words[0] == "soh") {
        o->command = words[0] == "cnf" ? CliCommand::Cnf : CliCommand::Soh;
        return checkQuery(words, seen, error);
    }
    if (words[0] == "render") {
        o->command = CliCommand::Render;
        return checkRender(words, seen, o, error);
    }
    if (words[0] != "fetch") {
        *error = "unknown command '" + words[0] + "' (expected cnf, soh, fetch or render)";
        return false;
    }
    if (!seen.renderOption.empty()) {
        *error = "option " + seen.renderOption + " belongs to render, not to fetch";
        return false;
    }
    o->command = CliCommand::Fetch;
    return checkFetch(words, seen, o, error);
}
