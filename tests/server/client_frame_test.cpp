// halod's reading of client frames from raw bytes: whole frames only once every byte is there,
// framing faults refused as soon as they show, payloads checked against their frame type.

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "server/client_frame.h"
#include "transport/pack.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds client frames byte by byte and feeds them to halodParseClientFrame at growing lengths,
// checking the verdict at each length. The helpers stack: u32 and entry pack fields, cat joins
// them, wire puts a 16-byte preamble before the payload and a signature block after it, and parse
// hands over a prefix of the result. One test walks a stream of valid frames; the other runs a
// table of faulty ones. Both rely on Incomplete being returned until enough bytes are present to
// decide.
Bytes u32(uint32_t v) {
    Bytes b(4);
    weftPackU32(b.data(), v);
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A frame on the wire; declared replaces the payload length in the preamble when set.
Bytes wire(uint32_t type, const Bytes &payload, uint32_t siglen = 0, const char *tag = "WEFT",
           int64_t declared = -1) {
    // The signature is filler. It adds siglen bytes after the 24 bytes of fixed fields, so a frame
    // is 24 + payload + siglen bytes long.
    Bytes sig(siglen, 0x5a);
    // Tag, a word, type and payload length take 4 bytes each, so the payload starts at byte 16.
    // declared is 64-bit so that 0xffffffff can be requested without being mistaken for the -1
    // that means "use the real size".
    Bytes out = cat({Bytes(tag, tag + 4), u32(7), u32(type),
                     u32(declared < 0 ? uint32_t(payload.size()) : uint32_t(declared)), payload,
                     u32(0), u32(siglen), sig});
    return out;
}

// Each pack call returns how far to advance, so the fields must be written in this order: 7 + 3 +
// 2 bytes of text, then two 8-byte doubles. Nothing is validated here, which lets the fault table
// pack NaN and infinity.
Bytes entry(const char *sta, double begin, double end) {
    Bytes b(HALOD_TWIND_LEN);
    size_t n = weftPackText(b.data(), sta, 7);
    n += weftPackText(b.data() + n, "BHZ", 3);
    n += weftPackText(b.data() + n, "00", 2);
    n += weftPackF64(b.data() + n, begin);
    weftPackF64(b.data() + n, end);
    return b;
}

// Parses a copy of exactly count bytes, so that AddressSanitizer sees any read beyond them.
HalodParse parse(const Bytes &bytes, size_t count, HalodClientFrame *frame) {
    Bytes exact(bytes.begin(), bytes.begin() + count);
    return halodParseClientFrame(exact.data(), exact.size(), frame);
}

} // namespace

TEST(ClientFrame, WholeFramesOnlyOnceEveryByteIsThere) {
    // Parameter 9 is unknown and skipped by its length; parameter 2 names the process.
    const Bytes handshake = wire(1, cat({u32(3), u32(9), u32(3), Bytes{1, 2, 3}, u32(2), u32(4),
                                         u32(4242), u32(3), u32(4), u32(30000)}));
    // The order matters: the checks at the end index the parsed frames by position. The set covers
    // a handshake, a single value, a time window entry, an empty payload with the longest
    // signature, and an end frame.
    const Bytes frames[] = {handshake, wire(1005, u32(2)), wire(1007, entry("COLA", 10.5, -4.0)),
                            wire(1002, {}, WEFT_MAXSIGLEN), wire(0, u32(0))};
    Bytes stream;
    for (const Bytes &f : frames)
        stream.insert(stream.end(), f.begin(), f.end());

    std::vector<HalodClientFrame> got;
    size_t at = 0;
    for (const Bytes &f : frames) {
        // Starts at the current frame and keeps what follows it, so the parser can also be tested
        // with later frames already in the buffer.
        const Bytes rest(stream.begin() + long(at), stream.end());
        HalodClientFrame frame;
        // Covers each strict prefix, including zero bytes.
        for (size_t n = 0; n < f.size(); ++n) {
            ASSERT_EQ(parse(rest, n, &frame), HalodParse::Incomplete) << n << " bytes";
        }
        // Alone or followed by the next frame: the same frame, the same size.
        ASSERT_EQ(parse(rest, f.size(), &frame), HalodParse::Frame);
        ASSERT_EQ(parse(rest, rest.size(), &frame), HalodParse::Frame);
        EXPECT_EQ(frame.size, f.size());
        // The buffer behind this frame was freed when parse returned, so the fields checked below
        // must be held in the frame itself and not point into the input.
        got.push_back(frame);
        // Advances by the size the parser reported, as a reader of a real stream would; a wrong
        // size would misalign the next frame.
        at += frame.size;
    }
    EXPECT_TRUE(got[0].hasPid);
    EXPECT_EQ(got[0].pid, 4242u);
    EXPECT_EQ(got[1].value, 2u);
    EXPECT_STREQ(got[2].entry.name.sta, "COLA");
    EXPECT_STREQ(got[2].entry.name.loc, "00");
    EXPECT_EQ(got[2].entry.begin, 10.5);
    // A negative time is accepted here; the fault table refuses the non-finite ones.
    EXPECT_EQ(got[2].entry.end, -4.0);
    EXPECT_EQ(got[3].type, 1002u);
    EXPECT_EQ(got[4].type, 0u);
}

