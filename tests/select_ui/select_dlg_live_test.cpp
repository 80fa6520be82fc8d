// The selection dialog's "Live" box and its span: greying the interval fields, the interval View
// data hands the caller, a span refused, and both remembered in quaver.ini.

#include "select_dlg_fixture.h"

#include <chrono>

#include <QCheckBox>
#include <QLineEdit>

#include "vex/request.h"

namespace {

// Selected=1 stands at both the station and the channel, so exactly one channel counts as selected
// when the dialog has read this text. The View data test relies on that count of 1.
constexpr const char *kTicked = "[-STATIONS-]\nN=1\nSTATION0=STA1\n[STA1]\nN=1\nSelected=1\n"
                                "CH0=BHZ\nCH0.SpS=20.0000\nCH0.LCODE=00\nCH0.Selected=1\n";

// Seconds since the Unix epoch with a fraction, the scale of the dialog's m_begin. It reads the
// system clock because a steady clock has no calendar origin to compare with.
double Now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

class SelectDlgLive : public SelectDlgTest {
protected:
    /// The dialog over the standard server with STA1.BHZ ticked and the interval preset, with
    /// stored values of Live and LiveSpan (none when null).
    CSelectDlg &OpenWith(const char *live = nullptr, const char *span = nullptr) {
        StartStandardServer();
        // The ini text and both stored values go in before the dialog is built, since the dialog
        // takes its state from the file as it opens.
        AppendIni(kTicked);
        WritePrivateProfileString(kConfigSection, "Live", live, kSettingsFile);
        WritePrivateProfileString(kConfigSection, "LiveSpan", span, kSettingsFile);
        // A valid interval of 600 s is preset, so what the tests see comes from Live and its span
        // and not from an empty interval.
        CSelectDlg &dlg = Dialog(true, kStreamBegin, kStreamBegin + 600);
        // Qt reports hasFocus() only in the active window, and the tests type into the span and
        // check its focus. EXPECT is used because ASSERT cannot return from a function with a
        // result.
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        return dlg;
    }

    // Looked up in m_dlg on every call, so the helper also serves a dialog that is opened later in
    // the same test.
    QCheckBox *LiveBox() const { return GetDlgItemAs<QCheckBox>(m_dlg.get(), IDC_LIVE); }
    QComboBox *Span() const { return GetDlgItemAs<QComboBox>(m_dlg.get(), IDC_LIVE_SPAN); }

    // Replaces the span's text by key events, as a user would; selecting everything first lets the
    // first key overwrite the old text. Live must be ticked before the call, since a disabled line
    // edit takes no keys.
    void TypeSpan(const char *text) {
        Span()->lineEdit()->setFocus();
        Span()->lineEdit()->selectAll();
        QTest::keyClicks(Span()->lineEdit(), QString::fromLatin1(text));
    }

    /// "checked fields-enabled span-enabled"
    std::string State() const {
        // A bool turns into 0 or 1 here, so "1 00 1" reads: box ticked, start and end fields both
        // grey, span enabled.
        return std::to_string(LiveBox()->isChecked()) + " " +
               std::to_string(Field(IDC_START_TIME)->isEnabled()) +
               std::to_string(Field(IDC_END_TIME)->isEnabled()) + " " +
               std::to_string(Span()->isEnabled());
    }
};

TEST_F(SelectDlgLive, TickingLiveGreysTheIntervalAndOffersTheSpans) {
    CSelectDlg &dlg = OpenWith();
    ASSERT_NE(LiveBox(), nullptr);
    ASSERT_NE(Span(), nullptr);
    EXPECT_EQ(LiveBox()->text(), "Live");
    EXPECT_EQ(State(), "0 11 0") << "off by default";
    EXPECT_EQ(Span()->currentText(), "1 h");
    std::vector<QString> offered;
    for (int i = 0; i < Span()->count(); ++i)
        offered.push_back(Span()->itemText(i));
    EXPECT_EQ(offered, (std::vector<QString>{"1 min", "5 min", "10 min", "30 min", "1 h", "3 h",
                                             "6 h", "12 h", "24 h"}));
    // Inside the dialog and clear of every control of the template.
    const QRect box = LiveBox()->geometry().united(Span()->geometry());
    EXPECT_TRUE(dlg.rect().contains(box));
    // Direct children are enough: the line edit inside the span's combo box is a grandchild and
    // would otherwise count as an overlap. Group boxes are left out because they are frames drawn
    // around other controls.
    for (QWidget *child : dlg.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child != LiveBox() && child != Span() && !child->inherits("QGroupBox") &&
            child->isVisible()) {
            EXPECT_FALSE(child->geometry().intersects(box)) << GetDlgCtrlID(child);
        }
    }

    QTest::mouseClick(LiveBox(), Qt::LeftButton);
    EXPECT_EQ(State(), "1 00 1");
    // The second click checks that the way back restores both fields and greys the span again.
    QTest::mouseClick(LiveBox(), Qt::LeftButton);
    EXPECT_EQ(State(), "0 11 0");
}

