// The station catalogue in the settings file, and its own bookkeeping.

#include "select/catalog.h"

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "temp_dir.h"

namespace {

// gtest builds a new fixture object for each test, so a test works with its own directory object
// and its own m_file path. The catalogue takes that path in its constructor, and a second
// catalogue on the same path shows what really reached the file.
class CatalogFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with an
        // unusable path.
        ASSERT_FALSE(m_dir.Path().empty());
        m_file = m_dir.File("quaver.ini");
    }

    TempDir m_dir;
    std::string m_file;
};

// The expected file byte for byte: key order, spelling and number format all count. A rate is
// written with four decimals, so 20.0 becomes 20.0000, and the two channels counted by N=2 take
// the prefixes CH0 and CH1.
const char *const kExample = "[-STATIONS-]\n"
                             "N=1\n"
                             "STATION0=STA1\n"
                             "[STA1]\n"
                             "N=2\n"
                             "Selected=1\n"
                             "CH0=BHZ\n"
                             "CH0.SpS=20.0000\n"
                             "CH0.LCODE=00\n"
                             "CH0.Selected=1\n"
                             "CH1=LHZ\n"
                             "CH1.SpS=1.0000\n"
                             "CH1.LCODE=00\n"
                             "CH1.Selected=0\n";

TEST_F(CatalogFile, SavesInTheExampleLayoutAndLoadsItBack) {
    {
        // The writing catalogue lives in its own scope. It is destroyed before the second one is
        // built, so the values checked below can only have come from the file.
        CStationCatalog catalog(m_file);
        EXPECT_TRUE(catalog.Stations().empty());
        catalog.AddChannel("STA1", "BHZ", "00", 20.0);
        catalog.AddChannel("STA1", "LHZ", "00", 1.0);
        // A station is looked up by its bare name, a channel by code, dot and location. Ticking
        // the station and ticking a channel are separate flags, and both have to survive the round
        // trip.
        catalog.FindStation("STA1")->m_selected = true;
        catalog.FindStation("STA1")->FindChannel("BHZ.00")->m_selected = 1;
        ASSERT_TRUE(catalog.Save());
    }
    EXPECT_EQ(ReadWhole(m_file), kExample);

    CStationCatalog catalog(m_file);
    ASSERT_EQ(catalog.Stations().size(), 1u);
    const CCatalogStation *station = catalog.FindStation("STA1");
    ASSERT_NE(station, nullptr);
    EXPECT_TRUE(station->m_selected);
    const auto channels = station->ChannelsInOrder();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0]->Key(), "BHZ.00");
    EXPECT_EQ(channels[0]->m_samplesPerSecond, 20.0);
    EXPECT_EQ(channels[0]->m_selected, 1);
    EXPECT_EQ(channels[0]->m_index, 0);
    EXPECT_EQ(channels[1]->Key(), "LHZ.00");
    EXPECT_EQ(channels[1]->m_selected, 0);
    EXPECT_EQ(channels[1]->m_index, 1);
    // The file layout has no key for a data span, so a loaded channel starts with its begin time
    // at 0.0 until a span query fills it in.
    EXPECT_EQ(channels[1]->m_dataBegin, 0.0);
    EXPECT_EQ(catalog.CountSelectedChannels(), 1);
}

TEST_F(CatalogFile, StationSlotsWithoutANameAreSkipped) {
    // N=3 covers the slots STATION0 to STATION2. STATION1 is absent and is passed over without
    // ending the scan, so CCC in slot 2 still loads. STATION3 lies past the count and is ignored
    // although its section is complete. CCC has N=0, which still makes it a station, only one
    // without channels.
    WriteWhole(m_file, "[-STATIONS-]\nN=3\nSTATION0=AAA\nSTATION2=CCC\nSTATION3=DDD\n"
                       "[AAA]\nN=1\nCH0=BHZ\n[CCC]\nN=0\n[DDD]\nN=1\nCH0=BHZ\n");
    CStationCatalog catalog(m_file);
    EXPECT_EQ(catalog.Stations().size(), 2u);
    EXPECT_NE(catalog.FindStation("AAA"), nullptr);
    EXPECT_NE(catalog.FindStation("CCC"), nullptr);
    EXPECT_EQ(catalog.FindStation("DDD"), nullptr) << "beyond N";
}

