// Text placement and measuring, checked on the ink the text leaves (glyph shapes differ between
// font versions, so positions are checked against the measured cell with small tolerances).

#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "pixels.h"
#include "platform/dc.h"

namespace {

// Draws text on a blue image and compares the box around its ink with the cell that GetTextExtent
// measures. Draw makes one DrawText call on a fresh image and returns ink, extent and result
// together; ExpectInkInCell holds them against a corner the test has worked out. Tests that need
// the rectangle DrawText changes, several calls on one context or exact background pixels set up
// their own context. The font tests compare the measured cell height with the height asked for, on
// an image and on a PDF page.
constexpr QRgb kBlue = 0xFF0000C0u;

struct Drawn {
    // Where visible pixels were found, in image coordinates; empty when nothing was drawn.
    CRect ink;
    CSize extent;
    int result = 0;
};

// The rectangle is taken by value, so a change DrawText makes to it does not reach the caller's
// box.
Drawn Draw(const QString &text, CRect rect, unsigned format, int width = 300, int height = 120) {
    QImage image = BlankImage(width, height, kBlue);
    CDC dc(&image);
    // In opaque mode the filled cell would count as ink; this way InkBox finds the glyphs alone.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    Drawn drawn;
    drawn.result = dc.DrawText(text, rect, format);
    drawn.extent = dc.GetTextExtent(text);
    drawn.ink = InkBox(image, kBlue);
    return drawn;
}

// The ink lies in the cell (with a pixel of slack for glyph overhang) and fills most of it
// across.
void ExpectInkInCell(const Drawn &d, int left, int top) {
    // An empty box would only give misleading failures below. The assertion leaves just this
    // helper, and the calling test goes on.
    ASSERT_FALSE(d.ink.IsRectEmpty());
    EXPECT_GE(d.ink.left, left - 1);
    EXPECT_LE(d.ink.right, left + d.extent.cx + 1);
    EXPECT_GE(d.ink.top, top);
    EXPECT_LE(d.ink.bottom, top + d.extent.cy);
    // Catches an extent that is far too wide: a measured width of 100 needs at least 80 pixels of
    // ink.
    EXPECT_GE(d.ink.Width(), d.extent.cx * 8 / 10);
}

} // namespace

