// The masked date and time field: typing over digits and separators, refused keys, the range
// check with its message, the three layouts, and clipboard editing that keeps the text shown
// equal to the text read back.

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/date_time_edit.h"
#include "platform/dlg_items.h"
#include "select_ui/ui_hooks.h"

namespace {

// The month, day, hour, minute and second of this moment are five different numbers, so a layout
// that swapped two of them would show a different text.
constexpr double k20070905 = 1189000000.0; // 2007-09-05 13:46:40 UTC

// The members are built in the order they are declared and destroyed in reverse, so caught is in
// place before the field exists and outlasts it. Each test starts from a new field showing
// "09.05.2007 13:46:40".
class DateTimeEditTest : public ::testing::Test {
protected:
    // The format has to come first: SetFormat leaves the text as it is, and SetTime then writes
    // the value in the layout chosen.
    void SetUp() override {
        field.SetFormat(TimeFormat::MonthDayYear);
        field.SetTime(k20070905);
    }

    /// The text on the screen, which must also be the text read back.
    std::string Shown() const {
        // The widget's own text and FieldText() are read separately, so an edit that reached one
        // without the other fails here, in whichever test caused it. EXPECT rather than ASSERT
        // lets the caller still compare the text.
        EXPECT_EQ(field.text().toStdString(), field.FieldText()) << "shown and read back differ";
        return field.text().toStdString();
    }

    // Setting the caret also drops any selection, so the first key lands at the given position.
    // The keys go straight to the widget, which is why it need not be shown or focused.
    void TypeAt(int caret, const char *keys) {
        field.setCursorPosition(caret);
        QTest::keyClicks(&field, QString::fromLatin1(keys));
    }

    CaughtMessages caught;
    CDateTimeEdit field;
};

} // namespace

// Positions count from 0 with separators included: "09.05.2007 13:46:40" has digits at 0, 1, 3, 4,
// 6 to 9 and so on, and 19 is the end. Typing "10" at 0 fills 0 and 1, and the caret then rests on
// 3, not on the '.' at 2.
TEST_F(DateTimeEditTest, DigitsTypeOverTheTextAndTheCaretStepsOverSeparators) {
    ASSERT_EQ(Shown(), "09.05.2007 13:46:40");
    TypeAt(0, "10");
    EXPECT_EQ(Shown(), "10.05.2007 13:46:40");
    EXPECT_EQ(field.cursorPosition(), 3) << "the caret passed the '.'";
    EXPECT_TRUE(caught.beeps.empty());

    // A digit typed while the caret stands on a separator writes the separator over itself
    // and the digit into the next position.
    TypeAt(2, "2");
    EXPECT_EQ(Shown(), "10.25.2007 13:46:40");
    EXPECT_EQ(field.cursorPosition(), 4);

    // Typing on through a whole value crosses every separator by itself.
    TypeAt(0, "12312008235958");
    EXPECT_EQ(Shown(), "12.31.2008 23:59:58");
    EXPECT_EQ(field.cursorPosition(), 19);
    EXPECT_TRUE(caught.beeps.empty());
}

TEST_F(DateTimeEditTest, RefusedKeysBeepAndChangeNothing) {
    struct Case {
        int caret;
        const char *keys;
    };
    // No case changes the text, so all of them can compare with the starting time. Together they
    // cover a wrong separator, a letter, a blank and a digit with no position left.
    const Case cases[] = {
        {0, "."},  // a separator in a digit position
        {4, "a"},  // a letter
        {11, " "}, // a blank where the hour goes
        {19, "1"}, // beyond the end of the text
    };
    for (const Case &c : cases) {
        // Beeps add up in caught, so they are dropped before each case. The comparison below then
        // proves both which beep sounded and that it sounded once.
        caught.Clear();
        TypeAt(c.caret, c.keys);
        EXPECT_EQ(Shown(), "09.05.2007 13:46:40") << c.keys << " at " << c.caret;
        EXPECT_EQ(caught.beeps, std::vector<unsigned>{kRefusedKeyBeep}) << c.keys;
    }
}

