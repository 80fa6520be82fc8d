/*
 * Turns the command line into a CliOptions, or into a message saying why it was refused. One pass
 * over the arguments separates plain words from options; each option is found in a table whose row
 * supplies the setter that checks and stores its value at once, while Parsed notes what was given.
 * The command is taken from the first word only after that pass, so options may stand before or
 * after it. The command's own check then judges the combination: misplaced options, the time
 * window, the specifier and the output file. After a refusal the CliOptions may already hold the
 * values of options read earlier.
 */
#include "cli/cli_args.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "cli/cli_text.h"
#include "filters/filter_table.h"
#include "vex/request.h"

namespace {

// The defaults, limits and option names are written out here by hand, so a change to the option
// table or to a parser below needs the same change in this text. The port is spliced in by the
// preprocessor, which works only while its macro is a string literal.
const char kUsage[] =
    "usage: quaver-cli cnf   [--server HOST] [--port N]\n"
    "       quaver-cli soh   [--server HOST] [--port N]\n"
    "       quaver-cli fetch [--server HOST] [--port N] --begin T --end T [-o FILE.mseed]\n"
    "                        SPECIFIER\n"
    "       quaver-cli fetch [--server HOST] [--port N] --follow [--begin T] [-o FILE.mseed]\n"
    "                        SPECIFIER\n"
    "       quaver-cli render [--server HOST] [--port N] --begin T --end T [--size WxH]\n"
    "                        [--mode M] [--gain G] [--clip on|off] [--invert] [--filter F]\n"
    "                        -o FILE.png SPECIFIER\n"
    "       quaver-cli render --mseed FILE [--mseed FILE...] [--begin T] [--end T] [...]\n"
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
    "  --port N               its port (default " UTIL_DEFAULT_PORT_TEXT ")\n"
    "  --timeout SECONDS      give up after this long without a connection or without data\n"
    "                         (default 30)\n"
    "  -o, --output FILE      fetch: write miniSEED records instead of text\n"
    "  --record-length N      fetch -o: 512 or 4096 bytes per record (default 4096)\n"
    "  --encoding E           fetch -o: steim2 or int32 (default steim2; streams whose\n"
    "                         sample differences need more than 30 bits switch to int32)\n"
    "  --follow               fetch: no end; the samples from --begin (default: the newest\n"
    "                         the server holds) on, each packet written as it arrives, until\n"
    "                         Ctrl-C or the server ends the streams; --timeout then bounds\n"
    "                         the time without new samples\n"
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
    "  --mseed FILE           render: draw the streams of this miniSEED file (repeat for\n"
    "                         more) instead of a server's; --begin and --end default to the\n"
    "                         data's extent, '*' and '?' are matched against the files'\n"
    "                         streams\n"
    "  --verbose              the client's progress messages on standard error too\n"
    "  -h, --help             this text\n"
    "\n"
    "Ctrl-C stops a fetch after writing what has arrived (exit status 130). Exit status 1:\n"
    "the request failed or data was lost; 2: bad arguments.\n";

// Takes digits only, so signs and blanks that atoi would accept are refused.
bool parsePort(const std::string &text, int *port) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Five digits give at most 99999, so atoi can't overflow, and the range test then refuses
    // 65536 and above as well as 0.
    const int n = std::atoi(text.c_str());
    if (n < 1 || n > 65535)
        return false;
    *port = n;
    return true;
}

// Accepts a plain decimal number above 0 and up to 1e6. The character test is needed because
// strtod also reads forms such as "0x10" and "1e3", and *sec stays untouched on failure.
bool parseSeconds(const std::string &text, double *sec) {
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it can't use: for "1.2.3" end points at the second dot,
    // so the text is refused rather than read as 1.2.
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v <= 0 || v > 1e6 ||
        text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    *sec = v;
    return true;
}

