// The options dialog: its controls from the template, the port range check with the
// framework's messages, the radio groups, and what OK and Cancel leave in the settings.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/dialog_units.h"
#include "platform/dlg_items.h"
#include "platform/profile.h"
#include "select/options_dlg.h"
#include "temp_dir.h"
#include "ui_hooks.h"

namespace {

// The settings are globals and the dialog writes to a file, so each test gets default values and a
// temporary folder of its own. The ini file does not exist until a test or an OK creates it, which
// lets a test tell "nothing stored" from "stored unchanged".
class OptionsDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here skips the test body, so no test goes on to build file names from an
        // empty folder path.
        ASSERT_FALSE(dir.Path().empty());
        file = dir.File("quaver.ini");
        ResetValues();
    }
    // The globals outlive the fixture, and a later test in the same process would see what this
    // one stored.
    void TearDown() override { ResetValues(); }
    static void ResetValues() {
        g_serverPort = kDefaultServerPort;
        g_outputByteOrder = 0;
        g_timeFormat = TimeFormat::MonthDayYear;
    }

    QLineEdit *Port(COptionsDlg &dlg) {
        return GetDlgItemAs<QLineEdit>(&dlg, COptionsDlg::IDC_PORT);
    }
    QRadioButton *Radio(COptionsDlg &dlg, int id) { return GetDlgItemAs<QRadioButton>(&dlg, id); }
    // Goes through the real button, so the checks, the storing and the closing all run as they do
    // for a user.
    void ClickOk(COptionsDlg &dlg) {
        QTest::mouseClick(GetDlgItemAs<QPushButton>(&dlg, IDOK), Qt::LeftButton);
    }
    bool FileExists() const { return std::filesystem::exists(file); }

    TempDir dir;
    std::string file;
    CaughtMessages caught;
};

} // namespace

TEST_F(OptionsDlgTest, TheControlsFollowTheTemplateAndShowTheCurrentValues) {
    // The globals are set before the dialog is constructed because it takes its starting values
    // from them. Byte order and format differ from those in ResetValues, so a dialog that showed
    // fixed defaults would fail.
    g_serverPort = 16022;
    g_outputByteOrder = 1;
    g_timeFormat = TimeFormat::TimeDayMonthYear;
    COptionsDlg dlg(nullptr, file);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("VEX Tap Configuration"));
    // The template measures in dialog units, which depend on the font. The expected pixels are
    // therefore computed from the same font and not written as numbers.
    const DialogBaseUnits units = DialogBaseUnitsOf(DialogFont(8));
    // Only the size is compared, as the position of a window on the screen is not fixed by the
    // template.
    EXPECT_EQ(dlg.size(), MapDialogRect(units, 0, 0, 231, 133).size());
    EXPECT_EQ(Port(dlg)->geometry(), MapDialogRect(units, 130, 15, 57, 14));
    EXPECT_EQ(GetDlgItem(&dlg, IDCANCEL)->geometry(), MapDialogRect(units, 136, 105, 50, 14));

    EXPECT_EQ(Port(dlg)->text(), QStringLiteral("16022"));
    EXPECT_FALSE(Radio(dlg, COptionsDlg::IDC_LITTLE_ENDIAN)->isChecked());
    EXPECT_TRUE(Radio(dlg, COptionsDlg::IDC_BIG_ENDIAN)->isChecked());
    EXPECT_TRUE(Radio(dlg, COptionsDlg::IDC_FORMAT_TIME_DAY_MONTH)->isChecked());
    EXPECT_EQ(Radio(dlg, COptionsDlg::IDC_FORMAT_TIME_DAY_MONTH)->text(),
              QStringLiteral(" hour:min:sec DD/MM/YYYY"));
    EXPECT_EQ(Radio(dlg, COptionsDlg::IDC_FORMAT_YEAR_DAY)->text(),
              QStringLiteral("YYYY.DDD hour:min:sec"));
    EXPECT_EQ(Radio(dlg, COptionsDlg::IDC_LITTLE_ENDIAN)->text(),
              QStringLiteral("little-endian (intel)"));
    // Being the default button is what lets Enter in the port field act as OK, which
    // OkWithoutChangesWritesTheCurrentValues uses.
    EXPECT_TRUE(GetDlgItemAs<QPushButton>(&dlg, IDOK)->isDefault());

    // The two groups are separate: a format choice leaves the byte order marked.
    QTest::mouseClick(Radio(dlg, COptionsDlg::IDC_FORMAT_MONTH_DAY_YEAR), Qt::LeftButton);
    // Qt makes radio buttons with the same parent exclude each other unless they are put in
    // separate groups. In one group this click would have cleared the byte order.
    EXPECT_TRUE(Radio(dlg, COptionsDlg::IDC_BIG_ENDIAN)->isChecked());
    EXPECT_FALSE(Radio(dlg, COptionsDlg::IDC_FORMAT_TIME_DAY_MONTH)->isChecked());

    // Runs only when the variable is set. The first dialog shows altered values, so it is closed
    // and a new one is built from the defaults for the picture.
    if (const char *shots = std::getenv("QUAVER_SCREENSHOT_DIR")) {
        dlg.close();
        ResetValues();
        COptionsDlg fresh(nullptr, file);
        fresh.show();
        const QString path = QString::fromLocal8Bit(shots) + QStringLiteral("/options_dialog.png");
        EXPECT_TRUE(fresh.grab().save(path)) << path.toStdString();
    }
}