// The mask needs a character at every position, so keys that would shorten the text, or bring an
// earlier one back, must leave it alone.
TEST_F(DateTimeEditTest, BackspaceDeleteInsertAndEditingShortcutsChangeNothing) {
    const QKeySequence::StandardKey shortcuts[] = {QKeySequence::Undo, QKeySequence::Redo,
                                                   QKeySequence::DeleteStartOfWord,
                                                   QKeySequence::DeleteEndOfWord};
    // The caret stands on the '.' at 5, so the digit goes to 6 and turns 2007 into 3007. An undo
    // that worked would bring 2007 back and fail the checks below.
    TypeAt(5, "3"); // gives the edit something to undo
    ASSERT_EQ(Shown(), "09.05.3007 13:46:40");
    for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Insert}) {
        field.setCursorPosition(7);
        QTest::keyClick(&field, key);
        EXPECT_EQ(Shown(), "09.05.3007 13:46:40") << key;
    }
    // With all 19 characters selected, a plain line edit would empty itself on Delete.
    field.setSelection(0, 19);
    QTest::keyClick(&field, Qt::Key_Delete);
    EXPECT_EQ(Shown(), "09.05.3007 13:46:40");
    for (QKeySequence::StandardKey shortcut : shortcuts) {
        field.setCursorPosition(10);
        // The key bindings come from the platform, which may give a shortcut several sequences or
        // none, so every one listed is tried.
        for (const QKeySequence &sequence : QKeySequence::keyBindings(shortcut))
            QTest::keySequence(&field, sequence);
        EXPECT_EQ(Shown(), "09.05.3007 13:46:40") << int(shortcut);
    }
}

// A plain line edit would remove the whole selection before inserting. Here the selection merely
// says where typing begins: seven characters from 3 are selected, the '1' replaces the '0' at 3,
// and the caret moves on to 4 with nothing selected.
TEST_F(DateTimeEditTest, ASelectionIsReplacedOnlyAtItsStart) {
    field.setSelection(3, 7); // "05.2007" selected with the mouse
    QTest::keyClicks(&field, QStringLiteral("1"));
    EXPECT_EQ(Shown(), "09.15.2007 13:46:40");
    EXPECT_EQ(field.cursorPosition(), 4);
    EXPECT_FALSE(field.hasSelectedText());

    // A selection made leftwards starts at its left end all the same.
    field.setCursorPosition(16);
    // Going back five from 16 selects "13:46" at 11 to 15 and leaves the caret at 11, so the '2'
    // replaces the first hour digit and 13 becomes 23.
    field.cursorBackward(true, 5);
    QTest::keyClicks(&field, QStringLiteral("2"));
    EXPECT_EQ(Shown(), "09.15.2007 23:46:40");
}

// Moving the caret is left as in a plain line edit; the text check at the end shows that none of
// these keys wrote anything.
TEST_F(DateTimeEditTest, CaretKeysMoveAsUsual) {
    field.setCursorPosition(0);
    QTest::keyClick(&field, Qt::Key_End);
    EXPECT_EQ(field.cursorPosition(), 19);
    QTest::keyClick(&field, Qt::Key_Left);
    QTest::keyClick(&field, Qt::Key_Left);
    EXPECT_EQ(field.cursorPosition(), 17);
    QTest::keyClick(&field, Qt::Key_Home);
    EXPECT_EQ(field.cursorPosition(), 0);
    EXPECT_EQ(Shown(), "09.05.2007 13:46:40");
}

