// Opening the selection dialog: what it reads from quaver.ini, what it shows, and its data span
// query.

#include "select_dlg_fixture.h"

#include <QLabel>

#include "settings/column_widths.h"

namespace {

using SelectDlgOpen = SelectDlgTest;

TEST_F(SelectDlgOpen, WithoutTimesShowsTheEpochAndViewDataRefusesTheEmptyInterval) {
    // The port is kept because the dialog must arrive at the same number from quaver.ini, which is
    // checked through g_serverPort.
    const int port = StartStandardServer();
    // With station and channel both selected, the channel is listed at opening and the span query
    // has something to ask about.
    AppendIni("[-STATIONS-]\nN=1\nSTATION0=STA1\n[STA1]\nN=1\nSelected=1\nCH0=BHZ\n"
              "CH0.SpS=20.0000\nCH0.LCODE=00\nCH0.Selected=1\n");
    // Format 1 is year and day of year. It must reach the two fields, the label beside them and
    // the cells of the channel list alike.
    WritePrivateProfileString(kConfigSection, "TIMEFORMAT", "1", kSettingsFile);
    CSelectDlg &dlg = Dialog();

    EXPECT_EQ(g_serverName, "127.0.0.1");
    EXPECT_EQ(g_serverPort, port);
    EXPECT_EQ(g_timeFormat, TimeFormat::YearDayOfYear);
    // Neither the caller nor the file gives an interval, so both ends stay 0, which the fields
    // show as the start of 1970.
    EXPECT_EQ(dlg.m_begin, 0.0);
    EXPECT_EQ(dlg.m_end, 0.0);
    EXPECT_EQ(Field(IDC_START_TIME)->text(), "1970.001 00:00:00");
    EXPECT_EQ(Field(IDC_END_TIME)->text(), "1970.001 00:00:00");
    EXPECT_EQ(GetDlgItemText(&dlg, IDC_FORMAT_LABEL), "YYYY.DDD-hour:min:sec");
    EXPECT_EQ(Combo()->currentText(), "127.0.0.1");
    EXPECT_FALSE(GetDlgItem(&dlg, IDC_STATUS)->isVisible());
    EXPECT_TRUE(m_beeps.empty());

    // The opening span query filled the listed channel's cells in the current format.
    EXPECT_EQ(StationRows(), (std::vector<std::string>{"STA1 2"}));
    // The last number of a row is its check box image: 1 is unticked, 2 is ticked.
    ASSERT_EQ(ChannelRows(), (std::vector<std::string>{"STA1 BHZ 00 2"}));
    EXPECT_EQ(Channels()->GetItemText(0, kColRate), "20.000");
    // Day 248 of 2007 is 5 September: 243 days up to the end of August, plus 5.
    EXPECT_EQ(Channels()->GetItemText(0, kColBegin), "2007.248-13:46:40");
    EXPECT_EQ(Channels()->GetItemText(0, kColEnd), "2007.248-14:46:39");

    // Taken after the opening, so the comparison below sees just what the refused click might
    // write.
    const IniMap before = ReadIni();
    Click(IDC_VIEW_DATA);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Wrong time interval");
    EXPECT_EQ(m_boxes[0].caption, "Zuda Dav");
    EXPECT_EQ(m_boxes[0].icon, unsigned(MB_ICONERROR));
    EXPECT_EQ(m_beeps, (std::vector<unsigned>{0}));
    EXPECT_TRUE(dlg.isVisible());
    // The focus moves to the start field, where the correction begins.
    EXPECT_TRUE(Field(IDC_START_TIME)->hasFocus());
    EXPECT_EQ(ReadIni(), before) << "a refused View data writes nothing";
}

TEST_F(SelectDlgOpen, TheCallersIntervalWinsOverTheFile) {
    StartStandardServer();
    WritePrivateProfileString(kConfigSection, "TIMEBEG", "1000", kSettingsFile);
    WritePrivateProfileString(kConfigSection, "TIMEEND", "2000", kSettingsFile);
    // The file's 1000 and 2000 would show times in 1970, so the September dates prove where the
    // interval came from. The end lies 60.5 s after 13:46:40, and the field shows 13:47:40 with
    // the half second cut.
    CSelectDlg &dlg = Dialog(true, kStreamBegin, kStreamBegin + 60.5);
    EXPECT_EQ(dlg.m_begin, kStreamBegin);
    EXPECT_EQ(Field(IDC_START_TIME)->text(), "09.05.2007 13:46:40");
    EXPECT_EQ(Field(IDC_END_TIME)->text(), "09.05.2007 13:47:40");
    EXPECT_EQ(GetDlgItemText(&dlg, IDC_FORMAT_LABEL), "MM.DD.YYYY hour:min:sec");
}

TEST_F(SelectDlgOpen, TheFilesIntervalWhenTheCallerHasNone) {
    StartStandardServer();
    // The fraction tells the value from its display: m_begin must keep the .7, while the field
    // shows second 40 and does not round up to 41.
    WritePrivateProfileString(kConfigSection, "TIMEBEG", "1189000000.7", kSettingsFile);
    WritePrivateProfileString(kConfigSection, "TIMEEND", "1189003600", kSettingsFile);
    CSelectDlg &dlg = Dialog();
    EXPECT_DOUBLE_EQ(dlg.m_begin, 1189000000.7);
    EXPECT_EQ(Field(IDC_START_TIME)->text(), "09.05.2007 13:46:40");
    EXPECT_EQ(Field(IDC_END_TIME)->text(), "09.05.2007 14:46:40");
}

TEST_F(SelectDlgOpen, ColumnsTakeTheirSavedWidthsOrShareTheClientWidth) {
    StartStandardServer();
    // The empty second item stands for a column without a saved width, and the list ends before
    // the later columns. Both kinds fall back to a share of the client width: 0.1 of it for column
    // 1 and 0.325 for column 4, cut to whole pixels.
    WritePrivateProfileString(kColumnsSection, kColumnsKey, "100,,50", kSettingsFile);
    Dialog();
    const CListCtrl *list = Channels();
    ASSERT_EQ(list->GetColumnCount(), kChannelColumns);
    const int client = list->ClientWidth();
    EXPECT_EQ(list->GetColumnWidth(0), 100);
    EXPECT_EQ(list->GetColumnWidth(1), int(client * 0.1));
    EXPECT_EQ(list->GetColumnWidth(2), 50);
    EXPECT_EQ(list->GetColumnWidth(4), int(client * 0.325));
    EXPECT_EQ(Stations()->GetColumnCount(), 1);
    // The station list has a single column, which fills the client width less 2 pixels.
    EXPECT_EQ(Stations()->GetColumnWidth(0), Stations()->ClientWidth() - 2);
}

TEST_F(SelectDlgOpen, AFailedSpanQueryOnlyBeeps) {
    // With room for no clients the server refuses whoever connects, so the span query fails while
    // the server itself is there.
    StartServer({Stream("STA1", "BHZ", "00", 20.0)}, /*maxClients=*/0);
    // The station is selected, which lists its channel, but the channel has no Selected key and
    // therefore shows as unticked (1).
    AppendIni("[-STATIONS-]\nN=1\nSTATION0=STA1\n[STA1]\nN=1\nSelected=1\nCH0=BHZ\n"
              "CH0.LCODE=00\n");
    Dialog();
    EXPECT_EQ(m_beeps, (std::vector<unsigned>{0}));
    EXPECT_TRUE(m_boxes.empty());
    ASSERT_EQ(ChannelRows(), (std::vector<std::string>{"STA1 BHZ 00 1"}));
    // The row stays in the list, with its begin cell empty because no span arrived.
    EXPECT_EQ(Channels()->GetItemText(0, kColBegin), "");
}

} // namespace
