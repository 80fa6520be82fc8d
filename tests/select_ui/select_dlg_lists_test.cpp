// The selection dialog's lists: ticking stations and channels with the mouse, the bulk buttons,
// Clear, and the double click that copies a channel's data span into the time fields.

#include "select_dlg_fixture.h"

#include <cstdlib>

#include <QImage>

namespace {

// STA1 holds a ticked BHZ and an unticked BHN, STA2 one unticked channel; no station is ticked.
constexpr const char *kTwoStations =
    "[-STATIONS-]\nN=2\nSTATION0=STA2\nSTATION1=STA1\n"
    "[STA1]\nN=2\nSelected=0\nCH0=BHZ\nCH0.SpS=20.0000\nCH0.LCODE=00\nCH0.Selected=1\n"
    "CH1=BHN\nCH1.SpS=20.0000\nCH1.LCODE=00\nCH1.Selected=0\n"
    "[STA2]\nN=1\nSelected=0\nCH0=LHZ\nCH0.SpS=1.0000\nCH0.LCODE=\nCH0.Selected=0\n";

// Judges bold names by counting drawn pixels, as the tests look at what the station list really
// shows.
class SelectDlgLists : public SelectDlgTest {
protected:
    // Pixels of a station row's text right of its check image: more for a bold name. The
    // selection is taken off first, as a selected bold row is drawn highlighted.
    int InkOfStationRow(int row) {
        Stations()->SetSelectedItem(-1);
        const QImage image = Stations()->viewport()->grab().toImage();
        const int h = Stations()->RowHeight();
        // Sampled near the right edge at half the row's height, which relies on the name not
        // reaching that far.
        const QRgb background = image.pixel(image.width() - 2, row * h + h / 2);
        int ink = 0;
        // Starts at x = 18 to skip the check image, and stops at the image's end in case the row
        // is cut off. The threshold leaves out faint edge pixels: on a white background of 255, a
        // grey of 174 counts and 175 does not.
        for (int y = row * h; y < (row + 1) * h && y < image.height(); ++y)
            for (int x = 18; x < image.width(); ++x)
                if (std::abs(qGray(image.pixel(x, y)) - qGray(background)) > 80)
                    ++ink;
        return ink;
    }
};

TEST_F(SelectDlgLists, AStationTickedListsItsChannelsAndUntickedHidesThem) {
    StartStandardServer();
    AppendIni(kTwoStations);
    Dialog();
    const IniMap ini = ReadIni();
    // The file names STA2 first, but the rows are sorted by name. A state of 1 is unticked and 2
    // is ticked.
    EXPECT_EQ(StationRows(), (std::vector<std::string>{"STA1 1", "STA2 1"}));
    EXPECT_TRUE(ChannelRows().empty());
    // STA1 is unticked itself, yet its name is bold because its BHZ is ticked; this count is the
    // reference for the checks below.
    const int boldInk = InkOfStationRow(0);

    // Beside the check image, or below the rows: nothing happens.
    QTest::mouseClick(Stations()->viewport(), Qt::LeftButton, {}, RowPoint(Stations(), 0, 30));
    QTest::mouseClick(Stations()->viewport(), Qt::LeftButton, {}, RowPoint(Stations(), 5, 5));
    EXPECT_EQ(StationRows(), (std::vector<std::string>{"STA1 1", "STA2 1"}));

    ClickCheck(Stations(), 0);
    EXPECT_EQ(StationRows(), (std::vector<std::string>{"STA1 2", "STA2 1"}));
    EXPECT_EQ(ChannelRows(), (std::vector<std::string>{"STA1 BHZ 00 2", "STA1 BHN 00 1"}));
    EXPECT_TRUE(m_dlg->Catalog().FindStation("STA1")->m_selected);
    // The right button toggles a check image just as the left one does.
    ClickCheck(Stations(), 1, Qt::RightButton);
    // The four spaces after LHZ are a separator, the two blanks of the empty location and another
    // separator.
    EXPECT_EQ(ChannelRows(),
              (std::vector<std::string>{"STA1 BHZ 00 2", "STA1 BHN 00 1", "STA2 LHZ    1"}));

    ClickCheck(Stations(), 0);
    EXPECT_EQ(StationRows(), (std::vector<std::string>{"STA1 1", "STA2 2"}));
    EXPECT_EQ(ChannelRows(), (std::vector<std::string>{"STA2 LHZ    1"}));
    // Its ticked channel is hidden but still chosen, and the name stays bold.
    EXPECT_EQ(m_dlg->Catalog().CountSelectedChannels(), 1);
    EXPECT_EQ(InkOfStationRow(0), boldInk);
    // Clear also reaches the BHZ whose row is hidden at this point.
    Click(IDC_CLEAR);
    EXPECT_LT(InkOfStationRow(0), boldInk) << "no ticked channel: not bold";
    // Ticking and clearing rewrite values of keys that already exist, so the number of keys stays
    // the same.
    EXPECT_EQ(ReadIni().size(), ini.size());
}

TEST_F(SelectDlgLists, AChannelIsTickedOnlyOnItsCheckImage) {
    StartStandardServer();
    AppendIni(kTwoStations);
    Dialog();
    ClickCheck(Stations(), 1);
    const int lhz = FindRow(Channels(), "STA2", "LHZ");
    ASSERT_EQ(lhz, 0);
    const int normalInk = InkOfStationRow(1);

    // The first click lands on the row but right of its check image; the second is at the image's
    // x but below the only row.
    QTest::mouseClick(Channels()->viewport(), Qt::LeftButton, {}, RowPoint(Channels(), lhz, 40));
    QTest::mouseClick(Channels()->viewport(), Qt::LeftButton, {}, RowPoint(Channels(), 4, 8));
    EXPECT_EQ(ChannelRows(), (std::vector<std::string>{"STA2 LHZ    1"}));

    ClickCheck(Channels(), lhz);
    EXPECT_EQ(ChannelRows(), (std::vector<std::string>{"STA2 LHZ    2"}));
    // The key joins channel and location with a dot, and an empty location takes two spaces.
    EXPECT_EQ(m_dlg->Catalog().FindStation("STA2")->FindChannel("LHZ.  ")->m_selected, 1);
    EXPECT_GT(InkOfStationRow(1), normalInk) << "the station turns bold at once";
    ClickCheck(Channels(), lhz, Qt::RightButton);
    EXPECT_EQ(ChannelRows(), (std::vector<std::string>{"STA2 LHZ    1"}));
    // The one left is STA1's BHZ, ticked in the file and not listed because its station is
    // unticked.
    EXPECT_EQ(m_dlg->Catalog().CountSelectedChannels(), 1);
    EXPECT_EQ(InkOfStationRow(1), normalInk);
}

TEST_F(SelectDlgLists, SelectAllListsEveryChannelByStationThenServerOrder) {
    StartStandardServer();
    // These stations are not among the server's streams, so the rows come from the file. Names and
    // channels are out of alphabetical order on purpose: stations must be sorted, while ZZZ keeps
    // HHZ, BHZ, LHZ, AHZ as stored. MMM has no channels and adds no rows.
    AppendIni("[-STATIONS-]\nN=3\nSTATION0=ZZZ\nSTATION1=AAA\nSTATION2=MMM\n"
              "[ZZZ]\nN=4\nCH0=HHZ\nCH1=BHZ\nCH1.Selected=1\nCH2=LHZ\nCH3=AHZ\n"
              "[AAA]\nN=2\nCH0=SHZ\nCH1=BHE\n[MMM]\nN=0\n");
    Dialog();
    Click(IDC_SELECT_ALL);
    EXPECT_EQ(StationRows(), (std::vector<std::string>{"AAA 2", "MMM 2", "ZZZ 2"}));
    EXPECT_EQ(ChannelRows(),
              (std::vector<std::string>{"AAA SHZ    1", "AAA BHE    1", "ZZZ HHZ    1",
                                        "ZZZ BHZ    2", "ZZZ LHZ    1", "ZZZ AHZ    1"}));
    Click(IDC_SELECT_ALL);
    EXPECT_EQ(Channels()->GetItemCount(), 6) << "nothing listed twice";

    Click(IDC_UNSELECT_ALL);
    EXPECT_EQ(StationRows(), (std::vector<std::string>{"AAA 1", "MMM 1", "ZZZ 1"}));
    EXPECT_TRUE(ChannelRows().empty());
    // Unselect all unticks stations and hides their rows, but the tick of ZZZ's BHZ remains.
    EXPECT_EQ(m_dlg->Catalog().CountSelectedChannels(), 1);
}

TEST_F(SelectDlgLists, ClearUnticksEveryChannelAndViewDataThenFindsNone) {
    StartStandardServer();
    AppendIni(kTwoStations);
    Dialog(true, kStreamBegin, kStreamBegin + 60);
    ClickCheck(Stations(), 1);
    // Only STA2 is ticked, so row 0 is its LHZ. With the hidden BHZ of STA1 that makes two chosen
    // channels.
    ClickCheck(Channels(), 0);
    ASSERT_EQ(m_dlg->Catalog().CountSelectedChannels(), 2);
    // Hides the ticked LHZ, and the next click lists it again: Clear then has one ticked channel
    // in view and one hidden.
    Click(IDC_UNSELECT_ALL);
    ClickCheck(Stations(), 1);

    Click(IDC_CLEAR);
    EXPECT_EQ(m_dlg->Catalog().CountSelectedChannels(), 0);
    EXPECT_EQ(ChannelRows(), (std::vector<std::string>{"STA2 LHZ    1"}));
    EXPECT_EQ(StationRows(), (std::vector<std::string>{"STA1 1", "STA2 2"}));
    const IniMap ini = ReadIni();
    // Clear saves at once, for the hidden station too, and leaves the station's own tick alone.
    EXPECT_EQ(ini.at("STA1/CH0.Selected"), "0");
    EXPECT_EQ(ini.at("STA1/CH1.Selected"), "0");
    EXPECT_EQ(ini.at("STA2/CH0.Selected"), "0");
    EXPECT_EQ(ini.at("STA2/Selected"), "1");

    // The interval of 60 s given at the start is valid, so the missing channel is the reason for
    // the refusal.
    Click(IDC_VIEW_DATA);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "No channel selected");
    EXPECT_EQ(m_boxes[0].caption, "Quaver");
    EXPECT_EQ(m_beeps, (std::vector<unsigned>{0}));
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_EQ(ReadIni(), ini);
}

