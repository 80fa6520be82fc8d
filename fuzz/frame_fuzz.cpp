// libFuzzer target for the frame reader: the input, after one byte that picks the receive
// buffer's size among those the client uses, is what a server sends; weftRecvFrame reads frame
// after frame from it until a read fails. A frame read must fit its buffer and its signature
// limit, and nothing may be read or written outside the buffer (it is allocated at exactly its
// size so that the sanitizer sees any access past it).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "socket_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const uint32_t kSizes[] = {0, 4, 64, 144, 160, 1024, 32768};
    if (size < 1)
        return 0;
    const uint32_t buflen = kSizes[data[0] % (sizeof kSizes / sizeof kSizes[0])];
    SocketFeed feed(data + 1, size - 1);
    WeftPtr wh(feed.Adopt(QuietLog()));
    std::vector<uint8_t> buf(buflen);
    WEFT_FRAME frame;
    while (weftRecvFrame(wh.get(), &frame, buf.data(), buflen)) {
        if (frame.len > buflen || frame.siglen > WEFT_MAXSIGLEN)
            __builtin_trap();
        volatile uint8_t sink = 0;
        for (uint32_t i = 0; i < frame.len; ++i)
            sink = sink ^ frame.payload[i];
        weftAlertCode(&frame);
    }
    return 0;
}
