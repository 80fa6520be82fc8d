// Leaving the selection dialog: View data with its checks, Exit, Esc and the close box, the
// field check of the data exchange, and Options with a new time format.

#include "select_dlg_fixture.h"

#include <cerrno>
#include <cstring>

#include <QRadioButton>
#include <QTimer>

#include "select/options_dlg.h"
#include "settings/column_widths.h"

namespace {

// STA1 is ticked and so is its BHZ.
constexpr const char *kTicked = "[-STATIONS-]\nN=1\nSTATION0=STA1\n[STA1]\nN=2\nSelected=1\n"
                                "CH0=BHZ\nCH0.SpS=20.0000\nCH0.LCODE=00\nCH0.Selected=1\n"
                                "CH1=BHN\nCH1.SpS=20.0000\nCH1.LCODE=00\nCH1.Selected=0\n";

// Opens the dialog on a catalogue with one ticked channel and gives the tests keyboard input and
// views of the settings written on leaving.
class SelectDlgClose : public SelectDlgTest {
protected:
    // The order matters: starting the server writes its address and port to quaver.ini, the
    // catalogue is appended after that, and the dialog is opened last so that it finds both. The
    // window must be active, since the tests type into fields and check which one has the focus.
    CSelectDlg &OpenActive(double begin = -1.0, double end = -1.0) {
        StartStandardServer();
        AppendIni(kTicked);
        CSelectDlg &dlg = Dialog(true, begin, end);
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        return dlg;
    }

    // Types the digits of a time into a field from its first position, as the user would.
    void Type(int id, const char *digits) {
        // Home puts the cursor on the first digit, so the text overwrites from the left and the
        // separators need no typing. "09052007134640" gives 09.05.2007 13:46:40, while a short
        // text such as "13" changes just the month.
        CDateTimeEdit *field = Field(id);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClicks(field, digits);
    }

    /// The keys Exit and View data write, besides the catalogue.
    static IniMap ClosingKeys(const IniMap &ini) {
        // Missing keys are left out rather than given an empty value, so comparing with a map of
        // four entries also proves that the four were written.
        IniMap keys;
        for (const char *key :
             {"-CONFIG-/TIMEBEG", "-CONFIG-/TIMEEND", "-CONFIG-/SERVER", "Columns Width/Width"})
            if (ini.count(key))
                keys[key] = ini.at(key);
        return keys;
    }

    // Formats the widths the list has now, so the expected text follows the screen and not fixed
    // numbers.
    std::string Widths() const {
        std::vector<int> widths;
        for (int c = 0; c < kChannelColumns; ++c)
            widths.push_back(Channels()->GetColumnWidth(c));
        return FormatColumnWidths(widths);
    }
};

TEST_F(SelectDlgClose, WrongTimeIntervalsAreRefusedWithTheirCaptions) {
    struct Case {
        const char *start;
        const char *end;
        const char *caption;
        int focus;
    };
    // The cases sit right at the limits: 23:59:59 on the last day of 1969 is -1 s, and the last
    // end is 1188999999 against a begin of 1189000000. Equal times are refused as well, so the end
    // must be strictly later.
    const Case cases[] = {
        {"12311969235959", "09052007134640", "Quaver", IDC_START_TIME},   // begin before 1970
        {"09052007134640", "12311969235959", "Quaver", IDC_END_TIME},     // end before 1970
        {"09052007134640", "09052007134640", "Zuda Dav", IDC_START_TIME}, // end not after begin
        {"09052007134640", "09052007134639", "Zuda Dav", IDC_START_TIME},
    };
    CSelectDlg &dlg = OpenActive();
    // Taken once the dialog is open, as a refused interval must leave the file exactly as it was
    // then.
    const IniMap ini = ReadIni();
    for (const Case &c : cases) {
        // Boxes are cleared for each case but beeps are not, which is why the beeps are counted
        // against the number of cases after the loop.
        m_boxes.clear();
        Type(IDC_START_TIME, c.start);
        Type(IDC_END_TIME, c.end);
        Click(IDC_VIEW_DATA);
        ASSERT_EQ(m_boxes.size(), 1u) << c.start << " " << c.end;
        EXPECT_EQ(m_boxes[0].text, "Wrong time interval");
        EXPECT_EQ(m_boxes[0].caption, c.caption) << c.start << " " << c.end;
        EXPECT_EQ(m_boxes[0].icon, unsigned(MB_ICONERROR));
        EXPECT_TRUE(Field(c.focus)->hasFocus()) << c.start << " " << c.end;
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(ReadIni(), ini);
    }
    EXPECT_EQ(m_beeps.size(), std::size(cases));
}

TEST_F(SelectDlgClose, ViewDataSavesAndEndsWithOk) {
    CSelectDlg &dlg = OpenActive();
    Type(IDC_START_TIME, "09052007134640");
    Type(IDC_END_TIME, "09052007144640");
    Combo()->setEditText("127.0.0.1");
    Click(IDC_VIEW_DATA);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);
    // The typed times come out as seconds: 13:46:40 on 5 September 2007 is 1189000000, and an hour
    // later adds 3600.
    EXPECT_EQ(dlg.m_begin, kStreamBegin);
    EXPECT_EQ(dlg.m_end, kStreamBegin + 3600);
    const IniMap ini = ReadIni();
    EXPECT_EQ(ClosingKeys(ini), (IniMap{{"-CONFIG-/TIMEBEG", "1189000000"},
                                        {"-CONFIG-/TIMEEND", "1189003600"},
                                        {"-CONFIG-/SERVER", "127.0.0.1"},
                                        {"Columns Width/Width", Widths()}}));
    EXPECT_EQ(ini.at("STA1/CH0.Selected"), "1");
    EXPECT_EQ(ini.at("STA1/Selected"), "1");
    EXPECT_EQ(dlg.Catalog().CountSelectedChannels(), 1) << "the caller's result";
}

