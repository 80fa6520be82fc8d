// Catalogue and data span queries against a scripted peer: duplicates, strangers, failures and
// cancellation.

#include "select/catalog.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "halo_peer.h"
#include "temp_dir.h"

namespace {

// Everything a query may change, as text, so that "unchanged" can be asserted in one line.
std::string Dump(const CStationCatalog &catalog)
{
    // One line per station: an asterisk after the name if it is ticked, then
    // index:key/rate/tick/begin-end for each channel. The stream prints six significant digits by
    // default, so the tests use small times that print exactly.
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

// Each test starts from a file with one ticked station, OLD, holding a ticked BHZ.00 and an
// unticked LHZ.00. Lost ticks, lost channels and changed rates therefore all show in Dump.
class CatalogQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.Path().empty());
        m_file = m_dir.File("quaver.ini");
        WriteWhole(m_file, "[-STATIONS-]\nN=1\nSTATION0=OLD\n[OLD]\nN=2\nSelected=1\n"
                           "CH0=BHZ\nCH0.LCODE=00\nCH0.SpS=20\nCH0.Selected=1\n"
                           "CH1=LHZ\nCH1.LCODE=00\nCH1.SpS=1\nCH1.Selected=0\n");
    }

    TempDir m_dir;
    std::string m_file;
};

TEST_F(CatalogQuery, RebuildsFromTheReplyWithDuplicatesMergedAndNothingTicked)
{
    // The second BHZ.00 is dropped, so the rate stays 20 and not 40. A positive multiplier
    // multiplies, 20 * 1 = 20; a negative one divides, so 1 with -10 gives 0.1; 0 with 0 gives 0.
    // STA2 arrives between records of STA1, whose channels still get the running indexes 0, 1 and
    // 2.
    HaloPeer peer({CnfFrame("STA1", "BHZ", "00", 20, 1), CnfFrame("STA1", "BHZ", "00", 40, 1),
                   CnfFrame("STA2", "LHZ", "", 1, 1), CnfFrame("STA1", "LHZ", "00", 1, -10),
                   CnfFrame("STA1", "BHN", "00", 0, 0), EndFrame()});
    ASSERT_NE(peer.Port(), 0);
    CStationCatalog catalog(m_file);
    ASSERT_EQ(catalog.CountSelectedChannels(), 1);

    // The overload without arguments takes its server from these two globals. They outlive the
    // test, so they are set to localhost and the default port at the end.
    g_serverName = "127.0.0.1";
    g_serverPort = peer.Port();
    ASSERT_TRUE(catalog.QueryCatalog());
    // RequestType joins the peer's thread first, so the value is final when it is compared. A
    // catalogue query asks with 1002, a span query with 1001.
    EXPECT_EQ(peer.RequestType(), 1002u);
    EXPECT_EQ(Dump(catalog), "STA1 { 0:BHZ.00/20/0/0-0 1:LHZ.00/0.1/0/0-0 2:BHN.00/0/0/0-0 }\n"
                             "STA2 { 0:LHZ.  /1/0/0-0 }\n");
    EXPECT_EQ(catalog.CountSelectedChannels(), 0);
    g_serverName = "localhost";
    g_serverPort = kDefaultServerPort;
}

TEST_F(CatalogQuery, AnEmptyReplyEmptiesTheCatalogue)
{
    // A list that ends at once is a valid answer, unlike a failure: the query returns true and OLD
    // is removed.
    HaloPeer peer({EndFrame()});
    CStationCatalog catalog(m_file);
    ASSERT_TRUE(catalog.QueryCatalog("127.0.0.1", peer.Port()));
    EXPECT_TRUE(catalog.Stations().empty());
}

TEST_F(CatalogQuery, DataSpansGoToKnownChannelsOnly)
{
    // Only the first and last records name a known channel, and the later one wins, giving
    // 300-400. An unknown station, code or location is ignored and adds nothing to the catalogue.
    HaloPeer peer({SohFrame("OLD", "BHZ", "00", 100.0, 200.0),
                   SohFrame("NEW", "BHZ", "00", 1.0, 2.0), SohFrame("OLD", "BHE", "00", 3.0, 4.0),
                   SohFrame("OLD", "BHZ", "10", 5.0, 6.0),
                   SohFrame("OLD", "BHZ", "00", 300.0, 400.0), EndFrame()});
    CStationCatalog catalog(m_file);
    // LHZ.00 gets no record in the reply, so the 7-8 set here must still be there afterwards: a
    // span query does not reset the channels it hears nothing about.
    catalog.FindStation("OLD")->FindChannel("LHZ.00")->m_dataBegin = 7.0;
    catalog.FindStation("OLD")->FindChannel("LHZ.00")->m_dataEnd = 8.0;
    ASSERT_TRUE(catalog.QueryDataSpans("127.0.0.1", peer.Port()));
    EXPECT_EQ(peer.RequestType(), 1001u);
    EXPECT_EQ(Dump(catalog), "OLD* { 0:BHZ.00/20/1/300-400 1:LHZ.00/1/0/7-8 }\n");
}

