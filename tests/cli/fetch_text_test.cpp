// fetch's text against the lines quaver-cli's old formatter makes of the same packets: the test
// reads the same request through the VEX client itself and writes every packet sample by sample
// through utilFormatIsoTime and std::to_chars, as the text sink did before it had a formatter of
// its own.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "cli/cli_text.h"
#include "cli_support.h"
#include "reference_lines.h"
#include "util/logio.h"
#include "vex/vex.h"

using namespace clitest;

namespace {

// The whole text of the request as the old formatter wrote it; empty when it could not be read.
std::string referenceFetch(int port, double begin, double end, const char *spec) {
    LOGIO log;
    logioInit(
        &log, nullptr, [](const char *) {}, "test");
    VexRequestPtr req(vexAllocSimpleDataRequest(begin, end, spec));
    if (!req)
        return "";
    req->format = VEX_FORMAT_GENERIC; // as fetch asks
    req->compress = VEX_COMPRESS_KEOCMP;
    req->policy = VEX_POLICY_MINGAP;
    VEX_PARAM par;
    vexInitDefaultPar(&par);
    par.port = port;
    par.lp = &log;
    VexConnectionPtr vc(vexInitiateDataRequest("127.0.0.1", &par, req.get()));
    if (!vc)
        return "";
    std::string text;
    for (;;) {
        VexReadStatus status = VEX_READ_AGAIN;
        const VEX_GENERIC_TS *p = vexReadGenericTS(vc.get(), &status);
        if (status == VEX_READ_DONE)
            return text;
        if (status != VEX_READ_PACKET || p->desc.type != 3 /* 32-bit samples */)
            return "";
        text += referenceLines(cliStreamText(p->name), p->tofs.seconds, vexSampleInterval(p->srate),
                               reinterpret_cast<const int32_t *>(p->data), p->nsamp);
    }
}

struct Window {
    const char *name;
    double begin;
    double end;
};

} // namespace

TEST(CliFetchText, EveryLineIsTheOldFormattersLineForTheSamePackets) {
    // Around the demo recording, and across midnight at the end of 1999.
    const Window windows[] = {{"demo", kT0 + 2700, kT0 + 4500}, {"1999", 946684500, 946685100}};
    for (const Window &w : windows) {
        HalodConfig config;
        config.mseedFiles = {QUAVER_DEMO_MSEED};
        const double from = w.begin - 100.0025; // samples off the window's bounds
        config.synthetic = {{"SYN", "HHZ", "00", 100, from, w.end + 100},
                            {"FORTY", "SHZ", "10", 40, from, w.end},
                            {"ODD", "BHZ", "", 20.000001, from, w.end},
                            {"SLOW", "VHZ", "", 0.1, from, w.end},
                            {"THIRD", "LHZ", "", 1.0 / 3, from, w.end}};
        config.packetSamples = 333;
        Halod halod(config);
        const std::string want = referenceFetch(halod.port(), w.begin, w.end, "*.*.*");
        ASSERT_FALSE(want.empty()) << w.name;
        const CliRun r = cli({"fetch", "--port", halod.portText(), "--begin",
                              std::to_string(w.begin), "--end", std::to_string(w.end), "*.*.*"});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.out.size(), want.size()) << w.name;
        EXPECT_TRUE(r.out == want)
            << w.name << ": the first difference at byte "
            << std::mismatch(r.out.begin(), r.out.end(), want.begin()).first - r.out.begin();
    }
}