// The mask accepts any digit in a digit position, so a text can fit it and still name no real
// time. The cases go one step past a limit: month 13, hour 24, minute 60, second 60, and days that
// the month or year lacks.
TEST_F(DateTimeEditTest, ValidityFollowsTheCalendarAndTheClock) {
    struct Case {
        TimeFormat format;
        const char *text;
        bool valid;
        DateTimeFields fields; // checked when valid
    };
    // 2008 is a leap year, so day 366 is 31 December and day 060 is 29 February (31 + 29). 2007
    // has 365 days, so the same day number 366 is refused there.
    const Case cases[] = {
        {TimeFormat::MonthDayYear, "02.29.2008 00:00:00", true, {2008, 2, 29, 0, 0, 0}},
        {TimeFormat::MonthDayYear, "02.29.2007 00:00:00", false, {}},
        {TimeFormat::MonthDayYear, "13.01.2007 00:00:00", false, {}},
        {TimeFormat::MonthDayYear, "01.31.2007 24:00:00", false, {}},
        {TimeFormat::MonthDayYear, "01.31.2007 23:60:00", false, {}},
        {TimeFormat::MonthDayYear, "01.31.2007 23:59:60", false, {}},
        {TimeFormat::MonthDayYear, "04.31.2007 12:00:00", false, {}},
        {TimeFormat::YearDayOfYear, "2008.366 00:00:00", true, {2008, 12, 31, 0, 0, 0}},
        {TimeFormat::YearDayOfYear, "2007.366 00:00:00", false, {}},
        {TimeFormat::YearDayOfYear, "2008.060 07:08:09", true, {2008, 2, 29, 7, 8, 9}},
        {TimeFormat::TimeDayMonthYear, "13:46:40 05/09/2007", true, {2007, 9, 5, 13, 46, 40}},
        {TimeFormat::TimeDayMonthYear, "13:46:40 31/09/2007", false, {}},
    };
    for (const Case &c : cases) {
        // The format is set before the text because the same characters are read by the layout in
        // force.
        field.SetFormat(c.format);
        field.SetFieldText(c.text);
        EXPECT_EQ(field.IsValid(), c.valid) << c.text;
        DateTimeFields f;
        if (c.valid) {
            // ASSERT stops the test here on failure, so the comparisons below do not read fields
            // that were not filled in.
            ASSERT_TRUE(field.GetDateTime(&f)) << c.text;
            EXPECT_EQ(f.year, c.fields.year) << c.text;
            EXPECT_EQ(f.month, c.fields.month) << c.text;
            EXPECT_EQ(f.day, c.fields.day) << c.text;
            EXPECT_EQ(f.hour, c.fields.hour) << c.text;
            EXPECT_EQ(f.minute, c.fields.minute) << c.text;
            EXPECT_EQ(f.second, c.fields.second) << c.text;
        }
    }
    field.SetFormat(TimeFormat::YearDayOfYear);
    field.SetFieldText("2007.366 00:00:00");
    DateTimeFields f;
    // The result is not checked, since the text is one the table above lists as invalid. The
    // fields are filled in all the same, with a month outside 1 to 12, so a caller has to look at
    // the validity before using them.
    field.GetDateTime(&f);
    EXPECT_EQ(f.month, 13) << "a day beyond the year runs past December";
}

