// libFuzzer target for the client's handshake: the input is the server's side of the exchange.
// weftClientHandshake sends its own handshake into the socket pair and reads the reply from the
// input, with parameter counts and lengths as the input has them. A reply that runs past its
// payload must fail with EPROTO, never be read beyond it.

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "socket_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    SocketFeed feed(data, size);
    WeftPtr wh(feed.Adopt(QuietLog()));
    if (weftClientHandshake(wh.get())) {
        // The ident is what every later message names the server by: it stays terminated.
        if (wh->ident[sizeof wh->ident - 1] != '\0')
            __builtin_trap();
    }
    return 0;
}