TEST_F(OptionsDlgTest, ThePortMustBeAnIntegerFrom9000To65535) {
    struct Case {
        const char *text;
        int stored;          // 0: refused
        const char *message; // for a refused port
    };
    // Both limits are tested from each side. 99999999999 does not fit 32 bits and still gets the
    // range message, while empty text and "12ab" count as no integer. Blanks around a number are
    // ignored.
    const Case cases[] = {
        {"8999", 0, "Please enter an integer between 9000 and 65535."},
        {"9000", 9000, nullptr},
        {"65535", 65535, nullptr},
        {"65536", 0, "Please enter an integer between 9000 and 65535."},
        {"99999999999", 0, "Please enter an integer between 9000 and 65535."},
        {"", 0, "Please enter an integer."},
        {"12ab", 0, "Please enter an integer."},
        {" 9100 ", 9100, nullptr},
    };
    for (const Case &c : cases) {
        ResetValues();
        // Takes away what an accepted port wrote in an earlier round; otherwise the check that
        // nothing was stored would find that file. Removing a file that is not there is no error.
        std::filesystem::remove(file);
        caught.Clear();
        COptionsDlg dlg(nullptr, file);
        dlg.show();
        // setText puts in letters and blanks that the field does not take from the keyboard, so
        // the check made on OK is reached with them.
        Port(dlg)->setText(QString::fromLatin1(c.text));
        ClickOk(dlg);
        if (c.stored != 0) {
            EXPECT_TRUE(caught.boxes.empty()) << c.text;
            EXPECT_EQ(dlg.result(), IDOK) << c.text;
            EXPECT_FALSE(dlg.isVisible()) << c.text;
            EXPECT_EQ(g_serverPort, c.stored) << c.text;
            // The default of 0 is returned when the key is missing, and no accepted port is 0, so
            // this fails if nothing was written.
            EXPECT_EQ(GetPrivateProfileInt("-CONFIG-", "PORT", 0, file.c_str()), c.stored);
            continue;
        }
        ASSERT_EQ(caught.boxes.size(), 1u) << c.text;
        EXPECT_EQ(caught.boxes[0].text, QString::fromLatin1(c.message)) << c.text;
        EXPECT_EQ(caught.boxes[0].icon, unsigned(MB_ICONERROR));
        EXPECT_EQ(caught.boxes[0].caption, QStringLiteral("Quaver"));
        EXPECT_EQ(caught.beeps, std::vector<unsigned>{0}) << c.text;
        EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open for " << c.text;
        EXPECT_EQ(dlg.focusWidget(), Port(dlg)) << c.text;
        // The refused text is selected as a whole, ready to be typed over. For the empty port both
        // sides are empty.
        EXPECT_EQ(Port(dlg)->selectedText(), Port(dlg)->text()) << c.text;
        EXPECT_EQ(g_serverPort, kDefaultServerPort) << c.text;
        EXPECT_FALSE(FileExists()) << "nothing stored for " << c.text;
    }
}

TEST_F(OptionsDlgTest, TheFieldTakesDigitsOnly) {
    COptionsDlg dlg(nullptr, file);
    dlg.show();
    Port(dlg)->clear();
    QTest::keyClicks(Port(dlg), QStringLiteral("9a1-0.5"));
    // The letter, the dash and the dot are dropped one by one, and the digits 9, 1, 0 and 5 around
    // them stay in order.
    EXPECT_EQ(Port(dlg)->text(), QStringLiteral("9105"));
}

TEST_F(OptionsDlgTest, OkStoresTheValuesAndWritesTheThreeKeys) {
    // The file already has a key the dialog does not own and an old port. The comparison below
    // shows that SERVER is kept, PORT is replaced in its place, and the two new keys go to the end
    // of the section.
    WriteWhole(file, "[-CONFIG-]\nSERVER=halo.example.org\nPORT=39136\n");
    COptionsDlg dlg(nullptr, file);
    dlg.show();
    Port(dlg)->setText(QStringLiteral("16022"));
    QTest::mouseClick(Radio(dlg, COptionsDlg::IDC_BIG_ENDIAN), Qt::LeftButton);
    QTest::mouseClick(Radio(dlg, COptionsDlg::IDC_FORMAT_YEAR_DAY), Qt::LeftButton);
    ClickOk(dlg);

    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_EQ(g_serverPort, 16022);
    EXPECT_EQ(g_outputByteOrder, 1);
    EXPECT_EQ(g_timeFormat, TimeFormat::YearDayOfYear);
    EXPECT_EQ(ReadWhole(file), "[-CONFIG-]\nSERVER=halo.example.org\nPORT=16022\n"
                               "OUTPUTBYTEORDER=1\nTIMEFORMAT=1\n");
}

