// Owner-drawn list rows: shortening texts with "...", the check images, the colours of
// selected and bold rows, cell placement and the focus frame, drawn on an image.

#include <gtest/gtest.h>

#include "controls/list_item_draw.h"
#include "pixels.h"
#include "resources/ui_resources.h"

namespace {

// A pixel that still has this colour after drawing was not touched, which is how the tests show
// transparency and clipping.
constexpr QRgb kBackdrop = 0xFFFF00FFu; // a colour no drawing uses

// Brings system colours into the QRgb form of QImage::pixel, so that they can be compared for
// equality.
QRgb Sys(int index) {
    return ToPixel(GetSysColor(index));
}

// Integer division rounds down: 255 and 128 give 383 / 2 = 191. The tests compare for equality, so
// the drawing has to round the same way.
QRgb Blend(QRgb a, QRgb b) {
    return qRgb((qRed(a) + qRed(b)) / 2, (qGreen(a) + qGreen(b)) / 2, (qBlue(a) + qBlue(b)) / 2);
}

/// Pixels of area that differ clearly from background: the ink of antialiased text.
int CountInk(const QImage &image, const CRect &area, QRgb background) {
    int n = 0;
    // right and bottom are not part of the area, as is usual for a CRect, so neighbouring cells
    // share no pixel.
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const QRgb p = image.pixel(x, y);
            // The comparison is evaluated before the +=, so each pixel adds 0 or 1. A difference
            // of 32 in each channel (3 * 32 = 96) counts as ink, one of 31 (93) does not.
            n += std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                     std::abs(qBlue(p) - qBlue(background)) >=
                 96;
        }
    return n;
}

// Counts exact matches only, which suits the hard-edged check images; antialiased text needs
// CountInk.
int CountPixels(const QImage &image, const CRect &area, QRgb colour) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

// Provides the check images and draws one row on a fresh image, so the tests can compare whole
// pictures of rows that differ in a single setting.
class ListRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(checks.Create(16, 16));
        // Red is given as the mask colour, so red pixels of the bitmap are not drawn. The result 0
        // is the index of the first image added.
        ASSERT_EQ(checks.Add(LoadBitmapResource(kCheckImagesResource), RGB(255, 0, 0)), 0);
        // One bitmap yields two images, cut to the 16 pixel width given to Create. The tests
        // address them as state 1 (empty) and state 2 (ticked).
        ASSERT_EQ(checks.GetImageCount(), 2);
    }

    /// A row 200 x 18 at (0, 1) of a fresh image, two columns of 60 and 100 pixels.
    QImage Draw(unsigned state, int stateImage, bool bold, const CImageList *images,
                std::vector<QString> texts = {QStringLiteral("STA1"), QStringLiteral("BHZ")}) {
        QImage image = BlankImage(220, 20, kBackdrop);
        CDC dc(&image);
        ListRowContent row;
        row.stateImages = images;
        row.stateImage = stateImage;
        // The widths add up to 160, the right edge of the row's rectangle. The image is larger,
        // leaving backdrop to the right of the row and a line of it above and below.
        row.columnWidths = {60, 100};
        row.texts = std::move(texts);
        DrawListItem(DRAWITEMSTRUCT{&dc, 0, CRect{0, 1, 160, 19}, state}, row, 2, bold);
        return image;
    }

    CImageList checks;
};

} // namespace

TEST(FitTextWithEllipsis, ShortensToTheWidestStartThatFitsWithDots) {
    QImage image = BlankImage(10, 10);
    CDC dc(&image);
    const QString text = QStringLiteral("Samples per second");
    // The widths are measured with the font in use, so the limits below hold for whatever font the
    // platform supplies.
    const int full = dc.GetTextExtent(text).cx;
    const int dots = dc.GetTextExtent(QStringLiteral("...")).cx;

    QString same = text;
    EXPECT_TRUE(FitTextWithEllipsis(dc, same, full + 4));
    EXPECT_EQ(same, text) << "4 pixels of room are kept";

    // One pixel too few for the whole text, half of its width, and just enough for one letter and
    // the dots.
    for (int width : {full + 3, full / 2, dots + 4 + dc.GetTextExtent(QStringLiteral("S")).cx}) {
        QString cut = text;
        EXPECT_TRUE(FitTextWithEllipsis(dc, cut, width)) << width;
        ASSERT_TRUE(cut.endsWith(QStringLiteral("..."))) << width;
        const QString start = cut.chopped(3);
        EXPECT_TRUE(text.startsWith(start));
        EXPECT_LE(dc.GetTextExtent(start).cx + dots, width - 4) << width;
        // The start is the widest if one more character would no longer fit. Together with the
        // check that it does fit, this leaves a single right answer for each width.
        const QString longer = text.left(start.size() + 1);
        EXPECT_GT(dc.GetTextExtent(longer).cx + dots, width - 4) << "the start is the widest";
    }

    QString dotsOnly = text;
    // Exactly enough for the dots and the 4 spare pixels: the letters all go, and it still counts
    // as fitted.
    EXPECT_TRUE(FitTextWithEllipsis(dc, dotsOnly, dots + 4));
    EXPECT_EQ(dotsOnly, QStringLiteral("..."));

    QString narrow = text;
    // One pixel less and not even the dots fit; the result is false and the text must come back
    // unchanged.
    EXPECT_FALSE(FitTextWithEllipsis(dc, narrow, dots + 3));
    EXPECT_EQ(narrow, text) << "left whole for the clipping to cut";

    QString small = text;
    // The limit of 6 leaves 5 characters for text: 2 letters and 3 dots.
    EXPECT_TRUE(FitTextWithEllipsis(dc, small, full / 2, 6));
    EXPECT_EQ(small, QStringLiteral("Sa...")) << "the buffer holds 5 characters";
}