// Reads WIDTHxHEIGHT with a small x, and sets both results or neither.
bool parseSize(const std::string &text, int *width, int *height) {
    const size_t x = text.find('x');
    // For "1600x900" x is 4, leaving three characters for the height. Requiring one to five
    // characters on both sides keeps atoi within range, and the search for a second x refuses
    // "10x20x30".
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
    // tolower is undefined for negative values other than EOF, which a char above 127 may be,
    // hence the cast.
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The position in kModes is the value stored, so "auto0" gives 2 and "AUTOA" gives 4. Reordering
// the names would change what the drawing code receives.
bool parseMode(const std::string &text, int *mode) {
    static const char *const kModes[] = {"fixed", "auto", "auto0", "auto1", "autoa"};
    for (int i = 0; i < 5; ++i)
        if (lowerCase(text) == kModes[i]) {
            *mode = i;
            return true;
        }
    return false;
}

// Unlike parseSeconds this admits exponents, so "2.5e1" gives 25. Hexadecimal forms fail the
// character test, and "inf" and "nan" fail the test for a finite value.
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
    // -1 stands for no filter, which keeps it apart from row 0.
    if (lowerCase(text) == "none") {
        *index = -1;
        return true;
    }
    // Names are tried before numbers, so a row whose name consisted of digits would win over the
    // row with that index.
    for (int i = 0; i < kFilterCount; ++i)
        if (lowerCase(text) == lowerCase(kFilterTable[i].name)) {
            *index = i;
            return true;
        }
    // With digits only, n can't be negative, so the upper bound is the one range test left to
    // make.
    if (text.empty() || text.size() > 2 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int n = std::atoi(text.c_str());
    if (n >= kFilterCount)
        return false;
    *index = n;
    return true;
}

std::string badTime(const std::string &option, const std::string &text) {
    return "bad time for " + option + ": '" + text +
           "' (expected YYYY-MM-DDTHH:MM:SS[.ffffff][Z] or seconds since 1970)";
}

// Returns false in every case, so that a setter can be written as one expression: parse the value,
// or else report it.
bool badValue(const char *name, const std::string &text, const char *expected, std::string *error) {
    *error = std::string("bad value '") + text + "' for " + name + " (expected " + expected + ")";
    return false;
}

// The commands an option belongs to, as a set of bits.
constexpr unsigned bit(CliCommand command) {
    // Shifting by the enumerator's value gives each command its own bit, so the masks below can be
    // joined with | and tested with &. The enumerators have to stay distinct and below the width
    // of unsigned.
    return 1u << unsigned(command);
}
constexpr unsigned kQuery = bit(CliCommand::Cnf) | bit(CliCommand::Soh);
constexpr unsigned kFetch = bit(CliCommand::Fetch);
constexpr unsigned kRender = bit(CliCommand::Render);
// Help has no bit here and needs none: parsing returns for it before options are checked against
// the command.
constexpr unsigned kAll = kQuery | kFetch | kRender;

// Declared ahead because Parsed points at Option rows while Option holds a setter that takes a
// Parsed.
struct Option;

// The options read so far and what they said beyond the values they set.
struct Parsed {
    explicit Parsed(CliOptions *o) : options(o) {}
    // Borrowed from the caller of cliParseArgs; the setters write straight into it.
    CliOptions *options;
    bool help = false;
    // These flags are kept apart from the times because a stored time can't show whether it came
    // from the command line or was there before.
    bool begin = false;
    bool end = false;
    // The pointers refer to rows of kOptions, which live as long as the program. An option given
    // twice is listed twice.
    std::vector<const Option *> given; ///< in the order of the command line
};

// Stores an option's value (empty for an option without one); false with the reason in *error.
using Setter = bool (*)(const char *name, const std::string &value, Parsed *p, std::string *error);

// One row of the option table. A new option needs a setter and a row; finding it, fetching its
// value and checking its command then follow from the row.
struct Option {
    const char *name;      ///< matched as itself, and as "name=value" when it takes a value
    const char *shortName; ///< matched only as itself (its value is the next word); null: none
    bool takesValue;
    unsigned commands; ///< bits of the commands it belongs to
    Setter set;
};

// Messages name an option by its short name when it has one.
const char *label(const Option &option) {
    return option.shortName ? option.shortName : option.name;
}

// Setting help ends the argument loop, so nothing after --help is looked at, while a mistake
// before it is still reported.
bool setHelp(const char *, const std::string &, Parsed *p, std::string *) {
    p->help = true;
    return true;
}
bool setVerbose(const char *, const std::string &, Parsed *p, std::string *) {
    p->options->verbose = true;
    return true;
}
bool setServer(const char *, const std::string &v, Parsed *p, std::string *error) {
    // An empty value can arrive as "--server=" or as an empty quoted word.
    if (v.empty()) {
        *error = "option --server needs a host name";
        return false;
    }
    // A repeated option overwrites the earlier value, as with the other setters that store a
    // single value.
    p->options->server = v;
    return true;
}
bool setPort(const char *, const std::string &v, Parsed *p, std::string *error) {
    if (parsePort(v, &p->options->port))
        return true;
    *error = "bad port '" + v + "' (expected a number from 1 to 65535)";
    return false;
}
bool setTimeout(const char *, const std::string &v, Parsed *p, std::string *error) {
    if (parseSeconds(v, &p->options->timeoutSec))
        return true;
    *error = "bad time-out '" + v + "' (expected a positive number of seconds)";
    return false;
}
bool setBegin(const char *name, const std::string &v, Parsed *p, std::string *error) {
    if (!cliParseTime(v.c_str(), &p->options->begin)) {
        *error = badTime(name, v);
        return false;
    }
    // Set only after the time has parsed, since checkFetch relies on the flag to decide whether a
    // window is complete.
    p->begin = true;
    return true;
}
bool setEnd(const char *name, const std::string &v, Parsed *p, std::string *error) {
    if (!cliParseTime(v.c_str(), &p->options->end)) {
        *error = badTime(name, v);
        return false;
    }
    p->end = true;
    return true;
}
bool setOutput(const char *, const std::string &v, Parsed *p, std::string *error) {
    if (v.empty()) {
        *error = "option -o needs a file name";
        return false;
    }
    p->options->output = v;
    return true;
}
bool setFollow(const char *, const std::string &, Parsed *p, std::string *) {
    p->options->follow = true;
    return true;
}
bool setProgress(const char *, const std::string &, Parsed *p, std::string *) {
    p->options->progress = true;
    return true;
}
bool setRecordLength(const char *, const std::string &v, Parsed *p, std::string *error) {
    // The text itself is compared, so "0512" is refused and the atoi below sees only the two
    // permitted numbers.
    if (v != "512" && v != "4096") {
        *error = "bad record length '" + v + "' (expected 512 or 4096)";
        return false;
    }
    p->options->recordLength = std::atoi(v.c_str());
    return true;
}
bool setEncoding(const char *, const std::string &v, Parsed *p, std::string *error) {
    // Letter case counts here, unlike for --mode and --filter.
    if (v != "steim2" && v != "int32") {
        *error = "bad encoding '" + v + "' (expected steim2 or int32)";
        return false;
    }
    p->options->encoding = v == "steim2" ? CliEncoding::Steim2 : CliEncoding::Int32;
    return true;
}
bool setSize(const char *name, const std::string &v, Parsed *p, std::string *error) {
    // The limits in this message are plain text, while parseSize tests the CLI_RENDER constants,
    // so the two have to be changed together.
    return parseSize(v, &p->options->width, &p->options->height) ||
           badValue(name, v, "WIDTHxHEIGHT, each from 200 (100 for the height) to 8192", error);
}
bool setMode(const char *name, const std::string &v, Parsed *p, std::string *error) {
    return parseMode(v, &p->options->ampMode) ||
           badValue(name, v, "fixed, auto, auto0, auto1 or autoa", error);
}
bool setGain(const char *name, const std::string &v, Parsed *p, std::string *error) {
    return parseGain(v, &p->options->gain) || badValue(name, v, "a positive number", error);
}
bool setClip(const char *name, const std::string &v, Parsed *p, std::string *error) {
    if (v != "on" && v != "off")
        return badValue(name, v, "on or off", error);
    // Stored the other way round: "on" clears clipOff and "off" sets it, so a later --clip on
    // undoes an earlier --clip off.
    p->options->clipOff = v == "off";
    return true;
}
bool setInvert(const char *, const std::string &, Parsed *p, std::string *) {
    p->options->invert = true;
    return true;
}
bool setFilter(const char *name, const std::string &v, Parsed *p, std::string *error) {
    // The row range in the message is fixed text, whereas parseFilter tests against kFilterCount;
    // adding a filter row means editing both this message and the usage text.
    return parseFilter(v, &p->options->filterIndex) ||
           badValue(name, v,
                    "a filter row name such as \"1.0 LP\", a row number from 0 to 10, or none",
                    error);
}

bool setMseed(const char *, const std::string &v, Parsed *p, std::string *error) {
    if (v.empty()) {
        *error = "option --mseed needs a file name";
        return false;
    }
    // Files add up in command line order instead of replacing one another. A list that isn't empty
    // also relaxes the window test in checkFetch.
    p->options->mseedFiles.push_back(v);
    return true;
}

// clang-format off
const Option kOptions[] = {
    // name              short    value  commands          set
    {"--help",           "-h",    false, kAll,             setHelp},
    {"--verbose",        nullptr, false, kAll,             setVerbose},
    {"--server",         nullptr, true,  kAll,             setServer},
    {"--port",           nullptr, true,  kAll,             setPort},
    {"--timeout",        nullptr, true,  kAll,             setTimeout},
    {"--begin",          nullptr, true,  kFetch | kRender, setBegin},
    {"--end",            nullptr, true,  kFetch | kRender, setEnd},
    {"--output",         "-o",    true,  kFetch | kRender, setOutput},
    {"--follow",         nullptr, false, kFetch,           setFollow},
    {"--progress",       nullptr, false, kFetch,           setProgress},
    {"--record-length",  nullptr, true,  kFetch,           setRecordLength},
    {"--encoding",       nullptr, true,  kFetch,           setEncoding},
    {"--size",           nullptr, true,  kRender,          setSize},
    {"--mode",           nullptr, true,  kRender,          setMode},
    {"--gain",           nullptr, true,  kRender,          setGain},
    {"--clip",           nullptr, true,  kRender,          setClip},
    {"--invert",         nullptr, false, kRender,          setInvert},
    {"--filter",         nullptr, true,  kRender,          setFilter},
    {"--mseed",          nullptr, true,  kRender,          setMseed},
};
// clang-format on

// The row an argument names, with the name as typed; *attached is set for "--name=value".
const Option *findOption(const std::string &arg, std::string *typed,
                         std::optional<std::string> *attached) {
    // Names must match in full; abbreviations are not recognised.
    for (const Option &option : kOptions) {
        if (arg == option.name || (option.shortName && arg == option.shortName)) {
            *typed = arg;
            return &option;
        }
        // For "--begin=5" n is 7 and arg[7] is '=', which gives the name "--begin" and the value
        // "5". Only the '=' right after the name separates, so a value may contain more of them.
        // Options without a value and short names don't match this way, so "--help=1" and "-o=x"
        // end up as unknown options.
        const size_t n = std::strlen(option.name);
        if (option.takesValue && arg.size() > n && arg[n] == '=' &&
            arg.compare(0, n, option.name) == 0) {
            *typed = option.name;
            *attached = arg.substr(n + 1);
            return &option;
        }
    }
    return nullptr;
}

// Reads the option arg, the word just taken; a value not attached to it is args[*next].
bool readOption(const std::string &arg, const std::vector<std::string> &args, size_t *next,
                Parsed *p, std::string *error) {
    std::string typed;
    // Being optional, it tells "--server=", whose value is present but empty, from "--server",
    // whose value is the following word.
    std::optional<std::string> attached;
    const Option *option = findOption(arg, &typed, &attached);
    if (!option) {
        *error = "unknown option '" + arg + "'";
        return false;
    }
    std::string value;
    if (attached) {
        value = *attached;
    } else if (option->takesValue) {
        if (*next >= args.size()) {
            *error = "option " + typed + " needs a value";
            return false;
        }
        // The word is taken as it stands, even if it begins with '-', and *next moves past it so
        // that the caller's loop doesn't read it again.
        value = args[(*next)++];
    }
    // Setters receive the long name even when the short one was typed, so messages they build from
    // it show the long form.
    if (!option->set(option->name, value, p, error))
        return false;
    p->given.push_back(option);
    return true;
}

struct Command {
    const char *name;
    CliCommand command;
};

// Help has no row, so the bare word "help" is refused as an unknown command; it is reached through
// --help or -h.
const Command kCommands[] = {{"cnf", CliCommand::Cnf},
                             {"soh", CliCommand::Soh},
                             {"fetch", CliCommand::Fetch},
                             {"render", CliCommand::Render}};

const char *commandName(CliCommand command) {
    for (const Command &c : kCommands)
        if (c.command == command)
            return c.name;
    return "";
}

// Refuses the options given that do not belong to command: the last of those that fetch takes,
// or else the last of those that render takes, is named.
bool checkBelongs(CliCommand command, const Parsed &p, std::string *error) {
    // For "cnf --begin T --size 800x600" the fetch round names --begin, and --size is never
    // reported. When command is itself fetch, the first round can't find anything and only options
    // of render alone are refused. A row meant for cnf or soh alone would need its own owner in
    // this list.
    for (const CliCommand owner : {CliCommand::Fetch, CliCommand::Render}) {
        const Option *last = nullptr;
        for (const Option *option : p.given)
            if (!(option->commands & bit(command)) && (option->commands & bit(owner)))
                last = option;
        if (last) {
            *error = std::string("option ") + label(*last) + " belongs to " + commandName(owner) +
                     ", not to " + commandName(command);
            return false;
        }
    }
    return true;
}

bool checkQuery(const std::vector<std::string> &words, const Parsed &p, std::string *error) {
    // words[0] is the command itself, so a second word is already one too many: these queries take
    // no specifier.
    if (words.size() > 1) {
        *error = "unexpected argument '" + words[1] + "' after " + words[0];
        return false;
    }
    return checkBelongs(p.options->command, p, error);
}

// The window and the specifier, which fetch and render share.
bool checkFetch(const std::vector<std::string> &words, const Parsed &p, std::string *error) {
    CliOptions *o = p.options;
    // words is never empty here, because cliParseArgs refuses a line without a command first.
    const std::string &command = words[0];
    // Has to come before the window tests: it refuses --follow for render and --mseed for fetch,
    // so the branches below never see those combinations.
    if (!checkBelongs(o->command, p, error))
        return false;
    // Passed on because with miniSEED files either time may be missing, and the code that uses the
    // options must be able to tell which.
    o->beginGiven = p.begin;
    o->endGiven = p.end;
    // Three cases in turn: a followed fetch may have a begin but no end; a window asked of a
    // server needs both times; a window on files may lack either. The order of the times is tested
    // only when both were given, and equal times pass, leaving an empty window for checkRender to
    // refuse.
    if (o->follow) {
        if (p.end) {
            *error = "option --end can't be used with --follow (a followed fetch has no end)";
            return false;
        }
        // Without --begin the start is the marker for the newest data rather than a real time, so
        // it mustn't be compared with other times.
        if (!p.begin)
            o->begin = VEX_TIME_NEWEST;
        o->end = VEX_TIME_FOREVER;
    } else if ((!p.begin || !p.end) && o->mseedFiles.empty()) {
        *error = command + " needs " + (p.begin ? "--end" : "--begin");
        return false;
    } else if (p.begin && p.end && o->end < o->begin) {
        *error = "the end of the window lies before its begin";
        return false;
    }
    if (words.size() < 2) {
        *error = command + " needs a stream name specifier such as COLA.LHZ.00+ABC.BHZ";
        return false;
    }
    // Streams are joined with '+' inside one word, so a second specifier after a blank is an
    // error.
    if (words.size() > 2) {
        *error = "unexpected argument '" + words[2] + "' after the specifier";
        return false;
    }
    o->specifier = words[1];
    // The expansion serves only as a syntax check: the names are dropped and the specifier is kept
    // as typed.
    std::optional<std::vector<VEX_STREAM_NAME>> names =
        vexExpandStreamNameSpecifier(o->specifier.c_str());
    if (!names || names->empty()) {
        *error = "bad stream name specifier '" + o->specifier +
                 "' (expected STA.CHA or STA.CHA.LOC, joined by '+')";
        return false;
    }
    return true;
}

bool checkRender(const std::vector<std::string> &words, const Parsed &p, std::string *error) {
    // Runs first because it fills in the window and specifier and gives the more basic errors.
    // What follows is stricter: begin equal to end passes there but is refused here.
    if (!checkFetch(words, p, error))
        return false;
    // The time axis and every sample position divide by the window's length (files: once the
    // data's extent has filled in what was not given).
    if (p.begin && p.end && !(p.options->end > p.options->begin)) {
        *error = "render needs a window that ends after it begins";
        return false;
    }
    // A picture has nowhere else to go, whereas fetch without -o is accepted.
    if (p.options->output.empty()) {
        *error = "render needs -o FILE.png";
        return false;
    }
    return true;
}

} // namespace