TEST_F(CatalogFile, SectionAndKeyNamesMatchWithoutCase) {
    // The station takes its name from the value of station0, so it is found as STA1 although its
    // section is headed [sta1]. The value keeps its case; only the section and key lookups ignore
    // it.
    WriteWhole(m_file, "[-stations-]\nn=1\nstation0=STA1\n[sta1]\nn=1\nSELECTED=1\n"
                       "ch0=BHZ\nch0.sps=40\nCh0.LCode=10\nch0.selected=5\n");
    CStationCatalog catalog(m_file);
    const CCatalogStation *station = catalog.FindStation("STA1");
    ASSERT_NE(station, nullptr);
    EXPECT_TRUE(station->m_selected);
    const CCatalogChannel *channel = station->FindChannel("BHZ.10");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->m_samplesPerSecond, 40.0);
    // The file holds 5 here. The test asks only for a non-zero tick, not for a particular stored
    // number.
    EXPECT_NE(channel->m_selected, 0);
}

TEST_F(CatalogFile, ABlankLocationCodeIsTwoBlanksInMemoryAndInTheFile) {
    // Three ways to write a blank location: CH0 has no LCODE key, CH1 has an empty one and CH2 has
    // two blanks. They must end up under the same kind of key, such as "BHN.  ", or lookups would
    // depend on how the file was written.
    WriteWhole(m_file, "[-STATIONS-]\nN=1\nSTATION0=STA1\n[STA1]\nN=3\n"
                       "CH0=BHZ\nCH1=BHN\nCH1.LCODE=\nCH2=BHE\nCH2.LCODE=  \n");
    CStationCatalog catalog(m_file);
    const CCatalogStation *station = catalog.FindStation("STA1");
    ASSERT_NE(station, nullptr);
    for (const char *key : {"BHZ.  ", "BHN.  ", "BHE.  "}) {
        const CCatalogChannel *channel = station->FindChannel(key);
        ASSERT_NE(channel, nullptr) << key;
        EXPECT_EQ(channel->m_location, "  ");
    }
    // Saving writes the two blanks out even for CH0, which had no LCODE key before, and for CH1,
    // whose value was empty. The reload below then proves that trailing blanks in a value survive
    // reading.
    ASSERT_TRUE(catalog.Save());
    const std::string text = ReadWhole(m_file);
    EXPECT_NE(text.find("CH0.LCODE=  \n"), std::string::npos) << text;
    EXPECT_NE(text.find("CH1.LCODE=  \n"), std::string::npos) << text;
    CStationCatalog again(m_file);
    EXPECT_NE(again.FindStation("STA1")->FindChannel("BHN.  "), nullptr);
}

TEST_F(CatalogFile, FewerChannelsThanBeforeLeaveTheOldKeysButLoadOnlyN) {
    CStationCatalog catalog(m_file);
    // Five channels fill CH0 to CH4 and are saved with N=5; the three added after Clear take CH0
    // to CH2 in the same section.
    for (const char *code : {"BH1", "BH2", "BH3", "BH4", "BH5"})
        catalog.AddChannel("STA1", code, "00", 100.0);
    ASSERT_TRUE(catalog.Save());
    // Clear empties the catalogue in memory and leaves the file alone, which is why the old CH4
    // can still be read after the second save.
    catalog.Clear();
    for (const char *code : {"LH1", "LH2", "LH3"})
        catalog.AddChannel("STA1", code, "00", 1.0);
    ASSERT_TRUE(catalog.Save());

    char text[16];
    // This reads the raw key past the catalogue. CH4 still holds BH5 from the first save, so N is
    // what keeps leftover keys out of a load: with N=3, only CH0 to CH2 count.
    GetPrivateProfileString("STA1", "CH4", "", text, sizeof text, m_file.c_str());
    EXPECT_STREQ(text, "BH5") << "the file keeps CH3 and CH4";
    EXPECT_EQ(GetPrivateProfileInt("STA1", "N", 0, m_file.c_str()), 3);

    CStationCatalog again(m_file);
    const auto channels = again.FindStation("STA1")->ChannelsInOrder();
    ASSERT_EQ(channels.size(), 3u);
    EXPECT_EQ(channels[0]->m_code, "LH1");
    EXPECT_EQ(channels[2]->m_code, "LH3");
}

