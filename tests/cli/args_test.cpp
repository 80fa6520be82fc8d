// Command lines quaver-cli refuses before contacting anyone, and its help.

#include <gtest/gtest.h>

#include "cli/cli_main.h"
#include "cli_support.h"

using namespace clitest;

namespace {

// One command line without the program's name, which cli() puts in front.
struct BadLine {
    std::vector<std::string> args;
    const char *message; ///< part of the message expected on standard error
};

} // namespace

// Each row must fail while the arguments are being checked. Ports are bounded before they are
// narrowed: 104672 would wrap to 39136 in sixteen bits and look valid. With --follow the end is
// not only unnecessary but refused, so the row with --follow and --begin alone gets as far as the
// missing stream name.
TEST(CliArgs, BadCommandLinesGiveAMessageAndStatusTwo) {
    // A valid window of ten minutes for the rows whose mistake lies elsewhere. Its begin is
    // 1267253400 in seconds since 1970, so the row ending at 1267253300 ends 100 seconds too
    // early.
    const std::string b = "--begin=2010-02-27T06:50:00Z", e = "--end=2010-02-27T07:00:00Z";
    const BadLine cases[] = {
        {{}, "no command given"},
        {{"list"}, "unknown command 'list'"},
        {{"fetch", "--end", "1267253400", "COLA.LHZ"}, "fetch needs --begin"},
        {{"fetch", "--begin", "1267253400", "COLA.LHZ"}, "fetch needs --end"},
        {{"fetch", "--begin", "yesterday", e, "COLA.LHZ"}, "bad time for --begin: 'yesterday'"},
        {{"fetch", b, "--end", "2010-02-30T00:00:00", "COLA.LHZ"}, "bad time for --end"},
        {{"fetch", b, "--end", "1267253300", "COLA.LHZ"}, "the end of the window lies before"},
        {{"fetch", b, e}, "fetch needs a stream name specifier"},
        {{"fetch", b, e, "COLA"}, "bad stream name specifier 'COLA'"},
        {{"fetch", b, e, "COLA.LHZ+ABC"}, "bad stream name specifier"},
        {{"fetch", b, e, "+"}, "bad stream name specifier"},
        {{"fetch", b, e, "COLA.LHZ", "ABC.BHZ"}, "unexpected argument 'ABC.BHZ'"},
        {{"cnf", "--port", "0"}, "bad port '0'"},
        {{"cnf", "--port", "65536"}, "bad port '65536'"},
        {{"cnf", "--port", "70000"}, "bad port '70000' (expected a number from 1 to 65535)"},
        {{"soh", "--port=104672"}, "bad port '104672'"},
        {{"cnf", "--port", "12ab"}, "bad port '12ab'"},
        {{"soh", "--port=-1"}, "bad port '-1'"},
        {{"cnf", "--port"}, "option --port needs a value"},
        {{"cnf", "--server", ""}, "option --server needs a host name"},
        {{"cnf", "--timeout", "0"}, "bad time-out '0'"},
        {{"cnf", "--timeout", "soon"}, "bad time-out 'soon'"},
        {{"cnf", "--verbos"}, "unknown option '--verbos'"},
        {{"cnf", "extra"}, "unexpected argument 'extra' after cnf"},
        {{"cnf", b}, "option --begin belongs to fetch, not to cnf"},
        {{"soh", "-o", "x.mseed"}, "option -o belongs to fetch"},
        {{"fetch", b, e, "-o", "x.mseed", "--record-length", "1024", "A.B"}, "bad record length"},
        {{"fetch", b, e, "-o", "x.mseed", "--encoding", "steim1", "A.B"}, "bad encoding"},
        {{"fetch", "--follow", e, "COLA.LHZ"}, "option --end can't be used with --follow"},
        {{"fetch", "--follow", b, e, "COLA.LHZ"}, "option --end can't be used with --follow"},
        {{"fetch", "--follow", b}, "fetch needs a stream name specifier"},
        {{"render", "--follow", b, e, "-o", "x.png", "A.B"}, "option --follow belongs to fetch"},
        {{"soh", "--follow"}, "option --follow belongs to fetch, not to soh"},
    };
    for (const BadLine &c : cases) {
        const CliRun r = cli(c.args);
        std::string line;
        // Joins the arguments so that a failure shows which row it belongs to.
        for (const std::string &a : c.args)
            line += a + " ";
        EXPECT_EQ(r.status, CLI_EXIT_USAGE) << line;
        // Only a part of the message is compared, but it must follow the program's name directly.
        EXPECT_NE(r.err.find(std::string("quaver-cli: ") + c.message), std::string::npos)
            << line << "\n"
            << r.err;
        // Standard output stays empty, so a script reading it never takes an error for data.
        EXPECT_TRUE(r.out.empty()) << line;
    }
}

// Help wins over the checks of the command it stands with: fetch has neither a window nor a stream
// name here, yet the status is 0 and nothing goes to standard error.
TEST(CliArgs, HelpPrintsTheUsage) {
    for (const char *help : {"--help", "-h"}) {
        const CliRun r = cli({"fetch", help});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("usage: quaver-cli cnf"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("--timeout SECONDS"), std::string::npos);
        EXPECT_TRUE(r.err.empty());
    }
}