TEST_F(SelectDlgLive, ViewDataWhileLiveGivesTheSpanUpToNowWithoutEnd) {
    CSelectDlg &dlg = OpenWith();
    const IniMap before = ReadIni();
    // A wrong interval in the greyed fields is no obstacle.
    Field(IDC_START_TIME)->setText("99.99.9999 99:99:99");
    QTest::mouseClick(LiveBox(), Qt::LeftButton);
    TypeSpan("15 min");
    // Read just before the click. The dialog reads its own clock a little later, and the tolerance
    // of 1 s below covers the gap.
    const double clicked = Now();
    Click(IDC_VIEW_DATA);
    EXPECT_TRUE(m_boxes.empty()) << (m_boxes.empty() ? "" : m_boxes[0].text);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), IDOK);
    // The end is the marker for an open interval, not the time of the click.
    EXPECT_EQ(dlg.m_end, VEX_TIME_FOREVER);
    // 15 min is 15 * 60 = 900 s, so the begin lies 900 s before the click; the same 900 is what
    // LiveSpan stores.
    EXPECT_NEAR(dlg.m_begin, clicked - 900, 1.0);
    const IniMap ini = ReadIni();
    EXPECT_EQ(ini.at("-CONFIG-/Live"), "1");
    EXPECT_EQ(ini.at("-CONFIG-/LiveSpan"), "900");
    // Compares presence before and after instead of expecting 0, so the check holds whether or not
    // the key was there when the dialog opened.
    EXPECT_EQ(ini.count("-CONFIG-/TIMEBEG"), before.count("-CONFIG-/TIMEBEG"))
        << "an interval without end is not stored";
    EXPECT_EQ(ini.count("-CONFIG-/TIMEEND"), before.count("-CONFIG-/TIMEEND"));
    EXPECT_EQ(dlg.Catalog().CountSelectedChannels(), 1);
}

TEST_F(SelectDlgLive, ASpanOutsideTheRangeOrNotASpanIsRefused) {
    // One value above the upper limit, one below the lower limit (30 s against 60 s) and one that
    // cannot be read as a span. The first two share a message, the third quotes the typed text.
    const struct {
        const char *typed;
        const char *message;
    } cases[] = {
        {"25 h", "The live span must lie between 1 min and 24 h."},
        {"30 s", "The live span must lie between 1 min and 24 h."},
        {"soon", "\"soon\" is not a live span: type a number and a unit, such as 15 min, 2 h or "
                 "90 s."},
    };
    // Opens with Live ticked already, so the span is enabled and can be typed into straight away.
    CSelectDlg &dlg = OpenWith("1");
    const IniMap before = ReadIni();
    for (const auto &c : cases) {
        // The recorded boxes pile up over the cases; clearing them lets each case expect exactly
        // one.
        m_boxes.clear();
        TypeSpan(c.typed);
        Click(IDC_VIEW_DATA);
        ASSERT_EQ(m_boxes.size(), 1u) << c.typed;
        EXPECT_EQ(m_boxes[0].text, c.message);
        EXPECT_EQ(m_boxes[0].icon, unsigned(MB_ICONERROR));
        EXPECT_TRUE(dlg.isVisible());
        // An editable combo box holds a line edit, and either of the two may report the focus.
        // What matters is that the user is back at the span to correct it.
        EXPECT_TRUE(Span()->hasFocus() || Span()->lineEdit()->hasFocus()) << c.typed;
        EXPECT_EQ(ReadIni(), before) << "a refused View data writes nothing";
    }
}

TEST_F(SelectDlgLive, TheBoxAndTheSpanAreRemembered) {
    // 10800 s is 3 * 3600, which the box must show as the list's "3 h".
    OpenWith("1", "10800");
    EXPECT_EQ(State(), "1 00 1");
    EXPECT_EQ(Span()->currentText(), "3 h");
    // 90 s is not in the list but lies above the minimum of 1 min. It is typed before the box is
    // unticked, because unticking disables the span.
    TypeSpan("90 s");
    QTest::mouseClick(LiveBox(), Qt::LeftButton);
    // Leaving by Exit stores both values too, and the span is kept even though Live is off by
    // then.
    Click(IDC_EXIT);
    IniMap ini = ReadIni();
    EXPECT_EQ(ini.at("-CONFIG-/Live"), "0");
    EXPECT_EQ(ini.at("-CONFIG-/LiveSpan"), "90");

    // A span typed wrong is not kept: the file keeps the last good one.
    Dialog();
    EXPECT_EQ(State(), "0 11 0");
    // The 90 comes back as "90 s", in a unit that shows it as a whole number.
    EXPECT_EQ(Span()->currentText(), "90 s");
    QTest::mouseClick(LiveBox(), Qt::LeftButton);
    TypeSpan("forever");
    // Unlike View data, Exit does not complain about the bad text: no box appears, the tick is
    // saved, and LiveSpan stays at 90.
    Click(IDC_EXIT);
    EXPECT_TRUE(m_boxes.empty());
    ini = ReadIni();
    EXPECT_EQ(ini.at("-CONFIG-/Live"), "1");
    EXPECT_EQ(ini.at("-CONFIG-/LiveSpan"), "90");
}

TEST_F(SelectDlgLive, BadStoredValuesOpenWithTheDefaults) {
    // The file holds Live as 0 or 1 and LiveSpan as a plain number of seconds. So "5 min" is no
    // valid stored value, although the same text is one of the offered spans.
    OpenWith("on", "5 min");
    EXPECT_EQ(State(), "0 11 0");
    EXPECT_EQ(Span()->currentText(), "1 h");
    EXPECT_TRUE(m_boxes.empty());
}

} // namespace
