/*
 * Resolves stream patterns against a catalogue by comparing station, channel and location as
 * trimmed fixed-size fields. Patterns are taken in turn, each scanning the whole catalogue, and a
 * matching record is copied to the result unless an entry with the same three codes is there
 * already.
 */
#include "cli/stream_match.h"

#include <cstring>
#include <string_view>

#include "cli/cli_text.h"
#include "util/glob.h"

namespace {

bool sameStream(const VEX_STREAM_NAME &a, const VEX_STREAM_NAME &b) {
    return cliTrimmedCode(a.sta, sizeof a.sta) == cliTrimmedCode(b.sta, sizeof b.sta) &&
           cliTrimmedCode(a.chn, sizeof a.chn) == cliTrimmedCode(b.chn, sizeof b.chn) &&
           cliTrimmedCode(a.loc, sizeof a.loc) == cliTrimmedCode(b.loc, sizeof b.loc);
}

} // namespace

bool cliStreamMatches(const VEX_STREAM_NAME &pattern, const VEX_STREAM_NAME &stream) {
    return utilGlobMatch(cliTrimmedCode(pattern.sta, sizeof pattern.sta),
                         cliTrimmedCode(stream.sta, sizeof stream.sta)) &&
           utilGlobMatch(cliTrimmedCode(pattern.chn, sizeof pattern.chn),
                         cliTrimmedCode(stream.chn, sizeof stream.chn)) &&
           utilGlobMatch(cliTrimmedCode(pattern.loc, sizeof pattern.loc),
                         cliTrimmedCode(stream.loc, sizeof stream.loc));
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
            // Set before the duplicate check, so a pattern whose streams were all taken earlier
            // still counts as matched: a pattern for every station's BHZ followed by one for
            // COLA's BHZ succeeds and adds COLA's record once.
            named = true;
            bool taken = false;
            for (const VEX_STREAM_CNF &kept : *streams)
                taken = taken || sameStream(kept.name, record.name);
            if (!taken)
                streams->push_back(record);
        }
        if (!named) {
            *unmatched = cliStreamText(pattern);
            // Streams found for earlier patterns stay in *streams, and later patterns are not
            // tried.
            return false;
        }
    }
    return true;
}
