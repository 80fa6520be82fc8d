// Which of a server's streams a specifier names, wildcards included.

#include <gtest/gtest.h>

#include <cstring>

#include "cli/cli_text.h"
#include "cli/stream_match.h"

namespace {

// A name that does not parse is reported with its text, but the test goes on.
VEX_STREAM_NAME nameOf(const char *text) {
    VEX_STREAM_NAME name;
    EXPECT_TRUE(vexParseStreamName(text, &name)) << text;
    return name;
}

VEX_STREAM_CNF recordOf(const char *text) {
    VEX_STREAM_CNF record;
    record.name = nameOf(text);
    return record;
}

// Gives the matched names as text, in the matcher's order, and an empty list when the matcher
// fails; unmatched then tells which piece was at fault. The specifier must be one that expands, as
// the result is dereferenced unchecked.
std::vector<std::string> match(const char *specifier, const std::vector<VEX_STREAM_CNF> &catalogue,
                               std::string *unmatched = nullptr) {
    std::vector<VEX_STREAM_CNF> streams;
    std::string missing;
    const bool ok =
        cliMatchStreams(*vexExpandStreamNameSpecifier(specifier), catalogue, &streams, &missing);
    if (unmatched)
        *unmatched = missing;
    std::vector<std::string> texts;
    if (ok)
        for (const VEX_STREAM_CNF &s : streams)
            texts.push_back(cliStreamText(s.name));
    return texts;
}

} // namespace

TEST(StreamMatch, WildcardsCaseAndBlanks) {
    struct Case {
        const char *pattern;
        const char *stream;
        bool matches;
    };
    // A pattern has to cover the whole code: A*C takes ABBBC but not ABBBCD, and ? stands for
    // exactly one character, so it does not take AB.
    const Case cases[] = {
        {"COLA.LHZ.00", "COLA.LHZ.00", true}, {"cola.lhz.00", "COLA.LHZ.00", true},
        {"COLA.LHZ", "COLA.LHZ.00", false}, // two parts name the blank location
        {"COLA.LHZ", "COLA.LHZ", true},       {"COLA.LHZ.*", "COLA.LHZ", true},
        {"COLA.LHZ.*", "COLA.LHZ.10", true},  {"CO*.L?Z.0?", "COLA.LHZ.00", true},
        {"*.?HZ.*", "ABC.BHZ.10", true},      {"*.?HZ.*", "ABC.BHN.10", false},
        {"A*C.BHZ", "ABBBC.BHZ", true},       {"A*C.BHZ", "ABBBCD.BHZ", false},
        {"?.BHZ", "AB.BHZ", false},           {"COL.LHZ.00", "COLA.LHZ.00", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cliStreamMatches(nameOf(c.pattern), nameOf(c.stream)), c.matches)
            << c.pattern << " ~ " << c.stream;

    // Trailing blanks of a fixed-width field are not part of the code.
    VEX_STREAM_NAME padded = nameOf("AB.BHZ.00");
    // Written straight into the field to keep the blanks: two letters, five blanks and the
    // terminator fill its 8 bytes.
    std::strcpy(padded.sta, "AB     ");
    EXPECT_TRUE(cliStreamMatches(nameOf("AB.BHZ.00"), padded));
    EXPECT_TRUE(cliStreamMatches(nameOf("A?.BHZ.00"), padded));
}

TEST(StreamMatch, OneStreamEachInTheOrderOfThePieces) {
    const std::vector<VEX_STREAM_CNF> catalogue = {recordOf("ABC.BHN.00"), recordOf("ABC.BHZ.00"),
                                                   recordOf("COLA.LHZ.00"), recordOf("DEF.BHZ.00")};
    // The pieces set the order, so COLA comes first although it is third in the catalogue; within
    // the wildcard piece the catalogue's order holds, BHN before BHZ.
    EXPECT_EQ(match("COLA.LHZ.00+ABC.*.00", catalogue),
              (std::vector<std::string>{"COLA.LHZ.00", "ABC.BHN.00", "ABC.BHZ.00"}));
    // A stream named twice, by two pieces or twice by one, is drawn once, where first named.
    EXPECT_EQ(match("*.BHZ.00+ABC.BHZ.00+ABC.BHN.00+ABC.BH?.00", catalogue),
              (std::vector<std::string>{"ABC.BHZ.00", "DEF.BHZ.00", "ABC.BHN.00"}));

    std::string unmatched;
    // One piece without a match fails the whole request, even though the pieces on both sides of
    // it match.
    EXPECT_TRUE(match("ABC.BHZ.00+XYZ.B*+DEF.BHZ.00", catalogue, &unmatched).empty());
    // The piece had only two parts, so it is reported with the blank location written as dashes.
    EXPECT_EQ(unmatched, "XYZ.B*.--");
    EXPECT_TRUE(match("ABC.BHZ.00", {}, &unmatched).empty());
    EXPECT_EQ(unmatched, "ABC.BHZ.00");
}