TEST_F(OptionsDlgTest, OkWithoutChangesWritesTheCurrentValues) {
    g_serverPort = 12000;
    g_timeFormat = TimeFormat::TimeDayMonthYear;
    COptionsDlg dlg(nullptr, file);
    dlg.show();
    QTest::keyClick(Port(dlg), Qt::Key_Return); // Enter presses the default button
    EXPECT_EQ(dlg.result(), IDOK);
    // There was no file before, so OK creates the section as well. All three keys are written,
    // including the byte order that still has its default.
    EXPECT_EQ(ReadWhole(file), "[-CONFIG-]\nPORT=12000\nOUTPUTBYTEORDER=0\nTIMEFORMAT=2\n");
}

TEST_F(OptionsDlgTest, CancelAndEscapeChangeNothing) {
    for (bool escape : {false, true}) {
        COptionsDlg dlg(nullptr, file);
        dlg.show();
        Port(dlg)->setText(QStringLiteral("20000"));
        QTest::mouseClick(Radio(dlg, COptionsDlg::IDC_BIG_ENDIAN), Qt::LeftButton);
        QTest::mouseClick(Radio(dlg, COptionsDlg::IDC_FORMAT_YEAR_DAY), Qt::LeftButton);
        if (escape)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            QTest::mouseClick(GetDlgItemAs<QPushButton>(&dlg, IDCANCEL), Qt::LeftButton);
        // Both ways out give the same result code, so a caller need not tell them apart.
        EXPECT_EQ(dlg.result(), IDCANCEL);
        EXPECT_FALSE(dlg.isVisible());
    }
    // Checked after both rounds: the edits stayed in the controls and reached neither the globals
    // nor the file.
    EXPECT_EQ(g_serverPort, kDefaultServerPort);
    EXPECT_EQ(g_outputByteOrder, 0);
    EXPECT_EQ(g_timeFormat, TimeFormat::MonthDayYear);
    EXPECT_FALSE(FileExists());
    EXPECT_TRUE(caught.boxes.empty());
}

TEST_F(OptionsDlgTest, AGroupWithNoButtonMarkedKeepsItsValue) {
    g_outputByteOrder = 1;
    COptionsDlg dlg(nullptr, file);
    // The constructor has already taken 1 from the global. The member is copied to the buttons
    // when the dialog is shown, so a change made here still counts.
    dlg.m_byteOrder = 7; // set before the dialog shows: no button stands for it
    dlg.show();
    EXPECT_FALSE(Radio(dlg, COptionsDlg::IDC_LITTLE_ENDIAN)->isChecked());
    EXPECT_FALSE(Radio(dlg, COptionsDlg::IDC_BIG_ENDIAN)->isChecked());
    ClickOk(dlg);
    EXPECT_EQ(dlg.m_byteOrder, -1) << "reading a group with no mark";
    // The -1 stays in the member. OK passes over it, so both the global and the file keep 1.
    EXPECT_EQ(g_outputByteOrder, 1);
    // The default of -5 tells a missing key apart from a stored -1.
    EXPECT_EQ(GetPrivateProfileInt("-CONFIG-", "OUTPUTBYTEORDER", -5, file.c_str()), 1);
}

TEST_F(OptionsDlgTest, AFileThatCannotBeWrittenIsReportedOncePerStreak) {
    NoteSettingsSave(true, 0); // ends a failure streak left by an earlier test
    WriteWhole(dir.File("folder"), "");
    // Going through a regular file as if it were a folder makes the system answer ENOTDIR, which
    // the end of each message is compared with below.
    const std::string bad = dir.File("folder/quaver.ini"); // its folder is a regular file
    // The counts are running totals, since the caught boxes are not cleared between steps. The
    // first failure is reported, the second is silent, the successful save ends the streak, and
    // the next failure is reported again.
    const struct {
        const std::string *file;
        size_t boxes; // after OK
    } steps[] = {{&bad, 1}, {&bad, 1}, {&file, 1}, {&bad, 2}};
    for (const auto &step : steps) {
        COptionsDlg dlg(nullptr, *step.file);
        dlg.show();
        Port(dlg)->setText(QStringLiteral("16022"));
        ClickOk(dlg);
        // A failed save does not keep the dialog open: the new port applies to the running program
        // even though it was not stored.
        EXPECT_EQ(dlg.result(), IDOK) << "the values are taken all the same";
        EXPECT_EQ(g_serverPort, 16022);
        ASSERT_EQ(caught.boxes.size(), step.boxes);
    }
    for (const auto &box : caught.boxes) {
        EXPECT_TRUE(box.text.contains(QString::fromStdString(bad))) << box.text.toStdString();
        EXPECT_TRUE(box.text.endsWith(QString::fromLatin1(std::strerror(ENOTDIR))))
            << box.text.toStdString();
        EXPECT_EQ(box.icon, unsigned(MB_ICONERROR));
    }
    EXPECT_EQ(GetPrivateProfileInt("-CONFIG-", "PORT", 0, file.c_str()), 16022);
    // The last step was a failure. Ending its streak here keeps it from silencing the first report
    // in a later test.
    NoteSettingsSave(true, 0);
}
