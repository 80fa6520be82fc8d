// render --mseed: the streams of miniSEED files instead of a server's, drawn as the trace window
// draws files it has opened. Each stream of the files is a trace; the specifier's patterns pick
// them as they pick a server's streams; the window defaults to the data's extent.

#include "cli/render_command.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "cli/cli_exit.h"
#include "cli/cli_message.h"
#include "cli/cli_text.h"
#include "cli/render_picture.h"
#include "cli/stream_match.h"
#include "display/view_window.h"
#include "files/file_load.h"

namespace {

template <size_t N> void copyCode(char (&out)[N], const std::string &code) {
    const size_t n = std::min(code.size(), N - 1);
    std::memcpy(out, code.data(), n);
    std::memset(out + n, 0, N - n);
}

// The traces as a catalogue the patterns are matched against, in the files' order.
std::vector<VEX_STREAM_CNF> catalogueOf(const std::vector<std::unique_ptr<CTrace>> &traces) {
    std::vector<VEX_STREAM_CNF> records(traces.size());
    for (size_t i = 0; i < traces.size(); ++i) {
        copyCode(records[i].name.sta, traces[i]->m_station);
        copyCode(records[i].name.chn, traces[i]->m_channel);
        copyCode(records[i].name.loc, traces[i]->m_location);
    }
    return records;
}

bool sameName(const VEX_STREAM_NAME &a, const VEX_STREAM_NAME &b) {
    return std::strncmp(a.sta, b.sta, sizeof a.sta) == 0 &&
           std::strncmp(a.chn, b.chn, sizeof a.chn) == 0 &&
           std::strncmp(a.loc, b.loc, sizeof a.loc) == 0;
}

// The traces the matched streams name, in the order of the matches; the others are dropped.
std::vector<std::unique_ptr<CTrace>> picked(std::vector<std::unique_ptr<CTrace>> traces,
                                            const std::vector<VEX_STREAM_CNF> &all,
                                            const std::vector<VEX_STREAM_CNF> &matched) {
    std::vector<std::unique_ptr<CTrace>> out;
    for (const VEX_STREAM_CNF &m : matched)
        for (size_t i = 0; i < all.size(); ++i)
            if (traces[i] && sameName(all[i].name, m.name))
                out.push_back(std::move(traces[i]));
    return out;
}

} // namespace

int cliRunRenderFiles(const CliOptions &o, FILE *err) {
    MseedFileData data = ReadMseedFiles(o.mseedFiles);
    for (const std::string &problem : data.problems)
        cliMessage(err, "render: %s", problem.c_str());
    const std::optional<std::vector<VEX_STREAM_NAME>> patterns =
        vexExpandStreamNameSpecifier(o.specifier.c_str());
    if (!patterns) {
        cliMessage(err, "render: bad stream name specifier '%s'", o.specifier.c_str());
        return CLI_EXIT_USAGE;
    }
    const std::vector<VEX_STREAM_CNF> all = catalogueOf(data.traces);
    std::vector<VEX_STREAM_CNF> matched;
    std::string unmatched;
    if (!cliMatchStreams(*patterns, all, &matched, &unmatched)) {
        cliMessage(err, "render: no stream of the files matches %s", unmatched.c_str());
        return CLI_EXIT_FAILURE;
    }
    std::vector<std::unique_ptr<CTrace>> traces = picked(std::move(data.traces), all, matched);
    CliOptions window = o;
    const TimeWindow extent = TimeExtentOf(traces);
    if (!o.beginGiven)
        window.begin = extent.begin;
    if (!o.endGiven)
        window.end = extent.end;
    if (!(window.end > window.begin)) {
        cliMessage(err, "render needs a window that ends after it begins");
        return CLI_EXIT_USAGE;
    }
    const RenderResult result = cliRenderFilePicture(window, std::move(traces));
    if (!result.written) {
        cliMessage(err, "%s", result.error.c_str());
        return CLI_EXIT_FAILURE;
    }
    if (result.samples == 0)
        cliMessage(err, "render: the files hold no samples between %s and %s; the traces are empty",
                   cliTimeText(window.begin).c_str(), cliTimeText(window.end).c_str());
    return CLI_EXIT_OK;
}