TEST_F(SelectDlgLists, ADoubleClickCopiesTheChannelsDataSpanIntoTheFields) {
    StartStandardServer();
    AppendIni("[-STATIONS-]\nN=2\nSTATION0=STA2\nSTATION1=STA9\n"
              "[STA2]\nN=1\nSelected=1\nCH0=LHZ\n[STA9]\nN=1\nSelected=1\nCH0=BHZ\n");
    CSelectDlg &dlg = Dialog(true, 100.0, 200.0);
    const int lhz = FindRow(Channels(), "STA2", "LHZ");
    const int unknown = FindRow(Channels(), "STA9", "BHZ");
    // LHZ has one sample a second for two hours from 13:46:40, which makes 7200 samples with the
    // last one 7199 s after the first.
    ASSERT_EQ(Channels()->GetItemText(lhz, kColEnd), "09.05.2007 15:46:39");

    // On the check image, and on a channel the server holds no data for: nothing copied.
    QTest::mouseDClick(Channels()->viewport(), Qt::LeftButton, {}, RowPoint(Channels(), lhz, 15));
    QTest::mouseDClick(Channels()->viewport(), Qt::LeftButton, {},
                       RowPoint(Channels(), unknown, 60));
    // The fields still show the initial 100 s and 200 s after the epoch.
    EXPECT_EQ(Field(IDC_START_TIME)->text(), "01.01.1970 00:01:40");
    EXPECT_EQ(Field(IDC_END_TIME)->text(), "01.01.1970 00:03:20");

    QTest::mouseDClick(Channels()->viewport(), Qt::LeftButton, {}, RowPoint(Channels(), lhz, 16));
    EXPECT_EQ(Field(IDC_START_TIME)->text(), "09.05.2007 13:46:40");
    EXPECT_EQ(Field(IDC_END_TIME)->text(), "09.05.2007 15:46:39");
    EXPECT_EQ(dlg.m_begin, 100.0) << "the interval itself changes only when confirmed";
    EXPECT_EQ(dlg.m_end, 200.0);
}