// Two ways into the check are covered: the call taking the dialog, which returns whether the field
// passed, and the one taking a CDataExchange, which records a failure for the caller to ask about.
TEST_F(DateTimeEditTest, TheDataExchangeRefusesABadFieldWithTheRussianMessage) {
    QDialog dialog;
    // Both fields are children of the dialog, which deletes them.
    auto *start = new CDateTimeEdit(&dialog);
    auto *end = new CDateTimeEdit(&dialog);
    start->SetFieldText("02.29.2007 00:00:00");
    end->SetFieldText("13.01.2007 00:00:00");
    dialog.show();

    // The && stops at the first false, so the end field, which is also wrong, is not looked at and
    // adds no second box.
    EXPECT_FALSE(DDX_DateTimeEdit(&dialog, 1022, *start) && DDX_DateTimeEdit(&dialog, 1023, *end));
    ASSERT_EQ(caught.boxes.size(), 1u) << "the end field is checked only when the start passed";
    const MessageBoxRequest &box = caught.boxes[0];
    EXPECT_EQ(box.text, QStringLiteral("Введено ошибочное время"));
    EXPECT_EQ(box.caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(box.icon, unsigned(MB_ICONERROR));
    EXPECT_EQ(box.buttons, unsigned(MB_OK));
    EXPECT_EQ(box.parent, start) << "the box is owned by the field";
    EXPECT_TRUE(
        (caught.events == std::vector{CaughtMessages::Event::Beep, CaughtMessages::Event::Box}))
        << "the beep comes first";
    // The range check beeps with 0, not with the value used for a refused key.
    EXPECT_EQ(caught.beeps, std::vector<unsigned>{0});
    EXPECT_EQ(dialog.focusWidget(), start);
    EXPECT_EQ(GetDlgItem(&dialog, 1022), start) << "the exchange attached the field";

    caught.Clear();
    start->SetFieldText("02.29.2008 00:00:00");
    // The start field now holds a real leap day, so the failure has to come from the end field.
    // Both calls run here, without &&, and the exchange keeps the failure of the second.
    CDataExchange dx(&dialog, true);
    DDX_DateTimeEdit(&dx, 1022, *start);
    DDX_DateTimeEdit(&dx, 1023, *end);
    EXPECT_TRUE(dx.Failed());
    ASSERT_EQ(caught.boxes.size(), 1u);
    EXPECT_EQ(caught.boxes[0].parent, end);
    EXPECT_EQ(dialog.focusWidget(), end);

    caught.Clear();
    end->SetFieldText("12.31.2008 23:59:59");
    CDataExchange ok(&dialog, true);
    DDX_DateTimeEdit(&ok, 1022, *start);
    DDX_DateTimeEdit(&ok, 1023, *end);
    EXPECT_FALSE(ok.Failed());
    // With false the exchange goes towards the controls, so even "garbage" passes without a box or
    // a beep.
    CDataExchange loading(&dialog, false);
    start->SetFieldText("garbage");
    DDX_DateTimeEdit(&loading, 1022, *start);
    EXPECT_FALSE(loading.Failed()) << "only reading the controls checks them";
    EXPECT_TRUE(caught.boxes.empty());
    EXPECT_TRUE(caught.beeps.empty());
}

TEST_F(DateTimeEditTest, EachFormatShowsItsOwnLayoutAndReadsItBack) {
    // field is the text in the edit and cell the one from FormatTime. They differ in two layouts:
    // FormatTime puts '-' between day and time in one, and dots instead of slashes in the other.
    struct Case {
        TimeFormat format;
        const char *field;
        const char *cell;
    };
    const Case cases[] = {
        {TimeFormat::MonthDayYear, "09.05.2007 13:46:40", "09.05.2007 13:46:40"},
        {TimeFormat::YearDayOfYear, "2007.248 13:46:40", "2007.248-13:46:40"},
        {TimeFormat::TimeDayMonthYear, "13:46:40 05/09/2007", "13:46:40 05.09.2007"},
    };
    for (const Case &c : cases) {
        field.SetFormat(c.format);
        EXPECT_EQ(field.Picture().size(), field.Template().size());
        field.SetTime(k20070905);
        EXPECT_EQ(Shown(), c.field);
        EXPECT_STREQ(FormatTime(k20070905, c.format), c.cell);
        // The time is a whole number of seconds, which a double holds exactly, so the value read
        // back can be compared with EXPECT_EQ.
        double t = 0;
        ASSERT_TRUE(field.GetTime(&t)) << c.field;
        EXPECT_EQ(t, k20070905);
    }

    field.SetFormat(TimeFormat::YearDayOfYear);
    // In the leap year 2008, 1 March is day 31 + 29 + 1 = 61, shown with three digits as 061.
    field.SetDateTime(2008, 3, 1, 12, 0, 0);
    EXPECT_EQ(Shown(), "2008.061 12:00:00");
    field.SetFormat(TimeFormat::MonthDayYear);
    EXPECT_EQ(Shown(), "2008.061 12:00:00") << "a new format leaves the text until a new value";
    field.SetTime(k20070905 + 0.9996);
    EXPECT_EQ(Shown(), "09.05.2007 13:46:41") << "a fraction of .9996 shows the next second";
}

TEST_F(DateTimeEditTest, FormatTwoTypesThroughItsSlashes) {
    field.SetFormat(TimeFormat::TimeDayMonthYear);
    field.SetTime(k20070905);
    // The '1' at 7 completes the seconds as 41 and the caret passes the blank at 8. Then 23 fills
    // 9 and 10, 10 fills 12 and 13, and the last '2' writes over the 2 of 2007 at 15, leaving the
    // caret at 16.
    TypeAt(7, "123102");
    EXPECT_EQ(Shown(), "13:46:41 23/10/2007");
    EXPECT_EQ(field.cursorPosition(), 16);
}

TEST_F(DateTimeEditTest, APasteTypesTheDigitsThroughTheMask) {
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("12.31.2008 23:59:58"));
    field.setCursorPosition(0);
    QTest::keySequence(&field, QKeySequence::Paste);
    EXPECT_EQ(Shown(), "12.31.2008 23:59:58");
    EXPECT_TRUE(caught.beeps.empty());

    // A time written in another layout still only fills digit positions.
    clipboard->setText(QStringLiteral("2001-02"));
    field.setCursorPosition(6);
    // The digits 2001 fill the year at 6 to 9, the '-' is passed over, and 02 goes on behind the
    // blank into the hour, turning 23 into 02.
    QTest::keySequence(&field, QKeySequence::Paste);
    EXPECT_EQ(Shown(), "12.31.2001 02:59:58");

    // Text that is no time is refused whole.
    clipboard->setText(QStringLiteral("11 o'clock"));
    field.setCursorPosition(11);
    // The leading 11 would fit the hour, but it is not typed either: the hour stays 02. The beeps
    // were not cleared before this, so the single one also shows that the paste before made none.
    QTest::keySequence(&field, QKeySequence::Paste);
    EXPECT_EQ(Shown(), "12.31.2001 02:59:58");
    EXPECT_EQ(caught.beeps, std::vector<unsigned>{kRefusedKeyBeep});

    // Digits beyond the end of the field are refused once; those before it are typed.
    caught.Clear();
    clipboard->setText(QStringLiteral("4321"));
    field.setCursorPosition(17);
    // Positions 17 and 18 take the 4 and the 3. The 2 and the 1 have no place left and share a
    // single beep.
    QTest::keySequence(&field, QKeySequence::Paste);
    EXPECT_EQ(Shown(), "12.31.2001 02:59:43");
    EXPECT_EQ(caught.beeps, std::vector<unsigned>{kRefusedKeyBeep});
}

