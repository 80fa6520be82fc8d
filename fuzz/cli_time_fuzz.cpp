// libFuzzer target for quaver-cli's command line: the input is split at NUL bytes into the
// arguments after the program name. Times are read by the same parser, which is also given the
// whole input as one text: a time it accepts is finite, not before 1970, and reads back from its
// printed form to the microsecond.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "cli/cli_text.h"

namespace {

// The printed form has four year digits up to here.
constexpr double kLastPrintable = 253402300799.0;

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

void parseTime(const std::string &text) {
    double t = -1;
    if (!cliParseTime(text.c_str(), &t))
        return;
    check(std::isfinite(t) && t >= 0);
    if (t > kLastPrintable)
        return;
    const std::string printed = cliTimeText(t);
    double back = -1;
    check(cliParseTime(printed.c_str(), &back));
    check(std::fabs(back - t) <= 1e-6 + t * 1e-15);
}

void parseArgs(const uint8_t *data, size_t size) {
    std::vector<std::string> words{"quaver-cli"};
    std::string word;
    for (size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += char(data[i]);
        }
    }
    words.push_back(word);
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    CliOptions options;
    std::string error;
    if (!cliParseArgs(int(words.size()), argv.data(), &options, &error)) {
        check(!error.empty());
        return;
    }
    check(options.port >= 1 && options.port <= 65535);
    check(options.timeoutSec > 0 && std::isfinite(options.timeoutSec));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    parseTime(std::string(reinterpret_cast<const char *>(data), size));
    parseArgs(data, size);
    return 0;
}
