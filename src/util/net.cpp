#include "util/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <new>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <thread>

// Lookups go through getaddrinfo/getnameinfo, which are thread-safe, unlike the hostent calls,
// and so can run on a helper thread that the caller may abandon.

namespace {

constexpr size_t kDottedSize = 16;
constexpr size_t kHostNameSize = 255;
constexpr int kMaxPort = 65535;
// How often an abandoned-able wait looks at the cancel flags.
constexpr std::chrono::milliseconds kCancelPoll{10};

// Shared by a helper thread and the caller that waits for it; whichever lets go last frees it.
struct JobState {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
};

// Where a lookup on a helper thread leaves its result; owned jointly like JobState.
struct AddrResult {
    struct in_addr addr = {};
    bool found = false;
    int error = 0;
};
struct NameResult {
    std::string name;
    bool found = false;
};

int resolverErrno(int rc) {
    switch (rc) {
    case EAI_SYSTEM:
        return errno != 0 ? errno : ENOENT;
    case EAI_MEMORY:
        return ENOMEM;
    default:
        return ENOENT;
    }
}

bool lookupName(const char *host, struct in_addr *out) {
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *list = nullptr;
    int rc = getaddrinfo(host, nullptr, &hints, &list);
    if (rc != 0) {
        errno = resolverErrno(rc);
        return false;
    }
    bool found = false;
    for (struct addrinfo *ai = list; ai != nullptr && !found; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(struct sockaddr_in)) {
            struct sockaddr_in sin;
            memcpy(&sin, ai->ai_addr, sizeof sin);
            *out = sin.sin_addr;
            found = true;
        }
    }
    freeaddrinfo(list);
    if (!found)
        errno = ENOENT;
    return found;
}

// The reverse name of an IPv4 address; false when there is none.
bool reverseName(struct in_addr addr, char *buf, size_t size) {
    struct sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr = addr;
    return getnameinfo(reinterpret_cast<struct sockaddr *>(&sin), sizeof sin, buf,
                       static_cast<socklen_t>(size), nullptr, 0, NI_NAMEREQD) == 0;
}

bool peerOf(int sd, struct sockaddr_in *sin) {
    struct sockaddr_storage ss = {};
    socklen_t len = sizeof ss;
    if (getpeername(sd, reinterpret_cast<struct sockaddr *>(&ss), &len) != 0)
        return false;
    if (ss.ss_family != AF_INET) {
        errno = EAFNOSUPPORT;
        return false;
    }
    memcpy(sin, &ss, sizeof *sin);
    return true;
}

// The lookup of lookupName, on a helper thread when there are flags to watch. The job copies
// the host name: an abandoned lookup may outlive the caller's text.
bool lookupNameCancellable(const char *host, struct in_addr *out, const UtilCancel &cancel) {
    try {
        auto result = std::make_shared<AddrResult>();
        std::string name(host);
        if (!utilRunCancellable(
                [result, name] {
                    result->found = lookupName(name.c_str(), &result->addr);
                    result->error = errno;
                },
                cancel))
            return false;
        if (!result->found) {
            errno = result->error;
            return false;
        }
        *out = result->addr;
        return true;
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return false;
    }
}

enum class Reverse { Found, Missing, Cancelled };

// reverseName on a helper thread when there are flags to watch.
Reverse reverseNameCancellable(struct in_addr addr, char *buf, size_t size,
                               const UtilCancel &cancel) {
    try {
        auto result = std::make_shared<NameResult>();
        if (!utilRunCancellable(
                [result, addr] {
                    char name[NI_MAXHOST];
                    result->found = reverseName(addr, name, sizeof name);
                    if (result->found)
                        result->name = name;
                },
                cancel))
            return Reverse::Cancelled;
        if (!result->found)
            return Reverse::Missing;
        snprintf(buf, size, "%s", result->name.c_str());
        return Reverse::Found;
    } catch (const std::bad_alloc &) {
        return Reverse::Missing;
    }
}

} // namespace

bool utilRunCancellable(std::function<void()> job, const UtilCancel &cancel) {
    if (!cancel.watched()) {
        job();
        return true;
    }
    if (cancel.raised()) {
        errno = ECANCELED;
        return false;
    }
    std::shared_ptr<JobState> state;
    std::shared_ptr<std::function<void()>> task;
    try {
        state = std::make_shared<JobState>();
        task = std::make_shared<std::function<void()>>(std::move(job));
        std::thread([state, task] {
            (*task)();
            std::lock_guard guard(state->lock);
            state->done = true;
            state->finished.notify_all();
        }).detach();
    } catch (const std::exception &) {
        // No thread (or no memory for its state): the job still works, it just can't be
        // abandoned. The allocation fails before the job is moved, so one of the two holds it.
        if (task)
            (*task)();
        else
            job();
        return true;
    }
    std::unique_lock guard(state->lock);
    while (!state->done) {
        if (cancel.raised()) {
            errno = ECANCELED;
            return false;
        }
        state->finished.wait_for(guard, kCancelPoll);
    }
    return true;
}

bool utilSetHostAddr(struct sockaddr_in *addr, const char *host, int port,
                     const UtilCancel &cancel) {
    // A port that does not fit in 16 bits would otherwise be cut to another, valid-looking one.
    if (addr == nullptr || port < 0 || port > kMaxPort) {
        errno = EINVAL;
        return false;
    }
    memset(addr, 0, sizeof *addr);
    addr->sin_family = AF_INET;
    addr->sin_port = htons(static_cast<uint16_t>(port));
    if (host == nullptr) {
        addr->sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }

    // A dotted address is used as it is: a data server without a reverse DNS entry is still a
    // server the user can reach, and a reverse lookup would only add a delay.
    struct in_addr dotted;
    if (inet_aton(host, &dotted) != 0) {
        addr->sin_addr = dotted;
        return true;
    }
    return lookupNameCancellable(host, &addr->sin_addr, cancel);
}

char *utilPeerAddr(int sd, char *buf, size_t size) {
    if (buf == nullptr || size < kDottedSize) {
        errno = EINVAL;
        return nullptr;
    }
    struct sockaddr_in sin;
    char dotted[INET_ADDRSTRLEN];
    if (!peerOf(sd, &sin) || inet_ntop(AF_INET, &sin.sin_addr, dotted, sizeof dotted) == nullptr)
        return nullptr;
    snprintf(buf, kDottedSize, "%s", dotted);
    return buf;
}

char *utilPeerName(int sd, char *buf, size_t size, const UtilCancel &cancel) {
    if (buf == nullptr || size < kHostNameSize) {
        errno = EINVAL;
        return nullptr;
    }
    struct sockaddr_in sin;
    if (!peerOf(sd, &sin))
        return nullptr;
    switch (reverseNameCancellable(sin.sin_addr, buf, size, cancel)) {
    case Reverse::Found:
        return buf;
    case Reverse::Cancelled:
        return nullptr;
    case Reverse::Missing:
        break;
    }
    return utilPeerAddr(sd, buf, size);
}

bool utilNetworkStartup() {
    return true;
}