TEST(DrawText, SingleLineAlignmentFlagsPlaceTheCell) {
    const QString text = QStringLiteral("BFO::BHZ 12345");
    const CRect box{20, 10, 260, 90};
    struct Case {
        unsigned flags;
        const char *name;
    };
    const Case cases[] = {
        {DT_LEFT | DT_TOP, "left top"},
        {DT_CENTER | DT_TOP, "center top"},
        {DT_RIGHT | DT_TOP, "right top"},
        {DT_LEFT | DT_VCENTER, "left vcenter"},
        {DT_CENTER | DT_VCENTER, "center vcenter"},
        {DT_RIGHT | DT_BOTTOM, "right bottom"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn d = Draw(text, box, c.flags | DT_SINGLELINE);
        const int w = d.extent.cx, h = d.extent.cy;
        // DT_LEFT and DT_TOP are zero and cannot be tested with &, so they are the starting values
        // that the other flags replace. For a text 100 wide, DT_CENTER gives (20 + 260 - 100) / 2
        // = 90.
        int left = box.left, top = box.top;
        if (c.flags & DT_CENTER)
            left = (box.left + box.right - w) / 2;
        if (c.flags & DT_RIGHT)
            left = box.right - w;
        if (c.flags & DT_VCENTER)
            top = box.top + (box.Height() - h) / 2;
        if (c.flags & DT_BOTTOM)
            top = box.bottom - h;
        ExpectInkInCell(d, left, top);
        // For top alignment the result is the text height, otherwise the distance from the top of
        // the box to the bottom of the text. In this box of height 80, a cell 13 high gives 33 +
        // 13 = 46 when centred and 80 at the bottom.
        EXPECT_EQ(d.result, (c.flags & (DT_VCENTER | DT_BOTTOM)) ? top + h - box.top : h);
    }
}

TEST(DrawText, ExtentMatchesTheInkOfTheStockFont) {
    const Drawn d =
        Draw(QStringLiteral("00:00:00"), CRect{40, 30, 300, 120}, DT_SINGLELINE | DT_NOCLIP);
    ExpectInkInCell(d, 40, 30);
    EXPECT_LE(d.extent.cy, 13); // the stock font has a 13-pixel cell
    EXPECT_GE(d.extent.cy, 11);
    EXPECT_GE(d.ink.Height(), d.extent.cy / 2);
}

TEST(DrawText, ClipsToTheRectangleUnlessNoClip) {
    const QString text = QStringLiteral("Wide text that does not fit");
    const CRect narrow{10, 10, 40, 30};
    const Drawn clipped = Draw(text, narrow, DT_SINGLELINE);
    EXPECT_GE(clipped.ink.left, narrow.left);
    EXPECT_LE(clipped.ink.right, narrow.right);
    const Drawn free = Draw(text, narrow, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(free.ink.right, narrow.right + 20);

    // A centred tick label wider than its box overhangs it on both sides.
    const Drawn centred =
        Draw(text, CRect{140, 10, 150, 30}, DT_SINGLELINE | DT_CENTER | DT_NOCLIP);
    // Centring starts the text at (140 + 150 - w) / 2, which falls left of 140 as soon as w is
    // more than 10.
    EXPECT_LT(centred.ink.left, 140);
    EXPECT_GT(centred.ink.right, 150);
}

TEST(DrawText, CalcRectMeasuresWithoutDrawing) {
    QImage image = BlankImage(200, 100, kBlue);
    CDC dc(&image);
    const CSize one = dc.GetTextExtent(QStringLiteral("Filter:none, Amp:Fixed"));
    const CSize two = dc.GetTextExtent(QStringLiteral("File: 09:05:00  Monday"));
    // The starting size of 1 x 1 must not limit the measurement; only left and top are kept.
    CRect rect{5, 7, 6, 8};
    const int height = dc.DrawText(QStringLiteral("Filter:none, Amp:Fixed\nFile: 09:05:00  Monday"),
                                   rect, DT_CALCRECT);
    EXPECT_EQ(height, 2 * one.cy);
    EXPECT_EQ(rect, (CRect{5, 7, 5 + std::max(one.cx, two.cx), 7 + 2 * one.cy}));
    // The context is still in opaque mode, so this also shows that measuring fills no background.
    EXPECT_EQ(InkBox(image, kBlue), CRect{});

    CRect empty{0, 0, 0, 0};
    // An empty string has no width but still counts as one line high.
    EXPECT_EQ(dc.DrawText(QString(), empty, DT_CALCRECT | DT_SINGLELINE), one.cy);
    EXPECT_EQ(empty, (CRect{0, 0, 0, one.cy}));
}

TEST(DrawText, TwoLinesStackBelowEachOther) {
    const Drawn d = Draw(QStringLiteral("HHHH\nHHHH"), CRect{10, 10, 200, 100}, DT_LEFT);
    EXPECT_EQ(d.result, 2 * d.extent.cy);
    // Ink taller than one cell can only come from a second line.
    EXPECT_GT(d.ink.Height(), d.extent.cy);
    EXPECT_LE(d.ink.bottom, 10 + 2 * d.extent.cy);
}

TEST(DrawText, WordEllipsisShortensALineTooWideForTheBox) {
    QImage image = BlankImage(200, 40, kBlue);
    CDC dc(&image);
    CRect box{10, 5, 60, 25};
    CRect measured = box;
    dc.DrawText(QStringLiteral("2026.348-23:59:59"), measured,
                DT_SINGLELINE | DT_WORD_ELLIPSIS | DT_CALCRECT);
    // With the ellipsis flag the measured width is that of the shortened text: no more than the
    // box's 50, no less than the three dots.
    EXPECT_LE(measured.Width(), box.Width());
    EXPECT_GE(measured.Width(), dc.GetTextExtent(QStringLiteral("...")).cx);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    // Clipping is off, so ink that stays within the box shows that the text itself was shortened.
    dc.DrawText(QStringLiteral("2026.348-23:59:59"), box,
                DT_SINGLELINE | DT_WORD_ELLIPSIS | DT_NOCLIP);
    const CRect ink = InkBox(image, kBlue);
    EXPECT_LE(ink.right, box.right + 1);

    CRect fits{10, 5, 190, 25};
    dc.DrawText(QStringLiteral("12:00:00"), fits, DT_SINGLELINE | DT_WORD_ELLIPSIS | DT_CALCRECT);
    // A text that fits is not shortened, and the rectangle shrinks from 180 to its plain width.
    EXPECT_EQ(fits.Width(), dc.GetTextExtent(QStringLiteral("12:00:00")).cx);
}

TEST(DrawText, AmpersandPrefixesUnlessNoPrefix) {
    QImage image = BlankImage(100, 30, kBlue);
    CDC dc(&image);
    // Measures the text as DrawText would show it. GetTextExtent takes ampersands literally, so it
    // can serve as the yardstick for the expected result.
    auto width = [&](const QString &text, unsigned flags) {
        CRect r{0, 0, 0, 0};
        dc.DrawText(text, r, flags | DT_CALCRECT | DT_SINGLELINE);
        return r.Width();
    };
    // A doubled ampersand stands for one visible one, and a single one marks the next letter and
    // takes no room itself.
    EXPECT_EQ(width(QStringLiteral("Stations && channels"), 0),
              dc.GetTextExtent(QStringLiteral("Stations & channels")).cx);
    EXPECT_EQ(width(QStringLiteral("&Help"), 0), dc.GetTextExtent(QStringLiteral("Help")).cx);
    EXPECT_EQ(width(QStringLiteral("&Help"), DT_NOPREFIX),
              dc.GetTextExtent(QStringLiteral("&Help")).cx);
}

TEST(DrawText, OpaqueModeFillsTheCellWithTheBackgroundColour) {
    QImage image = BlankImage(100, 40, kBlue);
    CDC dc(&image);
    dc.SetBkColor(RGB(255, 255, 0));
    CRect box{10, 10, 90, 30};
    dc.DrawText(QStringLiteral("ii"), box, DT_SINGLELINE);
    const CSize extent = dc.GetTextExtent(QStringLiteral("ii"));
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 0));
    // The last pixel of the cell is at extent minus one; the column after it must still be blue,
    // so the fill covers the text cell and not the whole box.
    EXPECT_EQ(image.pixel(10 + extent.cx - 1, 10 + extent.cy - 1), qRgb(255, 255, 0));
    EXPECT_EQ(image.pixel(10 + extent.cx, 10), kBlue);
    EXPECT_EQ(dc.SetBkMode(TRANSPARENT), OPAQUE);
    // DrawText may change its rectangle and needs a variable, hence the assignment inside the
    // call. Starting at y 25 keeps this text clear of the first cell, which ends by y 23 at a
    // height of 13 or less.
    dc.DrawText(QStringLiteral("ii"), box = CRect{10, 25, 90, 40}, DT_SINGLELINE);
    EXPECT_EQ(image.pixel(10, 25), kBlue);
}