TEST_F(SelectDlgClose, EscTheCloseBoxAndExitSaveEverythingAndEndWithZero) {
    enum class Way { Esc, CloseBox, Button };
    for (Way way : {Way::Esc, Way::CloseBox, Way::Button}) {
        SCOPED_TRACE(int(way));
        // The begin has a fraction that the field cannot show, and 1189000000 is what gets saved.
        // The end of 99 s is replaced below by a typed one, so the saved end must come from the
        // field.
        CSelectDlg &dlg = OpenActive(kStreamBegin + 0.9, kStreamBegin + 99);
        // Ticks the channel that the catalogue holds unticked, so CH1.Selected has to change from
        // 0 to 1 in the file.
        ClickCheck(Channels(), FindRow(Channels(), "STA1", "BHN"));
        Channels()->SetColumnWidth(kColRate, 77);
        Type(IDC_END_TIME, "09052007144640");
        Combo()->setEditText("other.example");
        if (way == Way::Esc)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else if (way == Way::CloseBox)
            dlg.close();
        else
            Click(IDC_EXIT);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), 0);
        EXPECT_EQ(Channels()->GetItemCount(), 0) << "the channel list is emptied";
        EXPECT_EQ(g_serverName, "other.example");
        const IniMap ini = ReadIni();
        EXPECT_EQ(ClosingKeys(ini), (IniMap{{"-CONFIG-/TIMEBEG", "1189000000"},
                                            {"-CONFIG-/TIMEEND", "1189003600"},
                                            {"-CONFIG-/SERVER", "other.example"},
                                            {"Columns Width/Width", Widths()}}));
        EXPECT_EQ(ini.at("STA1/CH1.Selected"), "1");
        // The commas on both sides show that the new width was stored as one whole entry between
        // two others.
        EXPECT_NE(Widths().find(",77,"), std::string::npos);
        EXPECT_TRUE(m_boxes.empty());
        // The dialog goes before the server it talks to. The file is removed because AppendIni
        // adds to its end: the next round would otherwise start with this round's settings and a
        // second copy of the catalogue.
        m_dlg.reset();
        m_server->stop();
        std::filesystem::remove("quaver.ini");
    }
}

// Stored times that the fields cannot show read as unset: the fields hold the epoch, which their
// check accepts, so every way out works (View data once a real interval is typed).
TEST_F(SelectDlgClose, StoredTimesBeyondTheCalendarLeaveEveryWayOpen) {
    enum class Way { ViewData, Exit, Esc, CloseBox };
    for (Way way : {Way::ViewData, Way::Exit, Way::Esc, Way::CloseBox}) {
        SCOPED_TRACE(int(way));
        // 1e12 s is some 31,700 years, which already passes what a four-digit year can show. The
        // values are written before OpenActive, so they are in place when the dialog opens.
        WritePrivateProfileString(kConfigSection, "TIMEBEG", "1e12", kSettingsFile);
        WritePrivateProfileString(kConfigSection, "TIMEEND", "1e15", kSettingsFile);
        CSelectDlg &dlg = OpenActive();
        EXPECT_EQ(Field(IDC_START_TIME)->text(), QString("01.01.1970 00:00:00"));
        EXPECT_EQ(Field(IDC_END_TIME)->text(), QString("01.01.1970 00:00:00"));
        // Both fields hold the epoch here, and View data refuses an end that is not after the
        // begin, so this way needs a real interval first.
        if (way == Way::ViewData) {
            Type(IDC_START_TIME, "09052007134640");
            Type(IDC_END_TIME, "09052007144640");
            Click(IDC_VIEW_DATA);
        } else if (way == Way::Exit) {
            Click(IDC_EXIT);
        } else if (way == Way::Esc) {
            QTest::keyClick(&dlg, Qt::Key_Escape);
        } else {
            dlg.close();
        }
        EXPECT_TRUE(m_boxes.empty()) << (m_boxes.empty() ? "" : m_boxes[0].text);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), way == Way::ViewData ? IDOK : 0);
        const IniMap ini = ReadIni();
        // The ways without typing save the epoch shown in the fields, which replaces the unusable
        // stored value with 0.
        EXPECT_EQ(ini.at("-CONFIG-/TIMEBEG"), way == Way::ViewData ? "1189000000" : "0");
        EXPECT_EQ(ini.at("-CONFIG-/TIMEEND"), way == Way::ViewData ? "1189003600" : "0");
        m_dlg.reset();
        m_server->stop();
        std::filesystem::remove("quaver.ini");
    }
}

