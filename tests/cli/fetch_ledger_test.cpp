// The fetch's account of refused packets, and the gate that keeps repeated messages off standard
// error.

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

#include "cli/fetch_ledger.h"
#include "cli/message_gate.h"
#include "script_peer.h"

using clitest::streamName;

namespace {

// The tests here drive the ledger and the gate directly, with no server involved. Packets built by
// packet() carry a stream name, a time span and a sample count but no sample data, since the
// ledger is checked only by times and counts. They go in through delivered() and refused(), and
// reports() is read once both kinds are in. The gate writes to a temporary file, which slurp()
// reads back after the gate is gone, because its closing counts appear only then.
constexpr double kT0 = 1000.0;

// nsamp stays 1 whatever the span, so a caller who wants an empty packet must clear it. A factor
// of 0 makes a packet without a usable rate.
VEX_GENERIC_TS packet(const VEX_STREAM_NAME &name, double tofs, double tols, int16_t factor = 10) {
    VEX_GENERIC_TS p;
    p.name = name;
    p.srate = {factor, 1}; // 10 samples per second
    p.tofs.seconds = tofs;
    p.tols.seconds = tols;
    p.nsamp = 1;
    return p;
}

// The position must be at the end of what was written, as ftell supplies the size. The rewind is
// also what C requires between writing and reading the same stream.
std::string slurp(FILE *fp) {
    std::string text(size_t(std::ftell(fp)), '\0');
    std::rewind(fp);
    text.resize(std::fread(text.data(), 1, text.size(), fp));
    return text;
}

} // namespace

TEST(CliFetchLedger, OnlySamplesNotDeliveredBeforeAreProgress) {
    const VEX_STREAM_NAME abc = streamName("ABC", "BHZ", "00");
    CliFetchLedger ledger({streamName("ABC", "BHZ", "00")}, kT0, kT0 + 100);
    EXPECT_TRUE(ledger.delivered(packet(abc, kT0, kT0 + 0.9)));
    EXPECT_TRUE(ledger.delivered(packet(abc, kT0 + 1.0, kT0 + 1.9)));
    // The first two packets join into one span from 0 to 1.9, because 0.9 and 1.0 are one sample
    // interval apart; 0.5 to 1.5 lies wholly inside it.
    EXPECT_FALSE(ledger.delivered(packet(abc, kT0 + 0.5, kT0 + 1.5))) << "a repeat";
    EXPECT_TRUE(ledger.delivered(packet(abc, kT0 + 1.5, kT0 + 2.0))) << "one new sample";
    // Nothing has arrived around 50 s, so only the zero sample count can keep this from being
    // progress.
    VEX_GENERIC_TS empty = packet(abc, kT0 + 50, kT0 + 51);
    empty.nsamp = 0;
    EXPECT_FALSE(ledger.delivered(empty));
    EXPECT_FALSE(ledger.delivered(packet(abc, NAN, kT0 + 60))) << "can't be placed in time";
    EXPECT_TRUE(ledger.delivered(packet(streamName("ABC", "BHZ", "  "), kT0, kT0 + 1)))
        << "another stream";
}