TEST_F(DateTimeEditTest, CutDropAndInputMethodsCannotChangeTheTextBehindTheMask) {
    // A known text on the clipboard shows whether the refused cut still copied something.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    field.setSelection(0, 10);
    QTest::keySequence(&field, QKeySequence::Cut);
    EXPECT_EQ(Shown(), "09.05.2007 13:46:40");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    EXPECT_EQ(caught.beeps, std::vector<unsigned>{kRefusedKeyBeep});

    field.setSelection(0, 5);
    QTest::keySequence(&field, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("09.05")) << "copy works";
    EXPECT_EQ(Shown(), "09.05.2007 13:46:40");

    // Text dropped on the field, or dragged out of it, would be another way to change it without
    // passing the mask.
    EXPECT_FALSE(field.acceptDrops());
    EXPECT_FALSE(field.dragEnabled());

    // Committed input method text is typed like keys; a composition in progress is not shown.
    field.setCursorPosition(11);
    QInputMethodEvent composing(QStringLiteral("2"), {});
    QApplication::sendEvent(&field, &composing);
    EXPECT_EQ(Shown(), "09.05.2007 13:46:40");
    QInputMethodEvent commit;
    // The '2' replaces the first hour digit, giving 23, and the x is refused by itself: unlike a
    // paste, a commit keeps the characters that fit.
    commit.setCommitString(QStringLiteral("2x"));
    caught.Clear();
    QApplication::sendEvent(&field, &commit);
    EXPECT_EQ(Shown(), "09.05.2007 23:46:40");
    EXPECT_EQ(caught.beeps, std::vector<unsigned>{kRefusedKeyBeep}) << "the x";

    // Whatever an edit event changed on its own is put back when the event ends.
    QObject::connect(&field, &QLineEdit::returnPressed, &field,
                     [this] { field.insert(QStringLiteral("99")); });
    // The slot runs while the key press is still being handled and inserts "99" past the mask, so
    // the text must be put back before keyClick returns.
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(Shown(), "09.05.2007 23:46:40");
}

TEST(MaskEdit, WithoutTheMaskItIsAPlainEditWhoseTextIsReadBack) {
    CaughtMessages caught;
    CMaskEdit edit;
    EXPECT_FALSE(edit.UseMask());
    QTest::keyClicks(&edit, QStringLiteral("ab.1"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("ab."));
    EXPECT_EQ(edit.FieldText(), "ab.");
    // False tells the caller that the mask did not deal with the character; without a mask that is
    // no refusal, so no beep follows.
    EXPECT_FALSE(edit.TypeChar(u'1'));
    EXPECT_TRUE(caught.beeps.empty());

    // A text set by the program is the field's text, with the mask on as well.
    edit.SetUseMask(true);
    edit.SetMask("00:00", "__:__");
    edit.setText(QStringLiteral("12:34"));
    EXPECT_EQ(edit.FieldText(), "12:34");
    edit.setCursorPosition(3);
    // The mask of this class knows digit positions but no ranges, so 94 is accepted after the
    // colon.
    QTest::keyClicks(&edit, QStringLiteral("9"));
    EXPECT_EQ(edit.FieldText(), "12:94");
    EXPECT_EQ(edit.text(), QStringLiteral("12:94"));
}
