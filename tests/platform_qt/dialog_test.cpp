// Dialog-unit geometry and controls found by number.

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/dialog_units.h"
#include "platform/dlg_items.h"

// Checks the two parts a dialog template needs: turning dialog units into pixels, and finding
// controls by number to read or set their text. MulDiv does the rounding that MapDialogRect builds
// on, and DialogBaseUnitsOf supplies the scale from a font. The tests use fixed base units where
// exact pixels are expected, and the real dialog font where only limits or consistency can be
// checked.
TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero) {
    struct Case {
        int value, numerator, denominator, expected;
    };
    // 5*3/2 is 7.5 and goes to 8, while -7.5 goes to -8; 1*5/4 is 1.25 and goes to 1. A zero
    // denominator gives 0. In the last row the product, 6000000000, does not fit in 32 bits
    // although the result does.
    const Case cases[] = {{5, 3, 2, 8},      {-5, 3, 2, -8},
                          {3, 6, 4, 5},      {1, 6, 4, 2},
                          {1, 5, 4, 1},      {493, 6, 4, 740},
                          {130, 13, 8, 211}, {7, 1, 0, 0},
                          {5, 3, -2, -8},    {2000000000, 3, 4, 1500000000}};
    for (const Case &c : cases)
        EXPECT_EQ(MulDiv(c.value, c.numerator, c.denominator), c.expected)
            << c.value << "*" << c.numerator << "/" << c.denominator;
}

TEST(DialogUnits, TemplateRectanglesScaleWithTheFontsBaseUnits) {
    const DialogBaseUnits units{6, 13};
    // Horizontal values scale by 6/4 and vertical ones by 13/8: 10 becomes 15, 20 becomes 32.5 and
    // so 33, 60 becomes 90, and 130 becomes 211.25 and so 211.
    EXPECT_EQ(MapDialogRect(units, 10, 20, 60, 130), QRect(15, 33, 90, 211));
    EXPECT_EQ(MapDialogRect(units, 0, 0, 493, 242), QRect(0, 0, 740, 393));

    const DialogBaseUnits base = DialogBaseUnitsOf(DialogFont(8));
    const QFontMetrics metrics(DialogFont(8));
    // The height is ascent plus descent, without the font's line spacing.
    EXPECT_EQ(base.y, metrics.ascent() + metrics.descent());
    // The width depends on the font that is installed, so only a plausible range is checked.
    EXPECT_GE(base.x, 5);
    EXPECT_LE(base.x, 8);
    QWidget dialog;
    QLineEdit edit(&dialog);
    PlaceDlgItem(&edit, base, 388, 49, 88, 14);
    EXPECT_EQ(edit.geometry(), MapDialogRect(base, 388, 49, 88, 14));
}

TEST(DialogUnits, ButtonCaptionsOfTheSelectionDialogFitTheirTemplateWidths) {
    const QFont font = DialogFont(8);
    const DialogBaseUnits units = DialogBaseUnitsOf(font);
    const QFontMetrics metrics(font);
    struct Button {
        const char *caption;
        int cx, cy;
    };
    // Captions and sizes as the selection dialog's template lays them out; the icon buttons put
    // a 16-pixel icon and 3-pixel gaps before the caption.
    const Button buttons[] = {{"View data", 97, 22},  {"Query server", 67, 20},
                              {"Options", 50, 22},    {"Exit", 44, 22},
                              {"Clear", 50, 30},      {"Update times", 70, 20},
                              {"Select all", 60, 14}, {"Unselect all", 60, 14}};
    for (const Button &b : buttons) {
        const QRect r = MapDialogRect(units, 0, 0, b.cx, b.cy);
        // The icon allowance of 22 pixels is applied to every button. With a 6-pixel base width,
        // "View data" gets 97*6/4, rounded to 146 pixels, which leaves 124 for the caption.
        EXPECT_LE(3 + 16 + 3 + metrics.horizontalAdvance(QString::fromLatin1(b.caption)), r.width())
            << b.caption;
        EXPECT_LE(units.y, r.height()) << b.caption;
    }
}

TEST(DlgItems, ControlsAreFoundByNumberAndTheirTextsReadAndWritten) {
    QWidget dialog;
    auto *group = new QGroupBox(QStringLiteral("Time interval"), &dialog);
    auto *start = new QLineEdit(QStringLiteral("01.01.1970 00:00:00"), group); // nested
    auto *combo = new QComboBox(&dialog);
    combo->setEditable(true);
    auto *status = new QLabel(&dialog);
    auto *view = new QPushButton(QStringLiteral("View data"), &dialog);
    SetDlgCtrlID(start, 1022);
    SetDlgCtrlID(combo, 1018);
    SetDlgCtrlID(status, 1015);
    SetDlgCtrlID(view, 1);

    EXPECT_EQ(GetDlgItem(&dialog, 1022), start);
    EXPECT_EQ(GetDlgItemAs<QLineEdit>(&dialog, 1022), start);
    // The number exists but belongs to a line edit, so asking for another type gives null instead
    // of a wrong cast.
    EXPECT_EQ(GetDlgItemAs<QPushButton>(&dialog, 1022), nullptr);
    EXPECT_EQ(GetDlgItem(&dialog, 4711), nullptr);
    EXPECT_EQ(GetDlgCtrlID(view), 1);
    // The group box was never given a number and reports 0.
    EXPECT_EQ(GetDlgCtrlID(group), 0);

    EXPECT_EQ(GetDlgItemText(&dialog, 1022), QStringLiteral("01.01.1970 00:00:00"));
    EXPECT_EQ(GetDlgItemText(&dialog, 1), QStringLiteral("View data"));
    // The combo box is editable, so it can take a text that is not in its list.
    EXPECT_TRUE(SetDlgItemText(&dialog, 1018, QStringLiteral("halo.example")));
    EXPECT_EQ(GetDlgItemText(&dialog, 1018), QStringLiteral("halo.example"));
    EXPECT_TRUE(SetDlgItemText(&dialog, 1015, QStringLiteral("Cleaning channels list")));
    EXPECT_EQ(status->text(), QStringLiteral("Cleaning channels list"));
    EXPECT_FALSE(SetDlgItemText(&dialog, 4711, QStringLiteral("x")));
    EXPECT_EQ(GetDlgItemText(&dialog, 4711), QString());

    // Deleting the control takes it out of its parent, and the lookup must then find nothing
    // instead of returning a stale pointer.
    delete start;
    EXPECT_EQ(GetDlgItem(&dialog, 1022), nullptr);
}