TEST_F(SelectDlgClose, SettingsThatCannotBeSavedAreReportedOnce) {
    NoteSettingsSave(true, 0); // ends a failure streak left by an earlier test
    CSelectDlg &dlg = OpenActive();
    // Opening must not have reported anything, so that the box counted below is the one from
    // Clear.
    ASSERT_TRUE(m_boxes.empty());
    // A folder in the file's place: nothing can be written, not even by root.
    std::filesystem::remove("quaver.ini");
    std::filesystem::create_directory("quaver.ini");
    // Clear saves the catalogue, and this is the first write to meet the folder.
    Click(IDC_CLEAR);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].text.find("The settings could not be saved to "), std::string::npos)
        << m_boxes[0].text;
    EXPECT_NE(m_boxes[0].text.find(std::strerror(EISDIR)), std::string::npos) << m_boxes[0].text;
    EXPECT_EQ(m_boxes[0].icon, unsigned(MB_ICONERROR));
    EXPECT_EQ(m_beeps.size(), 1u);
    // Exit fails to save in the same way but stays quiet, and the failed save does not keep the
    // dialog open.
    Click(IDC_EXIT);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(m_boxes.size(), 1u) << "the same failure is told once";
    // Ends the streak made here, so a failure in a later test is reported again.
    NoteSettingsSave(true, 0);
}

// Exit does not apply the interval checks of View data: a begin of -86400 s is accepted and saved
// as 0. The end, one minute into 1970, is saved as 60.
TEST_F(SelectDlgClose, ExitSavesABeginBefore1970AsZero) {
    CSelectDlg &dlg = OpenActive();
    Type(IDC_START_TIME, "12311969000000");
    Type(IDC_END_TIME, "01011970000100");
    Click(IDC_EXIT);
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(dlg.m_begin, 0.0);
    EXPECT_EQ(ReadIni().at("-CONFIG-/TIMEBEG"), "0");
    EXPECT_EQ(ReadIni().at("-CONFIG-/TIMEEND"), "60");
}

TEST_F(SelectDlgClose, AFieldThatIsNoTimeKeepsTheDialogOpen) {
    CSelectDlg &dlg = OpenActive(kStreamBegin, kStreamBegin + 60);
    const IniMap ini = ReadIni();
    // The end is typed first so that the focus is left in the start field; finding it in the end
    // field later shows that the dialog moved it there.
    Type(IDC_END_TIME, "13");   // month 13
    Type(IDC_START_TIME, "02"); // still valid: the start field passes
    // Options is included because it too reads the fields before going on, and must stop at the
    // wrong one.
    for (int id : {IDC_EXIT, IDC_VIEW_DATA, IDC_OPTIONS}) {
        m_boxes.clear();
        Click(id);
        ASSERT_EQ(m_boxes.size(), 1u) << id;
        EXPECT_EQ(m_boxes[0].text, kBadTimeText);
        EXPECT_EQ(m_boxes[0].caption, kBadTimeCaption);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(Field(IDC_END_TIME)->hasFocus());
        EXPECT_EQ(ReadIni(), ini);
    }
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible()) << "Esc too stays while the field is wrong";
}

TEST_F(SelectDlgClose, OptionsShowTheIntervalInTheNewFormat) {
    CSelectDlg &dlg = OpenActive(100.0, 200.0);
    Type(IDC_START_TIME, "09052007134640");
    Type(IDC_END_TIME, "09052007144640");
    // Queued before the click because Click returns only after the options dialog has closed. The
    // timer fires inside that dialog's event loop, picks the format and presses OK.
    QTimer::singleShot(0, &dlg, [&dlg] {
        auto *options = dlg.findChild<COptionsDlg *>();
        ASSERT_NE(options, nullptr);
        QTest::mouseClick(GetDlgItemAs<QRadioButton>(options, COptionsDlg::IDC_FORMAT_YEAR_DAY),
                          Qt::LeftButton);
        QTest::mouseClick(GetDlgItemAs<QPushButton>(options, IDOK), Qt::LeftButton);
    });
    Click(IDC_OPTIONS);
    EXPECT_EQ(g_timeFormat, TimeFormat::YearDayOfYear);
    // The members hold the typed interval and not the initial 100 and 200, so the fields were read
    // on the way to Options.
    EXPECT_EQ(dlg.m_begin, kStreamBegin);
    EXPECT_EQ(dlg.m_end, kStreamBegin + 3600);
    EXPECT_EQ(GetDlgItemText(&dlg, IDC_FORMAT_LABEL), "YYYY.DDD-hour:min:sec");
    // 5 September is day 248 of 2007: the eight months before it have 243 days.
    EXPECT_EQ(Field(IDC_START_TIME)->text(), "2007.248 13:46:40");
    EXPECT_EQ(Field(IDC_END_TIME)->text(), "2007.248 14:46:40");
    EXPECT_EQ(ReadIni().at("-CONFIG-/TIMEFORMAT"), "1");
    EXPECT_TRUE(dlg.isVisible());
}

} // namespace
