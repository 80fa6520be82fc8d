/*
 * Checks how a list of trace identities becomes a stream specifier and a time window request, and
 * how an arriving packet is led back to a trace. Position ties the parts together: entry k of the
 * request carries the codes of trace k, and FindTraceForPacket answers with such a position or
 * with -1. No server takes part; the tests compare plain values.
 */
#include "display/load_request.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vex/stream_name.h"

namespace {

// Each code must fit its field together with the terminating zero, since strcpy checks no length.
VEX_STREAM_NAME Name(const char *sta, const char *chn, const char *loc) {
    VEX_STREAM_NAME name;
    std::strcpy(name.sta, sta);
    std::strcpy(name.chn, chn);
    std::strcpy(name.loc, loc);
    return name;
}

TEST(LoadRequest, SpecifierJoinsCodesAsStored) {
    EXPECT_EQ(BuildStreamSpecifier({{"ABC", "BHZ", "00"}, {"DEF", "LHZ", "10"}}),
              "+ABC.BHZ.00+DEF.LHZ.10");
    // Blanks in a location are kept, so the specifier ends in two blanks and not in an empty last
    // part.
    EXPECT_EQ(BuildStreamSpecifier({{"ABC", "BHZ", "  "}}), "+ABC.BHZ.  ");
    EXPECT_EQ(BuildStreamSpecifier({}), "");
}

TEST(LoadRequest, OneEntryPerTraceGenericKeocmp) {
    VexRequestPtr request =
        BuildLoadRequest({{"ABC", "BHZ", "00"}, {"DEF", "LHZ", "  "}}, 100.0, 200.0);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->type, VEX_REQ_TWIND);
    EXPECT_EQ(request->format, VEX_FORMAT_GENERIC);
    EXPECT_EQ(request->compress, VEX_COMPRESS_KEOCMP);
    EXPECT_EQ(request->policy, VEX_POLICY_MINGAP);
    ASSERT_EQ(request->twind.size(), 2u);
    EXPECT_STREQ(request->twind[1].name.sta, "DEF");
    EXPECT_STREQ(request->twind[1].name.loc, "  ");
    EXPECT_EQ(request->twind[0].beg, 100.0);
    EXPECT_EQ(request->twind[0].end, 200.0);
}

TEST(LoadRequest, NoTraceGivesARequestWithoutEntries) {
    VexRequestPtr request = BuildLoadRequest({}, 100.0, 200.0);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->nreq(), 0u);
    EXPECT_EQ(request->compress, VEX_COMPRESS_KEOCMP);
}

TEST(LoadRequest, CodesWithSpecifierCharactersNameExactlyTheirStream) {
    // A server's code holding "+" or a separator must not split into other streams.
    std::vector<TraceIdentity> traces{
        {"A+B", "BHZ", "00"}, {"C.D", "L,Z", "0/"}, {"EFG", "HHZ", ""}};
    // One such character in any code turns all three into X: in the first trace only the station
    // holds "+", yet channel and location are replaced too. The trace still takes up a part of the
    // specifier. An empty location is allowed and leaves a trailing dot.
    EXPECT_EQ(BuildStreamSpecifier(traces), "+X.X.X+X.X.X+EFG.HHZ.");
    VexRequestPtr request = BuildLoadRequest(traces, 1.0, 2.0);
    ASSERT_TRUE(request);
    ASSERT_EQ(request->twind.size(), 3u);
    EXPECT_STREQ(request->twind[0].name.sta, "A+B");
    EXPECT_STREQ(request->twind[1].name.sta, "C.D");
    EXPECT_STREQ(request->twind[1].name.chn, "L,Z");
    EXPECT_STREQ(request->twind[1].name.loc, "0/");
    EXPECT_STREQ(request->twind[2].name.loc, "");
}

TEST(PacketMatch, CaseRules) {
    // The expected number of each case is an index into this list. Traces 0 and 1 differ only in
    // letter case, so a match shows which one the search meets first.
    const std::vector<TraceIdentity> traces{
        {"ABC", "BHZ", "00"}, {"abc", "bhz", "00"}, {"DEF", "LHZ", "ab"}, {"GHI", "HHZ", "  "}};
    struct Case {
        const char *sta, *chn, *loc;
        int trace;
    } cases[] = {
        {"ABC", "BHZ", "00", 0},
        {"abc", "bhz", "00", 0}, // matches both traces: the first takes it
        {"aBc", "BhZ", "00", 0},
        {"DEF", "LHZ", "ab", 2},
        {"def", "lhz", "ab", 2},  // station and channel ignore case
        {"DEF", "LHZ", "AB", -1}, // the location does not
        {"GHI", "HHZ", "  ", 3},
        {"GHI", "HHZ", "", -1},
        {"XYZ", "BHZ", "00", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindTraceForPacket(traces, Name(c.sta, c.chn, c.loc)), c.trace)
            << c.sta << "." << c.chn << "." << c.loc;
}

} // namespace
