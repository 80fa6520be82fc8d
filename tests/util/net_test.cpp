#include "util/net.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connected loopback pair: a listener on an ephemeral port, a client and the accepted socket.
class LoopbackPair {
  public:
    LoopbackPair() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in sin = {};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sin;
        if (bind(listener_, reinterpret_cast<sockaddr *>(&sin), len) != 0 ||
            listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr *>(&sin), &len) != 0)
            return;
        client_ = socket(AF_INET, SOCK_STREAM, 0);
        if (connect(client_, reinterpret_cast<sockaddr *>(&sin), sizeof sin) == 0)
            server_ = accept(listener_, nullptr, nullptr);
    }
    ~LoopbackPair() {
        for (int sd : {server_, client_, listener_})
            if (sd >= 0)
                close(sd);
    }
    LoopbackPair(const LoopbackPair &) = delete;
    LoopbackPair &operator=(const LoopbackPair &) = delete;

    bool ok() const { return server_ >= 0; }
    int client() const { return client_; }
    int server() const { return server_; }

  private:
    int listener_ = -1;
    int client_ = -1;
    int server_ = -1;
};

TEST(SetHostAddr, DottedAndNamedLoopback) {
    for (const char *host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        struct sockaddr_in addr;
        memset(&addr, 0xa5, sizeof addr);
        ASSERT_TRUE(utilSetHostAddr(&addr, host, 39136));
        EXPECT_EQ(addr.sin_family, AF_INET);
        EXPECT_EQ(ntohs(addr.sin_port), 39136);
        EXPECT_EQ(ntohl(addr.sin_addr.s_addr), INADDR_LOOPBACK);
        EXPECT_EQ(std::memcmp(addr.sin_zero, "\0\0\0\0\0\0\0\0", sizeof addr.sin_zero), 0);
    }
}

TEST(SetHostAddr, NullHostIsTheAnyAddress) {
    struct sockaddr_in addr;
    ASSERT_TRUE(utilSetHostAddr(&addr, nullptr, 1));
    EXPECT_EQ(addr.sin_addr.s_addr, htonl(INADDR_ANY));
    EXPECT_EQ(ntohs(addr.sin_port), 1);
}

TEST(SetHostAddr, UnknownNameFails) {
    struct sockaddr_in addr;
    errno = 0;
    EXPECT_FALSE(utilSetHostAddr(&addr, "no-such-host.invalid", 39136));
    EXPECT_EQ(errno, ENOENT);
}

TEST(SetHostAddr, DottedAddressWithoutReverseEntryIsUsedAsIs) {
    // 192.0.2.1 is a documentation address with no reverse entry.
    struct sockaddr_in addr;
    ASSERT_TRUE(utilSetHostAddr(&addr, "192.0.2.1", 39136));
    EXPECT_EQ(addr.sin_addr.s_addr, inet_addr("192.0.2.1"));
    EXPECT_EQ(ntohs(addr.sin_port), 39136);
}

TEST(PeerNames, LoopbackConnection) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.ok()) << strerror(errno);

    char dotted[16];
    ASSERT_EQ(utilPeerAddr(pair.client(), dotted, sizeof dotted), dotted);
    EXPECT_STREQ(dotted, "127.0.0.1");

    char name[255];
    ASSERT_EQ(utilPeerName(pair.server(), name, sizeof name), name);
    EXPECT_STREQ(name, "localhost");
}

TEST(PeerNames, RefuseSmallBuffersAndUnconnectedSockets) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.ok());
    char small[254];
    EXPECT_EQ(utilPeerAddr(pair.client(), small, 15), nullptr);
    EXPECT_EQ(utilPeerName(pair.client(), small, sizeof small), nullptr);
    EXPECT_EQ(errno, EINVAL);

    int lone = socket(AF_INET, SOCK_STREAM, 0);
    char name[255] = "earlier";
    EXPECT_EQ(utilPeerAddr(lone, name, sizeof name), nullptr);
    EXPECT_EQ(utilPeerName(lone, name, sizeof name), nullptr);
    EXPECT_STREQ(name, "earlier");
    close(lone);
}

TEST(NetworkStartup, SucceedsWithoutASocketLibrary) { EXPECT_TRUE(utilNetworkStartup()); }

} // namespace