TEST(FitTextWithEllipsis, BoldTextNeedsMoreRoom) {
    QImage image = BlankImage(10, 10);
    CDC dc(&image);
    const QString text = QStringLiteral("WWWWWWWW");
    // Just enough for the text in the normal weight, so the dots can only come from the bold font
    // selected next.
    const int width = dc.GetTextExtent(text).cx + 4;
    const CFont bold = CFont().WithWeight(FW_BOLD);
    dc.SelectObject(&bold);
    QString fitted = text;
    EXPECT_TRUE(FitTextWithEllipsis(dc, fitted, width));
    EXPECT_TRUE(fitted.endsWith(QStringLiteral("..."))) << "measured in the bold font";
}

TEST_F(ListRowTest, AnUnselectedRowShowsItsCheckImageAndTextsOnTheWindowColour) {
    const QImage ticked = Draw(0, 2, false, &checks);
    // The check image at the row's top-left corner: grey frame, white inside, a black tick.
    EXPECT_EQ(ticked.pixel(1, 2), qRgb(128, 128, 128));
    EXPECT_EQ(ticked.pixel(2, 3), qRgb(255, 255, 255));
    EXPECT_EQ(ticked.pixel(0, 1), kBackdrop) << "the red of the bitmap is transparent";
    const int tick = CountPixels(ticked, CRect{0, 1, 16, 17}, qRgb(0, 0, 0));
    EXPECT_GT(tick, 10);

    const QImage empty = Draw(0, 1, false, &checks);
    EXPECT_EQ(CountPixels(empty, CRect{0, 1, 16, 17}, qRgb(0, 0, 0)), 0) << "state 1: no tick";
    EXPECT_EQ(empty.pixel(1, 2), qRgb(128, 128, 128));

    // Cell 0 from x = 16 to 60, cell 1 from 60 to 160, filled with the window colour, text
    // from 2 pixels in.
    EXPECT_EQ(ticked.pixel(17, 2), Sys(COLOR_WINDOW));
    // The last pixel of the row, since right = 160 and bottom = 19 lie outside it.
    EXPECT_EQ(ticked.pixel(159, 18), Sys(COLOR_WINDOW));
    EXPECT_EQ(ticked.pixel(160, 10), kBackdrop) << "nothing right of the last column";
    // The check image takes its 16 pixels from the first column, leaving 60 - 16 = 44; the second
    // column stays where it is. InkBox measures within the copy, so left is the distance from the
    // cell's edge.
    const CRect cell0Ink = InkBox(ticked.copy(16, 1, 44, 18), Sys(COLOR_WINDOW));
    const CRect cell1Ink = InkBox(ticked.copy(60, 1, 100, 18), Sys(COLOR_WINDOW));
    EXPECT_GE(cell0Ink.left, 2);
    // The text starts 2 pixels in; the range up to 4 allows for the blank space a letter may have
    // on its left.
    EXPECT_LE(cell0Ink.left, 4);
    EXPECT_GE(cell1Ink.left, 2);
    EXPECT_LE(cell1Ink.left, 4);
    EXPECT_GT(CountInk(ticked, CRect{16, 1, 160, 19}, Sys(COLOR_WINDOW)), 10);

    const QImage bare = Draw(0, 2, false, nullptr);
    EXPECT_EQ(bare.pixel(1, 2), Sys(COLOR_WINDOW)) << "no image list: cell 0 starts at the left";
    EXPECT_LE(InkBox(bare.copy(0, 1, 60, 18), Sys(COLOR_WINDOW)).left, 4);
}