TEST_F(CatalogFile, LongNamesAreCutAndADamagedCountDoesNotStallTheLoad) {
    // Both counts claim two billion slots, so visiting each number in turn would take far too
    // long. The test has no time limit of its own; a stall would show as a run that hangs.
    // STATION1999999999 is the last slot inside N, so it must still be found. The station name has
    // 19 letters and is cut to 15, and the cut name is the one that matches the section header.
    WriteWhole(m_file, "[-STATIONS-]\nN=2000000000\nSTATION0=ABCDEFGHIJKLMNOPQRS\n"
                       "STATION1999999999=LAST\n[ABCDEFGHIJKLMNO]\nN=2000000000\n"
                       "CH0=BHZXXXXXXXXXXXXXXXXXXX\nCH7=LHZ\n[LAST]\nN=1\nCH0=BHZ\n");
    CStationCatalog catalog(m_file);
    ASSERT_EQ(catalog.Stations().size(), 2u);
    const CCatalogStation *station = catalog.FindStation("ABCDEFGHIJKLMNO");
    ASSERT_NE(station, nullptr);
    const auto channels = station->ChannelsInOrder();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(channels[0]->m_code, "BHZXXXXXXXXXXXX");
    EXPECT_EQ(channels[1]->m_code, "LHZ");
    // CH7 is the second channel found, so it gets index 1, not 7. Indexes follow the loaded
    // channels, not the numbers in the file.
    EXPECT_EQ(channels[1]->m_index, 1) << "indexes have no gap";
    EXPECT_NE(catalog.FindStation("LAST"), nullptr);
}

TEST_F(CatalogFile, AReplacedChannelStillSavesAsCH0ToCHNMinus1) {
    // Both slots describe BHZ.00, so the load ends with one channel although N says 2. The second
    // slot replaces the first, and the rate of 40 stands.
    WriteWhole(m_file, "[-STATIONS-]\nN=1\nSTATION0=STA1\n[STA1]\nN=2\n"
                       "CH0=BHZ\nCH0.LCODE=00\nCH0.SpS=20\nCH1=BHZ\nCH1.LCODE=00\nCH1.SpS=40\n");
    CStationCatalog catalog(m_file);
    const CCatalogStation *station = catalog.FindStation("STA1");
    ASSERT_EQ(station->Channels().size(), 1u);
    EXPECT_EQ(station->FindChannel("BHZ.00")->m_samplesPerSecond, 40.0) << "the later one wins";
    ASSERT_TRUE(catalog.Save());
    EXPECT_EQ(GetPrivateProfileInt("STA1", "N", 0, m_file.c_str()), 1);
    // CH0.SpS held 20 before the save, so reading 40 shows that the surviving channel was
    // renumbered to slot 0. Had it gone back to CH1 with N=1, the next load would have picked up
    // the old CH0.
    EXPECT_EQ(GetPrivateProfileInt("STA1", "CH0.SpS", 0, m_file.c_str()), 40);
}

TEST_F(CatalogFile, AddingAKnownChannelChangesNothing) {
    CStationCatalog catalog(m_file);
    catalog.AddChannel("STA1", "BHZ", "00", 20.0);
    // AddChannel keeps the first entry for a key, so the rate stays 20.0; a load from the file
    // does the opposite and lets the later slot win. The blank location in the next call makes a
    // different key, so that channel is new and takes index 1.
    catalog.AddChannel("STA1", "BHZ", "00", 50.0);
    catalog.AddChannel("STA1", "BHZ", "  ", 50.0);
    const CCatalogStation *station = catalog.FindStation("STA1");
    ASSERT_EQ(station->Channels().size(), 2u);
    EXPECT_EQ(station->FindChannel("BHZ.00")->m_samplesPerSecond, 20.0);
    EXPECT_EQ(station->FindChannel("BHZ.  ")->m_index, 1);
    EXPECT_FALSE(station->m_selected);
    EXPECT_EQ(catalog.CountSelectedChannels(), 0);
}

TEST_F(CatalogFile, AStationNameThatCannotHeadASectionIsNotSaved) {
    CStationCatalog catalog(m_file);
    // The bracket in the name would close the section header early. Save leaves this station out
    // yet still returns true and writes GOOD, so one unusable name does not cost the user the
    // rest.
    catalog.AddChannel("BAD]", "BHZ", "00", 1.0);
    catalog.AddChannel("GOOD", "BHZ", "00", 1.0);
    ASSERT_TRUE(catalog.Save());
    CStationCatalog again(m_file);
    EXPECT_EQ(again.Stations().size(), 1u);
    EXPECT_NE(again.FindStation("GOOD"), nullptr);
}