// A span the fields cannot show (1e15 s lies some 31 million years on) is as good as none: its
// cells stay empty, and choosing the row leaves the fields as they were, so View data still closes.
TEST_F(SelectDlgLists, ASpanBeyondTheCalendarStaysOutOfTheCellsAndTheFields) {
    HalodSyntheticSpec far = Stream("STA3", "BHZ", "00", 1.0);
    far.begin = 1e15;
    far.end = 1e15 + 60;
    StartServer({far});
    AppendIni("[-STATIONS-]\nN=1\nSTATION0=STA3\n[STA3]\nN=1\nSelected=1\nCH0=BHZ\n"
              "CH0.SpS=1.0000\nCH0.LCODE=00\nCH0.Selected=1\n");
    CSelectDlg &dlg = Dialog(true, kStreamBegin, kStreamBegin + 60);
    const int row = FindRow(Channels(), "STA3", "BHZ");
    ASSERT_GE(row, 0);
    // Checked first, because the empty cells below would prove nothing if the span had never
    // arrived.
    ASSERT_EQ(dlg.Catalog().FindStation("STA3")->FindChannel("BHZ.00")->m_dataBegin, 1e15)
        << "the server reported the span";
    EXPECT_EQ(Channels()->GetItemText(row, kColBegin), QString());
    EXPECT_EQ(Channels()->GetItemText(row, kColEnd), QString());

    QTest::mouseDClick(Channels()->viewport(), Qt::LeftButton, {}, RowPoint(Channels(), row, 60));
    EXPECT_EQ(Field(IDC_START_TIME)->text(), QString("09.05.2007 13:46:40"));
    EXPECT_EQ(Field(IDC_END_TIME)->text(), QString("09.05.2007 13:47:40"));
    // Closing needs a ticked channel and an end after the begin; the catalogue supplies the first
    // and the untouched fields the second.
    Click(IDC_VIEW_DATA);
    EXPECT_TRUE(m_boxes.empty()) << (m_boxes.empty() ? "" : m_boxes[0].text);
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(dlg.m_begin, kStreamBegin);
}

} // namespace
