/*
 * Follows a data request from its text to the bytes on the socket. Specifier strings are expanded
 * into stream names, these become the entries of a request, and the request is then matched
 * against streams, cleared, packed, printed and sent. The expected values are spelled out as
 * literals, frames or a golden file, so a change of a default, a text or the byte order shows up
 * here. The sending tests use a socket pair, where the frame sequence numbers depend on what the
 * handle has sent before.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "support.h"
#include "support/golden.h"
#include "util/time.h"

using namespace vextest;

namespace {

struct SpecCase {
    const char *text;
    std::vector<std::array<const char *, 3>> streams; // empty with valid=false: null result
    bool valid;
};

class SpecifierTest : public testing::TestWithParam<SpecCase> {};

TEST_P(SpecifierTest, ExpandsToStreamsInTextOrder) {
    const SpecCase &c = GetParam();
    auto names = vexExpandStreamNameSpecifier(c.text);
    // Stops the test on a mismatch, since the lines below dereference the result.
    ASSERT_EQ(names.has_value(), c.valid);
    if (!c.valid)
        return;
    ASSERT_EQ(names->size(), c.streams.size());
    for (size_t i = 0; i < c.streams.size(); ++i) {
        EXPECT_STREQ((*names)[i].sta, c.streams[i][0]) << c.text << " #" << i;
        EXPECT_STREQ((*names)[i].chn, c.streams[i][1]) << c.text << " #" << i;
        EXPECT_STREQ((*names)[i].loc, c.streams[i][2]) << c.text << " #" << i;
        const char zero[6] = {};
        // Compared as raw memory because a string comparison would stop at the first zero byte and
        // miss garbage behind it.
        EXPECT_EQ(std::memcmp((*names)[i].spare, zero, 6), 0);
    }
}

// Fields are cut to 7, 3 and 2 characters, so ABCDEFGHIJ.BHZZ.0012 gives ABCDEFG, BHZ and 00. A
// missing location becomes two blanks and a fourth field is dropped. A null text means one
// all-wildcard stream, while an empty text or bare plus signs are valid and give none. One entry
// without a channel, as in ABC.BHZ+DEF, makes the whole text invalid.
INSTANTIATE_TEST_SUITE_P(
    Table, SpecifierTest,
    testing::Values(
        SpecCase{"+ABC.BHZ.00+DEF,LHZ", {{"ABC", "BHZ", "00"}, {"DEF", "LHZ", "  "}}, true},
        SpecCase{"ABCDEFGHIJ.BHZZ.0012", {{"ABCDEFG", "BHZ", "00"}}, true},
        SpecCase{nullptr, {{"*", "*", "*"}}, true}, SpecCase{"", {}, true},
        SpecCase{"++", {}, true},
        SpecCase{"A:B;C+D/E\\F+G.H.I.J", {{"A", "B", "C"}, {"D", "E", "F"}, {"G", "H", "I"}}, true},
        SpecCase{"ABC", {}, false}, SpecCase{"ABC.BHZ+DEF", {}, false}));

// Case counts here and no wildcard is tried, unlike the matching of request entries in
// vexRequestCovers.
TEST(StreamName, MatchComparesAllThreeFieldsExactly) {
    VEX_STREAM_NAME a = streamName("ABC", "BHZ", "00");
    VEX_STREAM_NAME b = a;
    EXPECT_TRUE(vexStreamMatch(&a, &b));
    b = streamName("ABC", "BHZ", "01");
    EXPECT_FALSE(vexStreamMatch(&a, &b));
    b = streamName("abc", "BHZ", "00");
    EXPECT_FALSE(vexStreamMatch(&a, &b));
    b = streamName("ABC", "BHN", "00");
    EXPECT_FALSE(vexStreamMatch(&a, &b));
}

// Each field of the stream must fit the same entry, with * for any run of characters and ? for a
// single one; one fitting entry is enough. So C?LA.LH?.0* covers CXLA, LHE, 0, and in
// X.Y.Z+*.LHZ.* the second entry covers ANY.
TEST(Request, CoversTheStreamsItsEntriesName) {
    struct Case {
        const char *spec; // entries of the request
        VEX_STREAM_NAME stream;
        bool covered;
    } cases[] = {
        {"COLA.LHZ.00", streamName("COLA", "LHZ", "00"), true},
        {"COLA.LHZ.00", streamName("EVIL", "XXX", "99"), false},
        {"COLA.LHZ.00", streamName("COLA", "LHZ", "10"), false},
        {"COLA.LHZ.00", streamName("COLA", "LHN", "00"), false},
        {"COLA.LHZ.00", streamName("COL", "LHZ", "00"), false},
        {"cola.lhz.00", streamName("COLA", "LHZ", "00"), true}, // as servers match entries
        {"COLA.LHZ", streamName("COLA", "LHZ", ""), true},      // blank location either way
        {"COLA.LHZ.", streamName("COLA", "LHZ", "  "), true},
        {"COLA.*.*", streamName("COLA", "BHN", "10"), true},
        {"COLA.*.*", streamName("COLB", "BHN", "10"), false},
        {"C?LA.LH?.0*", streamName("CXLA", "LHE", "0"), true},
        {"X.Y.Z+*.LHZ.*", streamName("ANY", "LHZ", "00"), true},
        {"", streamName("COLA", "LHZ", "00"), false}, // a request for nothing covers nothing
    };
    for (const Case &c : cases) {
        // The window 0 to 1 is only filler: the check below is given a stream name and no time.
        VexRequestPtr req(vexAllocSimpleDataRequest(0, 1, c.spec));
        ASSERT_TRUE(req) << c.spec;
        EXPECT_EQ(vexRequestCovers(req.get(), &c.stream), c.covered)
            << c.spec << " vs " << vexStreamText(&c.stream);
    }
    // A sequence-number request names stations.
    VEX_DATA_REQUEST seq;
    // Such an entry has a station pattern but no channel or location, so CO* covers COLA whatever
    // its other two fields are.
    seq.type = VEX_REQ_SEQNO;
    seq.seqno.resize(1);
    std::strcpy(seq.seqno[0].sta, "CO*");
    VEX_STREAM_NAME cola = streamName("COLA", "LHZ", "00");
    VEX_STREAM_NAME evil = streamName("EVIL", "LHZ", "00");
    EXPECT_TRUE(vexRequestCovers(&seq, &cola));
    EXPECT_FALSE(vexRequestCovers(&seq, &evil));
}

// The one window is copied into each entry, and policy, format and compression get their defaults
// without the caller setting them.
TEST(Request, SimpleRequestHasTheGivenWindowAndDefaults) {
    VexRequestPtr req(vexAllocSimpleDataRequest(100.0, 200.0, "+ABC.BHZ.00+DEF,LHZ"));
    ASSERT_TRUE(req);
    EXPECT_EQ(req->type, VEX_REQ_TWIND);
    EXPECT_EQ(req->policy, 2u);
    EXPECT_EQ(req->format, 1u);
    EXPECT_EQ(req->compress, 5u);
    ASSERT_EQ(req->nreq(), 2u);
    for (const VEX_TWIND_REQ &e : req->twind) {
        EXPECT_EQ(e.beg, 100.0);
        EXPECT_EQ(e.end, 200.0);
        EXPECT_EQ(e.status, 0u);
    }
    EXPECT_STREQ(req->twind[1].name.loc, "  ");
}

// A single bad entry fails the whole request, so a caller gets null and not a request for the
// valid part.
TEST(Request, InvalidSpecifierBuildsNoRequest) {
    EXPECT_EQ(vexAllocSimpleDataRequest(100.0, 200.0, "ABC"), nullptr);
    EXPECT_EQ(AllocSimpleTwindRequest("X.Y+Z"), nullptr);
}

// The two allocators differ in their times: the default request runs from the newest data with no
// end, while AllocSimpleTwindRequest leaves both times unset for the caller to fill in.
TEST(Request, DefaultRequestIsEverythingFromNewestForever) {
    VexRequestPtr req(vexAllocDefaultDataRequest());
    ASSERT_TRUE(req);
    ASSERT_EQ(req->nreq(), 1u);
    EXPECT_STREQ(req->twind[0].name.sta, "*");
    EXPECT_STREQ(req->twind[0].name.loc, "*");
    EXPECT_EQ(req->twind[0].beg, VEX_TIME_NEWEST);
    EXPECT_EQ(req->twind[0].end, VEX_TIME_FOREVER);

    VexRequestPtr unset(AllocSimpleTwindRequest("A.B"));
    ASSERT_TRUE(unset);
    EXPECT_EQ(unset->twind[0].beg, VEX_TIME_UNSET);
    EXPECT_EQ(unset->twind[0].end, VEX_TIME_UNSET);
}

TEST(Request, ClearAndFreeRestoreDefaultsAndAcceptNull) {
    VexRequestPtr req(vexAllocSimpleDataRequest(1, 2, "A.B"));
    req->policy = 3;
    req->compress = 2;
    // Clearing empties the request in place and puts the settings back to their defaults, but the
    // type becomes 0, not time window. The object stays allocated and is still owned by req.
    vexClearDataRequest(req.get());
    EXPECT_EQ(req->type, 0u);
    EXPECT_EQ(req->policy, 2u);
    EXPECT_EQ(req->compress, 5u);
    EXPECT_EQ(req->nreq(), 0u);
    EXPECT_EQ(vexFreeDataRequest(nullptr), nullptr);
    // Ownership is given up first, as the smart pointer would otherwise free the request a second
    // time. The null result lets a caller overwrite its pointer in the same statement.
    EXPECT_EQ(vexFreeDataRequest(req.release()), nullptr);
}

TEST(Request, EntriesRoundTripThroughTheirWireForm) {
    VEX_TWIND_REQ tw{streamName("ABCDEFG", "BHZ", "00"), 1267253400.0, -4.0, 2};
    // One buffer serves both kinds of entry, so VEX_SEQNO_WIRE_LEN must not be less than
    // VEX_TWIND_WIRE_LEN.
    uint8_t buf[VEX_SEQNO_WIRE_LEN];
    ASSERT_EQ(vexPackTwindReq(buf, &tw), VEX_TWIND_WIRE_LEN);
    VEX_TWIND_REQ back;
    ASSERT_TRUE(vexUnpackTwindReq(buf, VEX_TWIND_WIRE_LEN, &back));
    EXPECT_TRUE(vexStreamMatch(&back.name, &tw.name));
    EXPECT_EQ(back.beg, tw.beg);
    EXPECT_EQ(back.end, tw.end);
    // The status went in as 2 and comes back as 0: it does not survive the round trip.
    EXPECT_EQ(back.status, 0u);
    EXPECT_FALSE(vexUnpackTwindReq(buf, VEX_TWIND_WIRE_LEN - 1, &back));

    VEX_SEQNO_REQ sq;
    std::strcpy(sq.sta, "COLA");
    sq.beg = {0x12345678u, 0x0102030405060708ull};
    sq.end = {uint32_t(VEX_SEQNO_FOREVER), 0};
    ASSERT_EQ(vexPackSeqnoReq(buf, &sq), VEX_SEQNO_WIRE_LEN);
    // Numbers go out with the high byte first. The station takes bytes 0 to 6, so the signature
    // 0x12345678 starts at 7 with 0x12 and the 8-byte counter at 11 with 0x01.
    EXPECT_EQ(buf[7], 0x12);
    EXPECT_EQ(buf[11], 0x01);
    VEX_SEQNO_REQ sqBack;
    ASSERT_TRUE(vexUnpackSeqnoReq(buf, VEX_SEQNO_WIRE_LEN, &sqBack));
    EXPECT_STREQ(sqBack.sta, "COLA");
    EXPECT_EQ(sqBack.beg.counter, sq.beg.counter);
    EXPECT_EQ(sqBack.end.signature, sq.end.signature);
    EXPECT_FALSE(vexUnpackSeqnoReq(buf, 30, &sqBack));
}

// Codes outside a table give the text UNKNOWN, never null, so the result can be printed directly.
TEST(Request, CodeTextsAndUnknown) {
    EXPECT_STREQ(vexRequestTypeString(2), "time window");
    EXPECT_STREQ(vexRequestTypeString(3), "UNKNOWN");
    EXPECT_STREQ(vexPolicyString(3), "minimal delay");
    EXPECT_STREQ(vexFormatString(2), "native");
    EXPECT_STREQ(vexCompressString(2), "keocmp");
    EXPECT_STREQ(vexCompressString(5), "gzip");
    EXPECT_STREQ(vexCompressString(6), "UNKNOWN");
}

TEST(RequestPrint, WritesTheExactLines) {
    LogCapture log;
    VexRequestPtr req(vexAllocSimpleDataRequest(1267253400.5, -4.0, "COLA.LHZ.00+X.Y"));
    // Negative times are codes. As an end, -4 prints as forever and -2 as the beginning of the
    // disk loop; the begin is expected in whatever form utilTimeToText gives it.
    req->twind[1].beg = -1.0;
    req->twind[1].end = -2.0;
    req->compress = 2;
    req->policy = 9;
    vexPrintDataRequest(log.log(), 7, req.get());
    std::vector<std::string> expected = {
        "*** beg VEX_DATA_REQUEST ***",
        "       type = 2 (time window)",
        "     policy = 9 (UNKNOWN)",
        "     format = 1 (generic)",
        "   compress = 2 (keocmp)",
        "       nreq = 2",
        "   1: 'COLA'.'LHZ'.'00' " + std::string(utilTimeToText(1267253400.5, 0, nullptr)) +
            " <       forever     >",
        "   2: 'X'.'Y'.'  ' " + std::string(utilTimeToText(-1.0, 0, nullptr)) +
            " <  beg of disk loop >",
        "*** end VEX_DATA_REQUEST ***",
    };
    EXPECT_EQ(log.lines(), expected);
    // The expected lines above call utilTimeToText themselves, so this literal is what ties the
    // time format down.
    EXPECT_EQ(std::string(utilTimeToText(1267253400.5, 0, nullptr)), "2010:058-06:50:00.500");

    // The request is printed at level 7, which a log capturing up to 6 must drop completely.
    LogCapture quiet(6);
    vexPrintDataRequest(quiet.log(), 7, req.get());
    EXPECT_TRUE(quiet.lines().empty());
}

TEST(RequestPrint, SequenceNumberEntries) {
    LogCapture log;
    VEX_DATA_REQUEST req;
    req.type = VEX_REQ_SEQNO;
    VEX_SEQNO_REQ e;
    std::strcpy(e.sta, "COLA");
    // The counter is printed as two halves of eight hex digits, so 0x0000000100000002 becomes
    // 00000001 00000002 after the signature 00000abc.
    e.beg = {0xabcu, 0x0000000100000002ull};
    e.end = {uint32_t(-2), 0};
    req.seqno.push_back(e);
    e.beg = {0, 0};
    e.end = {uint32_t(-3), 0};
    req.seqno.push_back(e);
    // Only the begin changes; the end still holds the code -3 from the second entry, so both print
    // forever.
    e.beg = {uint32_t(-1), 0};
    req.seqno.push_back(e);
    vexPrintDataRequest(log.log(), 7, &req);
    auto lines = log.lines();
    // Six header lines, three entries and the closing line.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[1], "       type = 1 (sequence number)");
    EXPECT_EQ(lines[5], "       nreq = 3");
    EXPECT_EQ(lines[6], "   1: COLA 00000abc 00000001 00000002 [    end of disk loop    ]");
    EXPECT_EQ(lines[7], "   2: COLA [    undefined seqno     ] [        forever         ]");
    EXPECT_EQ(lines[8], "   3: COLA [    beg of disk loop    ] [        forever         ]");
    EXPECT_EQ(lines[9], "*** end VEX_DATA_REQUEST ***");
}

TEST(Request, GoldenRequestIsEncodedByteForByte) {
    std::vector<uint8_t> golden = golden::readHex(QUAVER_GOLDEN_DIR "/request.hex");
    SocketPair pair;
    WeftPtr wh(weftAdoptSocket(pair.client, nullptr, nullptr, 0));
    ASSERT_TRUE(wh);
    pair.releaseClient();
    // The golden frames follow the handshake, which took sequence number 0.
    ASSERT_TRUE(weftSendEmptyMessage(wh.get(), WEFT_TYPE_HANDSHAKE));
    // Takes the handshake frame out of the socket, so that the next read starts at the first byte
    // of the request.
    ASSERT_EQ(pair.read(24).size(), 24u);

    VexRequestPtr req(vexAllocSimpleDataRequest(1267253400.0, 1267254000.0, "COLA.LHZ.00"));
    req->format = VEX_FORMAT_GENERIC;
    req->compress = VEX_COMPRESS_KEOCMP;
    ASSERT_TRUE(vexWeftSendDataRequest(wh.get(), req.get()));
    EXPECT_EQ(pair.read(golden.size()), golden);
    EXPECT_TRUE(pair.read(1, 50).empty()) << "nothing after the closing frame";
}

// An empty specifier is a valid request with no entries, so the settings are followed directly by
// the closing null frame.
TEST(Request, EmptyRequestSendsSettingsAndClosingFrame) {
    SocketPair pair;
    WeftPtr wh(weftAdoptSocket(pair.client, nullptr, nullptr, 0));
    ASSERT_TRUE(wh);
    pair.releaseClient();
    VexRequestPtr req(vexAllocSimpleDataRequest(1, 2, ""));
    ASSERT_TRUE(req);
    EXPECT_EQ(req->nreq(), 0u);
    ASSERT_TRUE(vexWeftSendDataRequest(wh.get(), req.get()));
    std::vector<uint8_t> expected;
    auto add = [&](std::vector<uint8_t> f) { expected.insert(expected.end(), f.begin(), f.end()); };
    // Order matters as much as content. No handshake is sent here, so the frames are numbered from
    // 0 to 3, and the values 1, 5 and 2 are the defaults for format, compression and policy.
    add(frameBytes(VEX_TYPE_REQ_FORMAT, u32Bytes(1), 0));
    add(frameBytes(VEX_TYPE_REQ_COMPRESS, u32Bytes(5), 1));
    add(frameBytes(VEX_TYPE_REQ_POLICY, u32Bytes(2), 2));
    add(frameBytes(WEFT_TYPE_NULL, u32Bytes(0), 3));
    EXPECT_EQ(pair.read(expected.size()), expected);
}

} // namespace
