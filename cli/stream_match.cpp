#include "cli/stream_match.h"

#include <cstring>
#include <string_view>

#include "cli/cli_text.h"
#include "util/glob.h"

namespace {

std::string_view trimmed(const char *code, size_t width) {
    size_t n = strnlen(code, width);
    while (n > 0 && code[n - 1] == ' ')
        --n;
    return std::string_view(code, n);
}

bool sameStream(const VEX_STREAM_NAME &a, const VEX_STREAM_NAME &b) {
    return trimmed(a.sta, sizeof a.sta) == trimmed(b.sta, sizeof b.sta) &&
           trimmed(a.chn, sizeof a.chn) == trimmed(b.chn, sizeof b.chn) &&
           trimmed(a.loc, sizeof a.loc) == trimmed(b.loc, sizeof b.loc);
}

} // namespace

bool cliStreamMatches(const VEX_STREAM_NAME &pattern, const VEX_STREAM_NAME &stream) {
    return utilGlobMatch(trimmed(pattern.sta, sizeof pattern.sta),
                         trimmed(stream.sta, sizeof stream.sta)) &&
           utilGlobMatch(trimmed(pattern.chn, sizeof pattern.chn),
                         trimmed(stream.chn, sizeof stream.chn)) &&
           utilGlobMatch(trimmed(pattern.loc, sizeof pattern.loc),
                         trimmed(stream.loc, sizeof stream.loc));
}

bool cliMatchStreams(const std::vector<VEX_STREAM_NAME> &patterns,
                     const std::vector<VEX_STREAM_CNF> &catalogue,
                     std::vector<VEX_STREAM_CNF> *streams, std::string *unmatched) {
    streams->clear();
    for (const VEX_STREAM_NAME &pattern : patterns) {
        bool named = false;
        for (const VEX_STREAM_CNF &record : catalogue) {
            if (!cliStreamMatches(pattern, record.name))
                continue;
            named = true;
            bool taken = false;
            for (const VEX_STREAM_CNF &kept : *streams)
                taken = taken || sameStream(kept.name, record.name);
            if (!taken)
                streams->push_back(record);
        }
        if (!named) {
            *unmatched = cliStreamText(pattern);
            return false;
        }
    }
    return true;
}
