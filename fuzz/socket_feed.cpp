#include "socket_feed.h"

#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

SocketFeed::SocketFeed(const uint8_t *data, size_t size) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sv) != 0)
        std::abort();
    feed_ = sv[0];
    read_ = sv[1];
    size_t done = 0;
    while (done < size) {
        const ssize_t n = send(feed_, data + done, size - done, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    shutdown(feed_, SHUT_WR);
}

SocketFeed::~SocketFeed() {
    if (feed_ >= 0)
        close(feed_);
    if (read_ >= 0)
        close(read_);
}

WEFT_HANDLE *SocketFeed::Adopt(LOGIO *lp) {
    WEFT_HANDLE *wh = weftAdoptSocket(read_, nullptr, lp, 1);
    if (wh == nullptr)
        std::abort();
    read_ = -1;
    // weftInitHandle raises any time-out to 30 s; a fuzz run must not wait that long on a send
    // into the full buffer of a peer that never reads.
    wh->attr.timeout = kFeedTimeoutMs;
    return wh;
}

LOGIO *QuietLog() {
    static LOGIO *lp = [] {
        auto *log = new LOGIO;
        logioInit(
            log, nullptr, [](const char *) {}, "fuzz");
        logioSetThreshold(log, 7);
        return log;
    }();
    return lp;
}