// Illegal is reported from the first bytes that prove the fault, whereas Unexpected needs the
// whole frame, because the payload is judged against its type once it is complete.
TEST(ClientFrame, FaultsAreFoundAsSoonAsTheyShow) {
    struct Case {
        const char *what;
        Bytes bytes;
        HalodParse result;
        size_t foundAt; ///< bytes needed to find an illegal frame
    };
    const Bytes ok = entry("SYN", 0.0, 1.0);
    Bytes nan = entry("SYN", NAN, 1.0), inf = entry("SYN", 0.0, INFINITY);
    // The foundAt values follow from the layout. "WEXT" departs from "WEFT" at its third byte, so
    // 3 bytes suffice. Type and payload length are known after the 16-byte preamble, before a
    // payload byte arrives. With an empty payload the signature length ends at 16 + 8 = 24.
    const Case cases[] = {
        {"tag", wire(1002, {}, 0, "WEXT"), HalodParse::Illegal, 3},
        {"unknown type", wire(4242, {}), HalodParse::Illegal, 16},
        {"server's packet type", wire(1012, Bytes(64)), HalodParse::Illegal, 16},
        {"alert from a client", wire(100, u32(1)), HalodParse::Illegal, 16},
        {"payload one too long", wire(1007, {}, 0, "WEFT", HALOD_MAX_CLIENT_PAYLOAD + 1),
         HalodParse::Illegal, 16},
        {"payload 4 GB", wire(1007, {}, 0, "WEFT", 0xffffffff), HalodParse::Illegal, 16},
        {"signature one too long", wire(1002, {}, WEFT_MAXSIGLEN + 1), HalodParse::Illegal, 24},
        {"longest payload", wire(1004, Bytes(HALOD_MAX_CLIENT_PAYLOAD)), HalodParse::Unexpected, 0},
        {"short format", wire(1004, {0, 1}), HalodParse::Unexpected, 0},
        {"long policy", wire(1006, Bytes(5)), HalodParse::Unexpected, 0},
        {"short entry", wire(1007, Bytes(ok.begin(), ok.end() - 1)), HalodParse::Unexpected, 0},
        {"entry with NaN", wire(1007, nan), HalodParse::Unexpected, 0},
        {"entry with infinity", wire(1007, inf), HalodParse::Unexpected, 0},
        {"query with payload", wire(1001, {1}), HalodParse::Unexpected, 0},
        {"short sequence entry", wire(1014, Bytes(30)), HalodParse::Unexpected, 0},
        {"end with 3 bytes", wire(0, {0, 0, 0}), HalodParse::Unexpected, 0},
        {"handshake count past payload", wire(1, cat({u32(5), u32(2), u32(4), u32(1)})),
         HalodParse::Unexpected, 0},
        {"handshake value past payload", wire(1, cat({u32(1), u32(7), u32(1000)})),
         HalodParse::Unexpected, 0},
        {"handshake without count", wire(1, {0, 0}), HalodParse::Unexpected, 0},
        {"sequence entry", wire(1014, Bytes(HALOD_SEQNO_LEN)), HalodParse::Frame, 0},
    };
    for (const Case &c : cases) {
        // Results other than Illegal are due at the full size: the 5-byte policy payload gives 16
        // + 5 + 8 = 29 bytes, and 28 must still be Incomplete.
        const size_t foundAt = c.result == HalodParse::Illegal ? c.foundAt : c.bytes.size();
        HalodClientFrame frame;
        for (size_t n = 0; n < foundAt; ++n) {
            ASSERT_EQ(parse(c.bytes, n, &frame), HalodParse::Incomplete) << c.what << ", " << n;
        }
        // For an illegal frame this checks that the verdict stays the same as more bytes arrive.
        // For the others it runs once, at the full size.
        for (size_t n = foundAt; n <= c.bytes.size(); ++n) {
            ASSERT_EQ(parse(c.bytes, n, &frame), c.result) << c.what << ", " << n;
        }
        if (c.result != HalodParse::Frame) {
            EXPECT_STRNE(frame.why, "") << c.what;
        }
    }
}