TEST(CliFetchLedger, RefusalsAreJudgedByWhatArrivedForTheirStream) {
    const VEX_STREAM_NAME abc = streamName("ABC", "BHZ", "00");
    CliFetchLedger ledger({streamName("ABC", "BH?", "00"), streamName("DEF", "LHZ", "")}, kT0,
                          kT0 + 10);
    // The second delivery comes after the refusal it partly makes good, so gaps can't be settled
    // when a packet is refused, only when the reports are made.
    ledger.delivered(packet(abc, kT0, kT0 + 4.9));
    ledger.refused(packet(abc, kT0 + 4.0, kT0 + 5.9));  // covered up to 4.9 ...
    ledger.delivered(packet(abc, kT0 + 5.5, kT0 + 10)); // ... and from 5.5: 5.0 to 5.4 missing
    ledger.refused(packet(abc, kT0 + 9.5, kT0 + 20));   // beyond 10.0 nothing was asked for
    ledger.refused(packet(streamName("ABC", "BHN", "00"), kT0 + 1, kT0 + 2, 0)); // no rate: points
    // An infinite start gives no span to look for, so this is expected under unplaced and not as a
    // gap.
    ledger.refused(packet(streamName("DEF", "LHZ", ""), INFINITY, kT0));
    ledger.refused(packet(streamName("XYZ", "BHZ", "00"), kT0, kT0 + 1));
    ledger.unreadable();

    const std::vector<CliFetchLedger::StreamReport> reports = ledger.reports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].stream, "ABC.BHZ.00");
    // Both refusals count, though the second leaves no gap: cut at 10.0 it spans 9.5 to 10.0,
    // which was delivered.
    EXPECT_EQ(reports[0].refused, 2u);
    ASSERT_EQ(reports[0].gaps.size(), 1u);
    EXPECT_NEAR(reports[0].gaps[0].first, kT0 + 5.0, 1e-9);
    EXPECT_NEAR(reports[0].gaps[0].last, kT0 + 5.4, 1e-9);
    EXPECT_EQ(reports[1].stream, "ABC.BHN.00");
    ASSERT_EQ(reports[1].gaps.size(), 1u);
    EXPECT_NEAR(reports[1].gaps[0].first, kT0 + 1, 1e-9);
    EXPECT_NEAR(reports[1].gaps[0].last, kT0 + 2, 1e-9);
    EXPECT_EQ(reports[2].stream, "DEF.LHZ.--");
    EXPECT_EQ(reports[2].unplaced, 1u);
    EXPECT_EQ(ledger.refusedElsewhere(), 1u);
    EXPECT_EQ(ledger.firstElsewhere(), "XYZ.BHZ.00");
    EXPECT_EQ(ledger.refusedUnreadable(), 1u);
    EXPECT_TRUE(ledger.lost());

    CliFetchLedger whole({abc}, kT0, kT0 + 10);
    whole.refused(packet(abc, kT0 - 5, kT0 + 3));
    whole.refused(packet(abc, kT0 + 11, kT0 + 12));       // outside the window
    whole.delivered(packet(abc, kT0 + 0.03, kT0 + 3.03)); // the grid may be offset from begin
    EXPECT_FALSE(whole.lost());
}

TEST(CliMessageGate, PrintsEachKindOnceAndCountsTheRepeats) {
    FILE *err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    {
        // The inner scope ends the gate before the file is read; its destructor writes the counts
        // of repeats.
        CliMessageGate gate(err);
        for (int i = 0; i < 1000; ++i) {
            // The texts differ only in their number and must still count as one kind, shown by its
            // first text.
            gate.print("packet refused (nsamp=" + std::to_string(i) + ")");
            gate.print("heartbeat");
        }
        gate.print("reconnected");
        // Each length of x is a kind of its own. Three kinds are taken already, so kMaxKinds - 3
        // of these print and the other 8 are only counted.
        for (size_t i = 0; i < CliMessageGate::kMaxKinds + 5; ++i)
            gate.print(std::string(i + 1, 'x'));
    }
    const std::string text = slurp(err);
    std::fclose(err);
    EXPECT_EQ(text.rfind("packet refused (nsamp=0)\nheartbeat\nreconnected\nx\nxx\n", 0), 0u)
        << text.substr(0, 200);
    EXPECT_NE(text.find("quaver-cli: 999 more like: packet refused (nsamp=0)\n"
                        "quaver-cli: 999 more like: heartbeat\n"
                        "quaver-cli: 8 further messages not shown\n"),
              std::string::npos)
        << text;
    // One line for each kind shown, then three closing lines: two for repeats and one for the
    // messages not shown.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), long(CliMessageGate::kMaxKinds) + 3);
}
