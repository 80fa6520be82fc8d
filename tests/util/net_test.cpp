/*
 * Tests the network helpers on real loopback sockets and the system's resolver: filling in an
 * address, naming a peer, and running a job that a raised flag can cut short. LoopbackPair
 * supplies connected sockets, and tests assert ok() before using them. Failures show as false or
 * null plus errno, so several tests zero errno first to keep a stale value from passing. The final
 * test combines the parts by handing cancel flags to the lookups.
 */
#include "util/net.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A connected loopback pair: a listener on an ephemeral port, a client and the accepted socket.
class LoopbackPair {
public:
    // Any failure leaves server_ at -1. As it is the last to be set, ok() needs to look at nothing
    // else.
    LoopbackPair() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in sin = {};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sin;
        // sin goes in with port 0 and comes back from getsockname with the port the kernel chose,
        // which connect then uses.
        if (bind(listener_, reinterpret_cast<sockaddr *>(&sin), len) != 0 ||
            listen(listener_, 1) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr *>(&sin), &len) != 0)
            return;
        client_ = socket(AF_INET, SOCK_STREAM, 0);
        // connect returns once the connection is queued on the listener, so accept can follow in
        // the same thread.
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
        // Junk in every byte exposes any field the helper leaves unset, sin_zero included.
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

// A port is 16 bits; anything else is refused instead of being cut to another port.
TEST(SetHostAddr, PortOutsideSixteenBitsIsRefused) {
    // The large values would look valid if cut to 16 bits: 104672 - 65536 is 39136, the port used
    // elsewhere here, and 70000 would become 4464. Port 0 is accepted.
    const struct {
        int port;
        bool ok;
    } cases[] = {{-1, false},    {0, true},       {1, true},     {65535, true},
                 {65536, false}, {104672, false}, {70000, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        struct sockaddr_in addr;
        errno = 0;
        EXPECT_EQ(utilSetHostAddr(&addr, "127.0.0.1", c.port), c.ok);
        if (c.ok)
            EXPECT_EQ(ntohs(addr.sin_port), c.port);
        else
            EXPECT_EQ(errno, EINVAL);
    }
}

TEST(SetHostAddr, UnknownNameFails) {
    struct sockaddr_in addr;
    errno = 0;
    // The .invalid domain is reserved and never resolves, so the result doesn't depend on the
    // network.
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

    // 16 bytes hold the longest dotted address, 15 characters, and its terminator.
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
    // The marker text shows that a failed call leaves the caller's buffer untouched.
    char name[255] = "earlier";
    EXPECT_EQ(utilPeerAddr(lone, name, sizeof name), nullptr);
    EXPECT_EQ(utilPeerName(lone, name, sizeof name), nullptr);
    EXPECT_STREQ(name, "earlier");
    close(lone);
}

TEST(NetworkStartup, SucceedsWithoutASocketLibrary) {
    EXPECT_TRUE(utilNetworkStartup());
}

// A lookup that never ends (a resolver waiting on a dead name server) is abandoned within 100 ms
// of a raised flag, and finishes alone later without touching anything the caller owned.
TEST(RunCancellable, AbandonsAJobThatWillNotEnd) {
    // Runs once for each of the two flags, as either must be enough to cancel.
    for (const bool raiseSecond : {false, true}) {
        SCOPED_TRACE(raiseSecond);
        // Shared ownership is essential: the job outlives the call that started it, so it holds
        // its own copies of these pointers and refers to nothing on this stack.
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto finished = std::make_shared<std::atomic<bool>>(false);
        std::atomic<bool> first{false}, second{false};
        std::thread raiser([&] {
            std::this_thread::sleep_for(100ms);
            (raiseSecond ? second : first) = true;
        });
        const auto start = Clock::now();
        errno = 0;
        const bool done = utilRunCancellable(
            [release, finished] {
                while (!release->load())
                    std::this_thread::sleep_for(1ms);
                finished->store(true);
            },
            UtilCancel{&first, &second});
        const auto took = Clock::now() - start;
        // Saved at once, since join or the checks could change errno.
        const int err = errno;
        raiser.join();
        EXPECT_FALSE(done);
        EXPECT_EQ(err, ECANCELED);
        // Raised after 100 ms and seen within 100 ms; the margin covers a loaded machine, and a
        // wait for the job itself would never end.
        EXPECT_LT(took, 1s);
        // Still unfinished, so the call returned without waiting for the job.
        EXPECT_FALSE(finished->load());

        // Lets the abandoned job leave its loop; otherwise it would spin until the process ends.
        release->store(true);
        const auto limit = Clock::now() + 5s;
        while (!finished->load() && Clock::now() < limit)
            std::this_thread::sleep_for(1ms);
        EXPECT_TRUE(finished->load()) << "the abandoned job runs to its end";
    }
}

TEST(RunCancellable, WaitsForTheJobUntilAFlagRises) {
    std::atomic<bool> flag{false};
    int result = 0;
    std::thread::id where;
    // Capturing locals by reference is fine here because the flag stays down, so the call returns
    // only after the job has ended.
    EXPECT_TRUE(utilRunCancellable(
        [&] {
            std::this_thread::sleep_for(30ms);
            where = std::this_thread::get_id();
            result = 42;
        },
        UtilCancel{nullptr, &flag}));
    EXPECT_EQ(result, 42);
    EXPECT_NE(where, std::this_thread::get_id()) << "watched: on a helper thread";

    EXPECT_TRUE(utilRunCancellable([&] { where = std::this_thread::get_id(); }, UtilCancel{}));
    EXPECT_EQ(where, std::this_thread::get_id()) << "nothing to watch: on the caller's thread";

    // With the flag already up the job must not start, so result keeps its 0.
    flag = true;
    result = 0;
    errno = 0;
    EXPECT_FALSE(utilRunCancellable([&] { result = 1; }, UtilCancel{&flag, nullptr}));
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_EQ(result, 0) << "a flag raised before the start runs nothing";
}

// The lookups keep their results with flags that stay down and give ECANCELED once one is up.
TEST(Lookups, HonourTheCancelFlags) {
    std::atomic<bool> flag{false};
    const UtilCancel cancel{&flag, nullptr};
    struct sockaddr_in addr;
    ASSERT_TRUE(utilSetHostAddr(&addr, "localhost", 39136, cancel));
    EXPECT_EQ(ntohl(addr.sin_addr.s_addr), INADDR_LOOPBACK);
    errno = 0;
    // A flag that is watched but down must not disguise an ordinary failure: the code is still
    // ENOENT, not ECANCELED.
    EXPECT_FALSE(utilSetHostAddr(&addr, "no-such-host.invalid", 39136, cancel));
    EXPECT_EQ(errno, ENOENT);

    LoopbackPair pair;
    ASSERT_TRUE(pair.ok());
    char name[255] = "earlier";
    ASSERT_EQ(utilPeerName(pair.server(), name, sizeof name, cancel), name);
    EXPECT_STREQ(name, "localhost");

    flag = true;
    errno = 0;
    EXPECT_FALSE(utilSetHostAddr(&addr, "localhost", 39136, cancel));
    EXPECT_EQ(errno, ECANCELED);
    // The successful lookup left "localhost" here, so the marker is put back to show that a
    // cancelled call writes nothing.
    snprintf(name, sizeof name, "earlier");
    errno = 0;
    EXPECT_EQ(utilPeerName(pair.server(), name, sizeof name, cancel), nullptr);
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_STREQ(name, "earlier");
    // A dotted address needs no lookup and so nothing to cancel.
    EXPECT_TRUE(utilSetHostAddr(&addr, "127.0.0.1", 39136, cancel));
}

} // namespace