TEST_F(ListRowTest, OnlyASelectedBoldRowIsHighlighted) {
    const QImage plain = Draw(0, 2, true, &checks);
    // Selection and bold are tried separately first, and neither may bring in the highlight; only
    // the two together do.
    const QImage selectedPlain = Draw(kOwnerDrawSelected, 2, false, &checks);
    EXPECT_TRUE(selectedPlain == Draw(0, 2, false, &checks))
        << "a selected row that is not bold looks like any other";
    EXPECT_EQ(plain.pixel(17, 2), Sys(COLOR_WINDOW));

    const QImage selected = Draw(kOwnerDrawSelected, 2, true, &checks);
    EXPECT_EQ(selected.pixel(17, 2), Sys(COLOR_HIGHLIGHT));
    EXPECT_EQ(selected.pixel(159, 18), Sys(COLOR_HIGHLIGHT));
    EXPECT_GT(CountInk(selected, CRect{16, 1, 160, 19}, Sys(COLOR_HIGHLIGHT)), 10);
    // The check image is blended half and half with the highlight.
    EXPECT_EQ(selected.pixel(2, 3), Blend(qRgb(255, 255, 255), Sys(COLOR_HIGHLIGHT)));
    EXPECT_EQ(selected.pixel(1, 2), Blend(qRgb(128, 128, 128), Sys(COLOR_HIGHLIGHT)));
    // Blending must not fill the transparent pixels: the backdrop shows through in a highlighted
    // row too.
    EXPECT_EQ(selected.pixel(0, 1), kBackdrop);
}

TEST_F(ListRowTest, BoldPrintsHeavierTextInTheSameCells) {
    const QImage normal = Draw(0, 2, false, &checks);
    const QImage bold = Draw(0, 2, true, &checks);
    // Starts right of the check image, which is the same in both rows and would only add equal
    // counts.
    const CRect row{16, 1, 160, 19};
    EXPECT_GT(CountInk(bold, row, Sys(COLOR_WINDOW)), CountInk(normal, row, Sys(COLOR_WINDOW)));
}

TEST_F(ListRowTest, ALongTextEndsWithDotsInsideItsCell) {
    const QString longName = QStringLiteral("A very long channel description");
    const QImage cut = Draw(0, 2, false, &checks, {QStringLiteral("STA1"), longName});
    const CRect ink = InkBox(cut.copy(60, 1, 100, 18), Sys(COLOR_WINDOW));
    EXPECT_LE(ink.right, 100 - 4 + 1) << "text and dots end 4 pixels inside the cell";

    // What the row shows is the fitted text printed at the cell's text position.
    QImage expected = BlankImage(100, 18, Sys(COLOR_WINDOW));
    {
        // The inner block ends the drawing context before the image is read for the comparison.
        CDC dc(&expected);
        QString text = longName;
        // The full cell width is passed, because FitTextWithEllipsis keeps the 4 spare pixels
        // itself.
        ASSERT_TRUE(FitTextWithEllipsis(dc, text, 100));
        dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
        dc.SetBkColor(GetSysColor(COLOR_WINDOW));
        dc.ExtTextOut(2, 1, 0, nullptr, text);
    }
    // Compares the whole cell, so font, colours, position and the place of the cut all have to
    // agree.
    EXPECT_TRUE(cut.copy(60, 1, 100, 18) == expected);

    // A cell too narrow for the dots shows the text cut by its edge.
    ListRowContent row;
    row.columnWidths = {8};
    row.texts = {longName};
    QImage image = BlankImage(40, 20, kBackdrop);
    CDC dc(&image);
    DrawListItem(DRAWITEMSTRUCT{&dc, 0, CRect{0, 0, 8, 18}, 0}, row, 1, false);
    // The first pixel right of the 8 pixel cell: the text, far longer than that, must not run over
    // the edge.
    EXPECT_EQ(image.pixel(8, 5), kBackdrop);
    EXPECT_GT(CountInk(image, CRect{0, 0, 8, 18}, Sys(COLOR_WINDOW)), 0);
}

TEST_F(ListRowTest, TheFocusFrameStartsRightOfTheCheckImage) {
    const QImage plain = Draw(0, 2, false, &checks);
    const QImage focused = Draw(kOwnerDrawFocus, 2, false, &checks);
    // Only the frame differs: dots along the row's edges from x = 16 to the row's right.
    PixelSet changed;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != focused.pixel(x, y))
                changed.insert({x, y});
    ASSERT_FALSE(changed.empty());
    // begin() gives the leftmost pixel because the set orders its pairs by x first; nothing left
    // of the check image's 16 pixels may change.
    EXPECT_EQ(changed.begin()->first, 16);
    // top starts beyond the 20 lines of the image, so the first changed pixel replaces it.
    int right = 0, top = 100, bottom = 0;
    for (const auto &[x, y] : changed) {
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // 159 and 18 are the last pixels inside a row that ends before x = 160 and y = 19, so the
    // frame lies within the row.
    EXPECT_EQ(right, 159);
    EXPECT_EQ(top, 1);
    EXPECT_EQ(bottom, 18);
    EXPECT_TRUE(changed.count({16, 1}));
    // The frame's first dot is at x = 16 and the next pixel is left as it was, which a solid line
    // would have changed.
    EXPECT_FALSE(changed.count({17, 1})) << "dotted";
}