TEST_F(CatalogQuery, ABlankLocationMatchesWhetherSentAsBlanksOrEmpty)
{
    // Each peer serves a single connection, so the two queries need one each. The location comes
    // as two blanks in the first reply and empty in the second, and both must lead to the key
    // "BHZ.  ".
    HaloPeer cnf({CnfFrame("STA", "BHZ", "  ", 1, 1), EndFrame()});
    CStationCatalog catalog(m_file);
    ASSERT_TRUE(catalog.QueryCatalog("127.0.0.1", cnf.Port()));
    HaloPeer soh({SohFrame("STA", "BHZ", "", 10.0, 20.0), EndFrame()});
    ASSERT_TRUE(catalog.QueryDataSpans("127.0.0.1", soh.Port()));
    EXPECT_EQ(Dump(catalog), "STA { 0:BHZ.  /1/0/10-20 }\n");
}

TEST_F(CatalogQuery, AFailedQueryLeavesTheCatalogueAsItWas)
{
    CStationCatalog catalog(m_file);
    // A span end that is neither in the file nor in a reply, so a catalogue reloaded or rebuilt on
    // failure would differ from the dump.
    catalog.FindStation("OLD")->FindChannel("BHZ.00")->m_dataEnd = 99.0;
    const std::string before = Dump(catalog);
    {
        // A good record comes before the alert. It must not show up in the catalogue, so records
        // may be applied only once the whole list has arrived without error.
        HaloPeer peer({CnfFrame("STA1", "BHZ", "00", 20, 1), AlertFrame(4), EndFrame()});
        EXPECT_FALSE(catalog.QueryCatalog("127.0.0.1", peer.Port()));
    }
    EXPECT_EQ(Dump(catalog), before);
    {
        HaloPeer peer({SohFrame("OLD", "BHZ", "00", 1.0, 2.0), AlertFrame(4)});
        EXPECT_FALSE(catalog.QueryDataSpans("127.0.0.1", peer.Port()));
    }
    EXPECT_EQ(Dump(catalog), before);
    {
        PeerFrame truncated = CnfFrame("STA1", "BHZ", "00", 20, 1);
        // A full record has 55 bytes: 12 of names, 4 of rate, 32 of floats and 7 of text. Cut to
        // 20, it still holds the names and the rate but ends after the first float, and it must be
        // refused as a whole.
        truncated.payload.resize(20);
        HaloPeer peer({truncated, EndFrame()});
        EXPECT_FALSE(catalog.QueryCatalog("127.0.0.1", peer.Port()));
    }
    EXPECT_EQ(Dump(catalog), before);
    EXPECT_EQ(ReadWhole(m_file).find("STA1"), std::string::npos) << "nothing is written";
}

TEST_F(CatalogQuery, ACancelFromAnotherThreadEndsASilentQuery)
{
    CStationCatalog catalog(m_file);
    const std::string before = Dump(catalog);
    // The script has no end frame and the peer holds the connection, so after one record the query
    // can only wait.
    HaloPeer peer({CnfFrame("STA1", "BHZ", "00", 20, 1)}, /*hold=*/true);
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        // Cancelling only after the reply has gone out makes the cancel hit a query that is
        // already connected, not one still connecting.
        while (!peer.ReplySent())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(catalog.QueryCatalog("127.0.0.1", peer.Port(), &cancel));
    canceller.join();
    // The connection's own time-out is 30 s: ending well before it means the cancel did it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(Dump(catalog), before);
}

TEST_F(CatalogQuery, ACancelEndsTheRetriesOfARefusedConnection)
{
    // A port that was just free: nothing listens there, so every connect is refused and retried.
    int sd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(sd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    // Binding to port 0 made the system pick a number, and getsockname reads it back. The socket
    // never listens, and it is closed before the query starts.
    ASSERT_EQ(::getsockname(sd, reinterpret_cast<sockaddr *>(&addr), &len), 0);
    ::close(sd);

    CStationCatalog catalog(m_file);
    const std::string before = Dump(catalog);
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        // The delay lets the query get into its connection attempts first, so the flag has to be
        // noticed between or during retries and not merely at the start.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(catalog.QueryDataSpans("127.0.0.1", ntohs(addr.sin_port), &cancel));
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    EXPECT_EQ(Dump(catalog), before);
}

} // namespace
