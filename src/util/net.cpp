#include "util/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>

// Lookups go through getaddrinfo/getnameinfo, which are thread-safe, unlike the hostent calls.

namespace {

constexpr size_t kDottedSize = 16;
constexpr size_t kHostNameSize = 255;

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

} // namespace

bool utilSetHostAddr(struct sockaddr_in *addr, const char *host, int port) {
    if (addr == nullptr) {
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
    return lookupName(host, &addr->sin_addr);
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

char *utilPeerName(int sd, char *buf, size_t size) {
    if (buf == nullptr || size < kHostNameSize) {
        errno = EINVAL;
        return nullptr;
    }
    struct sockaddr_in sin;
    if (!peerOf(sd, &sin))
        return nullptr;
    char name[NI_MAXHOST];
    if (reverseName(sin.sin_addr, name, sizeof name)) {
        snprintf(buf, size, "%s", name);
        return buf;
    }
    return utilPeerAddr(sd, buf, size);
}

bool utilNetworkStartup() { return true; }
