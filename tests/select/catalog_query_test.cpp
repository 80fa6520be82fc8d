// Catalogue and data span queries against a scripted peer: duplicates, strangers, failures, a
// server that is not there, and cancellation.

#include "select/catalog.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "halo_peer.h"
#include "temp_dir.h"

namespace {

// Everything a query may change, as text, so that "unchanged" can be asserted in one line.
std::string Dump(const CStationCatalog &catalog) {
    // A ticked station gets a star, and each channel prints as index:key/rate/selected/begin-end,
    // for example 0:BHZ.00/20/1/300-400. The stream's default precision is six significant digits,
    // so tests that compare dumps use short times.
    std::ostringstream out;
    for (const auto &[name, station] : catalog.Stations()) {
        out << name << (station->m_selected ? "*" : "") << " {";
        for (const CCatalogChannel *c : station->ChannelsInOrder())
            out << " " << c->m_index << ":" << c->Key() << "/" << c->m_samplesPerSecond << "/"
                << c->m_selected << "/" << c->m_dataBegin << "-" << c->m_dataEnd;
        out << " }\n";
    }
    return out.str();
}

// A port that was just free: nothing listens there, so every connect is refused.
int ClosedPort() {
    int sd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    // The zeroed sin_port asks the system for a free port, and getsockname then tells which one it
    // chose. The socket is closed without ever listening. If either call fails the result is 0,
    // which callers check before using it.
    if (::bind(sd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        ::getsockname(sd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(sd);
    return port;
}

// Raises cancel after limit unless dismissed first, so that a query that would retry for ever
// fails its test instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(std::atomic<bool> &cancel, std::chrono::milliseconds limit)
        : m_thread([this, &cancel, limit] {
              std::unique_lock lock(m_lock);
              // wait_for returns the predicate's last value, so false means the limit passed with
              // no dismissal. The predicate also covers spurious wake-ups and a dismissal that
              // came before the wait began.
              if (!m_wake.wait_for(lock, limit, [this] { return m_dismissed; }))
                  cancel = true;
          }) {}
    ~Watchdog() {
        {
            // Setting the flag under the lock keeps it from slipping in between the thread's check
            // of the predicate and its going to sleep, where the notification would be lost and
            // the join would last until the limit.
            std::lock_guard guard(m_lock);
            m_dismissed = true;
        }
        m_wake.notify_one();
        // After the join the thread can no longer write to cancel, so a test may read the flag's
        // final value once the watchdog is out of scope.
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_dismissed = false;
    // Declared last because members are initialised in order of declaration: the thread starts
    // running at once and uses the lock, the condition variable and the flag.
    std::thread m_thread;
};

using Query =
    std::function<bool(CStationCatalog &, const std::string &server, int port,
                       const std::atomic<bool> *cancel, const QueryAttemptListener &listener)>;

// Both queries connect alike: every connection test runs on each.
const std::pair<const char *, Query> kQueries[] = {
    {"catalogue",
     [](CStationCatalog &c, const std::string &server, int port, const std::atomic<bool> *cancel,
        const QueryAttemptListener &listener) {
         return c.QueryCatalog(server, port, cancel, listener);
     }},
    {"data spans",
     [](CStationCatalog &c, const std::string &server, int port, const std::atomic<bool> *cancel,
        const QueryAttemptListener &listener) {
         return c.QueryDataSpans(server, port, cancel, listener);
     }},
};

// Starts each test from a file with one ticked station, OLD, holding BHZ.00 (20 samples per
// second, ticked) and LHZ.00 (1 per second, not ticked). The expected dumps and selection counts
// below build on these values.
class CatalogQuery : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // directory.
        ASSERT_FALSE(m_dir.Path().empty());
        m_file = m_dir.File("quaver.ini");
        WriteWhole(m_file, "[-STATIONS-]\nN=1\nSTATION0=OLD\n[OLD]\nN=2\nSelected=1\n"
                           "CH0=BHZ\nCH0.LCODE=00\nCH0.SpS=20\nCH0.Selected=1\n"
                           "CH1=LHZ\nCH1.LCODE=00\nCH1.SpS=1\nCH1.Selected=0\n");
    }

    TempDir m_dir;
    std::string m_file;
};

TEST_F(CatalogQuery, RebuildsFromTheReplyWithDuplicatesMergedAndNothingTicked) {
    // STA1's BHZ.00 is sent twice, at 20 and then 40, and the first one stays. The pair 1, -10
    // means one sample in ten seconds, a rate of 0.1, and 0, 0 gives rate 0. Indices count
    // channels within a station in order of first arrival, so BHN.00 gets 2.
    HaloPeer peer({CnfFrame("STA1", "BHZ", "00", 20, 1), CnfFrame("STA1", "BHZ", "00", 40, 1),
                   CnfFrame("STA2", "LHZ", "", 1, 1), CnfFrame("STA1", "LHZ", "00", 1, -10),
                   CnfFrame("STA1", "BHN", "00", 0, 0), EndFrame()});
    ASSERT_NE(peer.Port(), 0);
    CStationCatalog catalog(m_file);
    ASSERT_EQ(catalog.CountSelectedChannels(), 1);

    // The overload without arguments takes its address from these globals. They outlive the test,
    // so they are set again at the end.
    g_serverName = "127.0.0.1";
    g_serverPort = peer.Port();
    ASSERT_TRUE(catalog.QueryCatalog());
    // The peer keeps the type of the request it received: 1002 for the catalogue, while the data
    // span query sends 1001.
    EXPECT_EQ(peer.RequestType(), 1002u);
    EXPECT_EQ(Dump(catalog), "STA1 { 0:BHZ.00/20/0/0-0 1:LHZ.00/0.1/0/0-0 2:BHN.00/0/0/0-0 }\n"
                             "STA2 { 0:LHZ.  /1/0/0-0 }\n");
    EXPECT_EQ(catalog.CountSelectedChannels(), 0);
    g_serverName = "localhost";
    g_serverPort = kDefaultServerPort;
}

TEST_F(CatalogQuery, AnEmptyReplyEmptiesTheCatalogue) {
    // An end frame alone is a complete, successful reply. OLD therefore disappears, whereas after
    // a failed query it would remain.
    HaloPeer peer({EndFrame()});
    CStationCatalog catalog(m_file);
    ASSERT_TRUE(catalog.QueryCatalog("127.0.0.1", peer.Port()));
    EXPECT_TRUE(catalog.Stations().empty());
}

TEST_F(CatalogQuery, DataSpansGoToKnownChannelsOnly) {
    // OLD's BHZ.00 gets two spans and the later one replaces the earlier, giving 300-400 and not
    // 100-400. The other three frames name an unknown station, an unknown channel and an unknown
    // location, and none of them adds an entry.
    HaloPeer peer({SohFrame("OLD", "BHZ", "00", 100.0, 200.0),
                   SohFrame("NEW", "BHZ", "00", 1.0, 2.0), SohFrame("OLD", "BHE", "00", 3.0, 4.0),
                   SohFrame("OLD", "BHZ", "10", 5.0, 6.0),
                   SohFrame("OLD", "BHZ", "00", 300.0, 400.0), EndFrame()});
    CStationCatalog catalog(m_file);
    // LHZ.00 gets no frame in the reply, so this span of 7-8 has to survive the query. The ticks
    // survive as well, unlike in a catalogue query.
    catalog.FindStation("OLD")->FindChannel("LHZ.00")->m_dataBegin = 7.0;
    catalog.FindStation("OLD")->FindChannel("LHZ.00")->m_dataEnd = 8.0;
    ASSERT_TRUE(catalog.QueryDataSpans("127.0.0.1", peer.Port()));
    EXPECT_EQ(peer.RequestType(), 1001u);
    EXPECT_EQ(Dump(catalog), "OLD* { 0:BHZ.00/20/1/300-400 1:LHZ.00/1/0/7-8 }\n");
}

TEST_F(CatalogQuery, ABlankLocationMatchesWhetherSentAsBlanksOrEmpty) {
    // The catalogue reply sends the location as two blanks and the span reply sends it empty. Both
    // have to lead to the key with two blanks, or the span would find no channel.
    HaloPeer cnf({CnfFrame("STA", "BHZ", "  ", 1, 1), EndFrame()});
    CStationCatalog catalog(m_file);
    ASSERT_TRUE(catalog.QueryCatalog("127.0.0.1", cnf.Port()));
    HaloPeer soh({SohFrame("STA", "BHZ", "", 10.0, 20.0), EndFrame()});
    ASSERT_TRUE(catalog.QueryDataSpans("127.0.0.1", soh.Port()));
    EXPECT_EQ(Dump(catalog), "STA { 0:BHZ.  /1/0/10-20 }\n");
}

TEST_F(CatalogQuery, AFailedQueryLeavesTheCatalogueAsItWas) {
    CStationCatalog catalog(m_file);
    // A non-zero span makes the dump show whether a failed query has reset the times.
    catalog.FindStation("OLD")->FindChannel("BHZ.00")->m_dataEnd = 99.0;
    const std::string before = Dump(catalog);
    {
        // A valid frame comes before the alert in this reply and the next, so a query that applied
        // frames as they arrived would show up in the dump.
        HaloPeer peer({CnfFrame("STA1", "BHZ", "00", 20, 1), AlertFrame(4), EndFrame()});
        EXPECT_FALSE(catalog.QueryCatalog("127.0.0.1", peer.Port()));
        EXPECT_EQ(catalog.LastQueryFailure().cause, CQueryFailure::Cause::Reply);
        EXPECT_EQ(catalog.LastQueryFailure().Text(), "") << "the connection was made";
    }
    EXPECT_EQ(Dump(catalog), before);
    {
        HaloPeer peer({SohFrame("OLD", "BHZ", "00", 1.0, 2.0), AlertFrame(4)});
        EXPECT_FALSE(catalog.QueryDataSpans("127.0.0.1", peer.Port()));
    }
    EXPECT_EQ(Dump(catalog), before);
    {
        PeerFrame truncated = CnfFrame("STA1", "BHZ", "00", 20, 1);
        // Cuts the payload short of a full channel record. The end frame that follows would
        // otherwise complete the reply, so only rejecting the short frame makes the query fail.
        truncated.payload.resize(20);
        HaloPeer peer({truncated, EndFrame()});
        EXPECT_FALSE(catalog.QueryCatalog("127.0.0.1", peer.Port()));
    }
    EXPECT_EQ(Dump(catalog), before);
    EXPECT_EQ(ReadWhole(m_file).find("STA1"), std::string::npos) << "nothing is written";
}

TEST_F(CatalogQuery, ACancelFromAnotherThreadEndsASilentQuery) {
    CStationCatalog catalog(m_file);
    const std::string before = Dump(catalog);
    // No end frame is sent and the peer holds the connection open, so the query is left waiting
    // for more.
    HaloPeer peer({CnfFrame("STA1", "BHZ", "00", 20, 1)}, /*hold=*/true);
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        // Waiting for the reply to go out puts the cancel in the reading phase, not in the
        // connecting phase that the next test covers.
        while (!peer.ReplySent())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(catalog.QueryCatalog("127.0.0.1", peer.Port(), &cancel));
    // The thread refers to locals of this test, and destroying a std::thread that is still
    // joinable would end the program.
    canceller.join();
    // The connection's own time-out is 30 s: ending well before it means the cancel did it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(catalog.LastQueryFailure().cause, CQueryFailure::Cause::Cancelled);
    EXPECT_EQ(Dump(catalog), before);
}

TEST_F(CatalogQuery, ACancelEndsTheRetriesOfARefusedConnection) {
    const int port = ClosedPort();
    ASSERT_GT(port, 0);
    CStationCatalog catalog(m_file);
    const std::string before = Dump(catalog);
    std::atomic<bool> cancel{false};
    std::vector<std::string> attempts;
    std::thread canceller([&] {
        // The refusal on loopback comes almost at once, so 200 ms later the query is in its first
        // 10 s pause between attempts.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(catalog.QueryDataSpans(
        "127.0.0.1", port, &cancel, [&](const std::string &text) { attempts.push_back(text); }));
    canceller.join();
    // The limit is shorter than the 10 s pause, so the query passes only if the cancel interrupts
    // the pause itself. The single listener text below confirms that no second attempt was made.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(catalog.LastQueryFailure().cause, CQueryFailure::Cause::Cancelled);
    EXPECT_EQ(attempts,
              std::vector<std::string>{"connection refused by 127.0.0.1:" + std::to_string(port) +
                                       ", retrying in 10 s, attempt 1"});
    EXPECT_EQ(Dump(catalog), before);
}

TEST_F(CatalogQuery, ARefusedConnectionGivesUpAfterThreeAttemptsWithItsReason) {
    const int port = ClosedPort();
    ASSERT_GT(port, 0);
    const std::string where = "127.0.0.1:" + std::to_string(port);
    for (const auto &[name, query] : kQueries) {
        SCOPED_TRACE(name);
        CStationCatalog catalog(m_file);
        const std::string before = Dump(catalog);
        // Three attempts have two pauses between them, 40 ms in all, far below the watchdog's 10
        // s. The listener's text gives this delay in ms, where the default shows as 10 s.
        catalog.SetRetryDelayMs(20);
        std::vector<std::string> attempts;
        std::atomic<bool> cancel{false};
        // Starts as true so that the check for false depends on what the query returned.
        bool ok = true;
        {
            // The inner scope ends the watchdog, and joins its thread, before cancel is examined.
            Watchdog watchdog(cancel, std::chrono::seconds(10));
            ok = query(catalog, "127.0.0.1", port, &cancel,
                       [&](const std::string &text) { attempts.push_back(text); });
        }
        EXPECT_FALSE(ok);
        EXPECT_FALSE(cancel) << "the query went on until the watchdog stopped it";
        EXPECT_EQ(attempts, (std::vector<std::string>{
                                "connection refused by " + where + ", retrying in 20 ms, attempt 1",
                                "connection refused by " + where + ", retrying in 20 ms, attempt 2",
                                "connection refused by " + where + ", attempt 3, giving up"}));
        const CQueryFailure &failure = catalog.LastQueryFailure();
        // The failure record keeps the address and the number of attempts apart from the text,
        // which is built from them without the retry details the listener heard.
        EXPECT_EQ(failure.cause, CQueryFailure::Cause::Unreachable);
        EXPECT_EQ(failure.server, "127.0.0.1");
        EXPECT_EQ(failure.port, port);
        EXPECT_EQ(failure.attempts, 3u);
        EXPECT_EQ(failure.Text(), "connection refused by " + where + " (3 attempts)");
        EXPECT_EQ(Dump(catalog), before);

        // The next query that succeeds leaves no failure behind.
        HaloPeer peer({EndFrame()});
        // A null cancel flag and an empty listener are both accepted. The lone end frame is enough
        // for either query to succeed.
        EXPECT_TRUE(query(catalog, "127.0.0.1", peer.Port(), nullptr, {}));
        EXPECT_EQ(catalog.LastQueryFailure().cause, CQueryFailure::Cause::None);
        EXPECT_EQ(catalog.LastQueryFailure().Text(), "");
    }
}

TEST_F(CatalogQuery, AServerThatCannotBeAddressedFailsAtOnce) {
    struct Case {
        const char *server;
        int port;
        const char *reason;
        size_t attempts; ///< texts the listener hears
    };
    // The .invalid domain is reserved and does not resolve. Ports 0 and 65536 lie just outside the
    // valid range at either end. A bad port is turned down before any attempt, so the listener
    // hears nothing, while the failed name lookup is reported once.
    const Case cases[] = {
        {"no-such-host.invalid", 16000, "server name no-such-host.invalid does not resolve", 1},
        {"127.0.0.1", 0, "port 0 of 127.0.0.1 is not a port number (1-65535)", 0},
        {"127.0.0.1", 65536, "port 65536 of 127.0.0.1 is not a port number (1-65535)", 0},
    };
    for (const auto &[name, query] : kQueries)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.server + ":" + std::to_string(c.port));
            CStationCatalog catalog(m_file);
            std::vector<std::string> attempts;
            std::atomic<bool> cancel{false};
            bool ok = true;
            // Retried, a failure would take 10 s per attempt.
            const auto start = std::chrono::steady_clock::now();
            {
                // Fires before a first 10 s retry pause could end, so a query that wrongly retried
                // would be stopped here and then miss the 5 s limit below.
                Watchdog watchdog(cancel, std::chrono::seconds(8));
                ok = query(catalog, c.server, c.port, &cancel,
                           [&](const std::string &text) { attempts.push_back(text); });
            }
            EXPECT_FALSE(ok);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
            EXPECT_EQ(attempts.size(), c.attempts);
            const CQueryFailure &failure = catalog.LastQueryFailure();
            EXPECT_EQ(failure.cause, CQueryFailure::Cause::Unreachable);
            EXPECT_EQ(failure.server, c.server);
            EXPECT_EQ(failure.port, c.port);
            // The text is the bare reason, without the count of attempts that a refused connection
            // adds.
            EXPECT_EQ(failure.Text(), c.reason);
        }
}

} // namespace