TEST(ExtTextOut, OpaqueFillsTheRectangleAndClippedKeepsTheTextInside) {
    QImage image = BlankImage(120, 40, kBlue);
    CDC dc(&image);
    dc.SetBkColor(RGB(255, 255, 255));
    dc.SetTextColor(RGB(0, 0, 0));
    const CRect cell{10, 5, 50, 25};
    EXPECT_TRUE(dc.ExtTextOut(12, 6, ETO_CLIPPED | ETO_OPAQUE, &cell,
                              QStringLiteral("A long station name")));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if (!cell.PtInRect({x, y})) {
                ASSERT_EQ(image.pixel(x, y), kBlue) << x << "," << y;
            }
    EXPECT_EQ(image.pixel(10, 5), qRgb(255, 255, 255));
    // The last pixel inside the rectangle. The text starts at y 6 and is at most 13 high, so white
    // down here comes from filling the rectangle and not just the text cell.
    EXPECT_EQ(image.pixel(49, 24), qRgb(255, 255, 255));
    EXPECT_FALSE(InkBox(image, 0xFFFFFFFFu).IsRectEmpty()); // black text on the white cell
    // Clipping was asked for with no rectangle to clip to, so the call fails.
    EXPECT_FALSE(dc.ExtTextOut(0, 0, ETO_CLIPPED, nullptr, QStringLiteral("x")));
}

TEST(CFont, CellHeightAndFacesFollowTheRequest) {
    QImage image = BlankImage(10, 10);
    CDC dc(&image);
    for (int height : {8, 13, 24, 60}) {
        CFont font;
        ASSERT_TRUE(font.CreateFont(height, FW_NORMAL, false, false, "Helv"));
        dc.SelectObject(&font);
        const int cell = dc.GetTextExtent(QStringLiteral("WWW")).cy;
        // The cell may fall up to two pixels short of the request but must not exceed it, or text
        // would outgrow the space planned for it.
        EXPECT_LE(cell, height);
        EXPECT_GE(cell, height - 2) << height;
        // The cast picks the font overload, since a bare nullptr would fit pens as well. The font
        // is deselected before it is destroyed at the end of the pass.
        dc.SelectObject(static_cast<const CFont *>(nullptr));
    }
    CFont normal, bold;
    normal.CreateFont(20, FW_NORMAL, false, false, "Helv");
    bold.CreateFont(20, FW_BOLD, false, false, "Helv");
    dc.SelectObject(&normal);
    const int normalWidth = dc.GetTextExtent(QStringLiteral("BFO::BHZ")).cx;
    // SelectObject hands back the font it replaces, here the normal one whose width has just been
    // measured.
    EXPECT_EQ(dc.SelectObject(&bold), &normal);
    EXPECT_GT(dc.GetTextExtent(QStringLiteral("BFO::BHZ")).cx, normalWidth);
    EXPECT_FALSE(normal.CreateFont(20, 0, false, false, "Helv"));

    EXPECT_STREQ(MapFontFace("Times New Roman"), "DejaVu Serif");
    EXPECT_STREQ(MapFontFace("MS Sans Serif"), "DejaVu Sans");
    EXPECT_STREQ(MapFontFace(nullptr), "DejaVu Sans");
}

TEST(CFont, HeightsAreDevicePixelsOnAPrinterPage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QPdfWriter pdf(dir.filePath(QStringLiteral("page.pdf")));
    pdf.setResolution(600);
    QPainter painter(&pdf);
    CDC dc(painter);
    CFont font;
    font.CreateFont(96, FW_NORMAL, true, false, "Helv"); // 8 mm at 12 pixels per mm
    dc.SelectObject(&font);
    const CSize extent = dc.GetTextExtent(QStringLiteral("Header"));
    // Taken as points, 96 would come to 96 * 600 / 72 = 800 pixels at this resolution, so a cell
    // of 90 to 96 shows that the height is used as device pixels.
    EXPECT_LE(extent.cy, 96);
    EXPECT_GE(extent.cy, 90);
}