TEST_F(CatalogFile, StationsWhoseNamesDifferOnlyInCaseKeepTheirOwnChannels) {
    {
        // Section names match without case, so ABC, abc and Abc would land in one section if each
        // were saved under its plain name. Save has to keep them apart, and abc~2 makes sure that
        // a name chosen for that purpose does not collide with a real station.
        CStationCatalog catalog(m_file);
        catalog.AddChannel("ABC", "BHZ", "00", 20.0);
        catalog.AddChannel("ABC", "BHN", "00", 20.0);
        catalog.AddChannel("abc", "LHZ", "  ", 1.0);
        catalog.AddChannel("Abc", "VHZ", "10", 0.1);
        catalog.AddChannel("abc~2", "HHZ", "00", 100.0); // a real name like a made-up one
        catalog.FindStation("ABC")->m_selected = true;
        catalog.FindStation("ABC")->FindChannel("BHN.00")->m_selected = 1;
        ASSERT_TRUE(catalog.Save());
    }
    CStationCatalog catalog(m_file);
    ASSERT_EQ(catalog.Stations().size(), 4u);
    // One row per station: its channel keys in index order, its own tick and the number of ticked
    // channels. Only ABC was ticked, so a tick on another row would mean that sections had been
    // mixed.
    const struct {
        const char *station;
        std::vector<std::string> keys;
        bool selected;
        int ticked;
    } cases[] = {{"ABC", {"BHZ.00", "BHN.00"}, true, 1},
                 {"Abc", {"VHZ.10"}, false, 0},
                 {"abc", {"LHZ.  "}, false, 0},
                 {"abc~2", {"HHZ.00"}, false, 0}};
    for (const auto &c : cases) {
        const CCatalogStation *station = catalog.FindStation(c.station);
        ASSERT_NE(station, nullptr) << c.station;
        std::vector<std::string> keys;
        for (const CCatalogChannel *channel : station->ChannelsInOrder())
            keys.push_back(channel->Key());
        EXPECT_EQ(keys, c.keys) << c.station;
        EXPECT_EQ(station->m_selected, c.selected) << c.station;
        EXPECT_EQ(station->CountSelectedChannels(), c.ticked) << c.station;
    }

    // Saved again without the clash, a station is back in the section of its own name.
    catalog.Clear();
    catalog.AddChannel("XYZ", "BHZ", "00", 20.0);
    catalog.AddChannel("abc", "LHE", "00", 1.0);
    ASSERT_TRUE(catalog.Save());
    CStationCatalog again(m_file);
    ASSERT_EQ(again.Stations().size(), 2u);
    ASSERT_NE(again.FindStation("abc"), nullptr);
    EXPECT_NE(again.FindStation("abc")->FindChannel("LHE.00"), nullptr);
    // Exactly one channel means that nothing from the first save, such as BHN.00 or the
    // blank-location LHZ, has come back with the reused names.
    EXPECT_EQ(again.FindStation("abc")->Channels().size(), 1u);
}

TEST_F(CatalogFile, AFileWithClashingNamesFromEarlierVersionsReadsAsBefore) {
    // Both names point at one section: both stations get its channels.
    WriteWhole(m_file, "[-STATIONS-]\nN=2\nSTATION0=ABC\nSTATION1=abc\n"
                       "[ABC]\nN=1\nSelected=1\nCH0=LHZ\nCH0.SpS=1.0000\nCH0.LCODE=  \n"
                       "CH0.Selected=1\n");
    // Station names are told apart by case while section lookups are not, so this file gives two
    // stations that both read [ABC], including its Selected flag and the channel tick.
    CStationCatalog catalog(m_file);
    ASSERT_EQ(catalog.Stations().size(), 2u);
    for (const char *name : {"ABC", "abc"}) {
        const CCatalogStation *station = catalog.FindStation(name);
        ASSERT_NE(station, nullptr) << name;
        EXPECT_TRUE(station->m_selected) << name;
        ASSERT_EQ(station->Channels().size(), 1u) << name;
        EXPECT_EQ(station->FindChannel("LHZ.  ")->m_selected, 1) << name;
    }
}

} // namespace