// The text has static storage, so callers neither free nor copy it.
const char *cliUsage() {
    return kUsage;
}

// Returns true with *o filled in, or false with the reason in *error. Fields whose option wasn't
// given mostly keep what the caller put there, so *o should arrive holding its defaults.
bool cliParseArgs(int argc, char **argv, CliOptions *o, std::string *error) {
    // Leaves out the program name. With argc 3 this copies argv[1] and argv[2]; with argc 0 both
    // ends are argv and the list is empty.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    Parsed p(o);
    std::vector<std::string> words;
    bool optionsEnded = false;
    // next has no step in the loop header because the body advances it: once for the argument and
    // once more in readOption when the value is a separate word.
    for (size_t next = 0; next < args.size() && !p.help;) {
        const std::string &arg = args[next++];
        // A lone "-" counts as a word, and after "--" everything does, so a word beginning with
        // '-' can still be given.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-")
            words.push_back(arg);
        else if (arg == "--")
            optionsEnded = true;
        else if (!readOption(arg, args, &next, &p, error))
            return false;
    }
    // Tested before the command, so --help works without one and beside a wrong one.
    if (p.help) {
        o->command = CliCommand::Help;
        return true;
    }
    if (words.empty()) {
        *error = "no command given (cnf, soh, fetch or render)";
        return false;
    }
    // words[0] is the first plain word wherever it stands, so "--port 80 cnf" finds cnf. The match
    // is exact, letter case included.
    const auto command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                      [&](const Command &c) { return words[0] == c.name; });
    if (command == std::end(kCommands)) {
        *error = "unknown command '" + words[0] + "' (expected cnf, soh, fetch or render)";
        return false;
    }
    // Must be stored before the checks run, since they read the command back through Parsed.
    o->command = command->command;
    switch (o->command) {
    case CliCommand::Cnf:
    case CliCommand::Soh:
        return checkQuery(words, p, error);
    case CliCommand::Fetch:
        return checkFetch(words, p, error);
    case CliCommand::Render:
        return checkRender(words, p, error);
    // kCommands can't yield Help, so this case is here only to cover the remaining enumerator.
    case CliCommand::Help:
        break;
    }
    return true;
}
