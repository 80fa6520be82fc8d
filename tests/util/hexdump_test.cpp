/*
 * Captures in memory what utilHexDump writes to a stream and compares it with the expected text of
 * offset, hex bytes and character column.
 */
#include "util/hexdump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string dump(const std::vector<uint8_t> &bytes) {
    char *text = nullptr;
    size_t size = 0;
    FILE *fp = open_memstream(&text, &size);
    utilHexDump(fp, bytes.data(), bytes.size());
    // The stream sets text and size when it is flushed or closed, so closing comes before reading
    // them; the buffer is then the caller's to free.
    fclose(fp);
    std::string out(text, size);
    free(text);
    return out;
}

std::vector<uint8_t> bytesOf(const std::string &s) {
    return {s.begin(), s.end()};
}

TEST(HexDump, ShortLastLineKeepsTheColumn) {
    // The length 20 is passed because the literal holds a zero byte, which would otherwise end the
    // string after 12 characters.
    std::vector<uint8_t> bytes = bytesOf(std::string("Hello, WEFT!\x00\x01\x7f\x80 ~\xff\n", 20));
    EXPECT_EQ(dump(bytes),
              "00000000 48 65 6c 6c 6f 2c 20 57 45 46 54 21 00 01 7f 80 | Hello, WEFT!....\n"
              "00000010 20 7e ff 0a" +
                  std::string(12 * 3, ' ') + " |  ~..\n");
}

TEST(HexDump, ExactlyOneLine) {
    std::vector<uint8_t> bytes(16);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>('A' + i);
    EXPECT_EQ(dump(bytes),
              "00000000 41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50 | ABCDEFGHIJKLMNOP\n");
}

TEST(HexDump, NothingForNoBytes) {
    EXPECT_EQ(dump({}), "");
}

TEST(HexDump, OffsetsCountWholeLines) {
    // 33 bytes fill two lines and leave one byte for a third, at offset 0x20.
    std::string out = dump(std::vector<uint8_t>(33, 0xff));
    EXPECT_NE(out.find("\n00000010 "), std::string::npos);
    EXPECT_NE(out.find("\n00000020 ff" + std::string(15 * 3, ' ') + " | .\n"), std::string::npos);
}

} // namespace
