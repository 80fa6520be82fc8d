// Fills, inversions, frames and copies between bitmaps.

#include <gtest/gtest.h>

#include "pixels.h"
#include "platform/dc.h"

namespace {

// Checks fills, inversions, frames and bitmap copies pixel by pixel on images in memory. A test
// draws through a CDC on a blank or patterned image, then compares the set of changed pixels, or
// each pixel's colour, with values worked out independently. Rectangles leave out their right and
// bottom edges throughout, here as in the drawing calls. Inversions are run twice, since the
// second must restore the image.
PixelSet RectPixels(const CRect &r) {
    PixelSet pixels;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            pixels.insert({x, y});
    return pixels;
}

// Neighbouring pixels differ in colour, so a copy or an inversion that is off by one column or row
// shows at once.
QImage Pattern(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x + y) % 256));
    return image;
}

} // namespace

TEST(FillRect, LeavesOutRightAndBottomEdgesAndIgnoresEmptyRectangles) {
    QImage image = BlankImage(12, 12);
    CDC dc(&image);
    dc.FillRect(CRect{2, 3, 5, 7}, CBrush(RGB(0, 0, 192)));
    EXPECT_EQ(Changed(image), RectPixels({2, 3, 5, 7}));
    EXPECT_EQ(image.pixel(2, 3), qRgb(0, 0, 192));
    dc.FillSolidRect(CRect{8, 8, 8, 11}, RGB(255, 255, 255)); // no width
    dc.FillSolidRect(CRect{9, 9, 7, 11}, RGB(255, 255, 255)); // inverted
    dc.SetViewportOrg(1, 1);
    dc.FillSolidRect(CRect{9, 9, 10, 10}, RGB(255, 255, 255)); // one pixel, shifted
    // The first fill covers 3 by 4 pixels and the shifted one adds a single pixel; the two empty
    // rectangles add nothing.
    EXPECT_EQ(Changed(image).size(), 13u);
    // The origin of 1,1 moves the logical pixel 9,9 to 10,10.
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
}

TEST(InvertRect, InvertsExactlyTheRectangleInsideTheClipAndTwiceRestores) {
    QImage image = Pattern(20, 16);
    const QImage original = image.copy();
    CDC dc(&image);
    // The clip ends before column 10, so of the columns 4 to 13 in the rectangle only 4 to 9 may
    // change.
    const QRegion clip(QRect(0, 0, 10, 16));
    dc.SelectClipRgn(&clip);
    dc.InvertRect(CRect{4, 2, 14, 9});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 4 && x < 10 && y >= 2 && y < 9;
            // The mask flips the three colour bytes and leaves the top byte, the unused alpha of
            // RGB32, alone.
            const QRgb expected =
                inside ? original.pixel(x, y) ^ 0x00FFFFFFu : original.pixel(x, y);
            ASSERT_EQ(image.pixel(x, y), expected) << x << "," << y;
        }
    dc.InvertRect(CRect{4, 2, 14, 9});
    EXPECT_EQ(image, original);
}

TEST(Frames, Draw3dRectColoursTheEdgesAndFocusRectInvertsOnlyTheBorder) {
    QImage image = BlankImage(10, 10);
    {
        CDC dc(&image);
        dc.Draw3dRect(CRect{1, 1, 6, 5}, RGB(255, 255, 255), RGB(128, 128, 128));
    }
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(4, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(1, 3), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(5, 1), qRgb(128, 128, 128)); // top-right corner belongs to the right edge
    EXPECT_EQ(image.pixel(5, 4), qRgb(128, 128, 128));
    EXPECT_EQ(image.pixel(1, 4), qRgb(128, 128, 128)); // bottom-left corner to the bottom edge
    EXPECT_EQ(image.pixel(3, 3), qRgb(0, 0, 0));
    // The rectangle is 5 wide and 4 high, so its one-pixel border has 2*5 + 2*4 - 4 = 14 pixels.
    EXPECT_EQ(Changed(image).size(), 14u);

    QImage focus = Pattern(16, 16);
    const QImage original = focus.copy();
    CDC dc(&focus);
    dc.DrawFocusRect(CRect{2, 3, 12, 13});
    int changed = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // An inverted pixel can never equal its old value, so equality means that it was not
            // touched.
            if (focus.pixel(x, y) == original.pixel(x, y))
                continue;
            ++changed;
            const bool border = x == 2 || x == 11 || y == 3 || y == 12;
            EXPECT_TRUE(border && x >= 2 && x < 12 && y >= 3 && y < 13) << x << "," << y;
            EXPECT_EQ(focus.pixel(x, y), original.pixel(x, y) ^ 0x00FFFFFFu);
        }
    EXPECT_GE(changed, 16); // about half of the 36 border pixels
    EXPECT_LE(changed, 20);
    // The dots have to fall on the same pixels again, or the second call would add to the first
    // instead of undoing it.
    dc.DrawFocusRect(CRect{2, 3, 12, 13});
    EXPECT_EQ(focus, original);
}

TEST(BitBlt, CopiesTheBlockAndSkipsWhatLiesOutsideTheSource) {
    CBitmap source;
    ASSERT_TRUE(source.Create(8, 6));
    source.GetImage() = Pattern(8, 6);
    QImage target = BlankImage(20, 20);
    CDC dc(&target);
    dc.SetViewportOrg(2, 0);
    // The block reaches 3 columns left of the bitmap and 4 rows below it.
    ASSERT_TRUE(dc.BitBlt(1, 2, 10, 8, source, -3, 2));
    PixelSet expected;
    // The block asks for source columns -3 to 6 and rows 2 to 9; the 8 by 6 bitmap has only
    // columns 0 to 6 and rows 2 to 5 of these. From row 2 on the pattern's green is at least 22,
    // so no copied pixel can pass for the black background.
    for (int y = 2; y < 6; ++y)
        for (int x = 0; x < 7; ++x) {
            // Source column x lands at 2 for the origin, 1 for the target position and 3 for the
            // skipped columns, plus x. The part outside the source must not shift the rest to the
            // left.
            expected.insert({2 + 1 + 3 + x, 2 + (y - 2)});
            EXPECT_EQ(target.pixel(6 + x, y - 2 + 2), source.GetImage().pixel(x, y));
        }
    EXPECT_EQ(Changed(target), expected);

    CBitmap empty;
    EXPECT_FALSE(dc.BitBlt(0, 0, 4, 4, empty, 0, 0));
}

TEST(BitBlt, MemoryContextDrawsIntoTheSelectedBitmapAndCopiesFromIt) {
    // Declared before the memory context, the bitmaps outlive it and stay valid while selected.
    CBitmap first, second;
    ASSERT_TRUE(first.Create(6, 4));
    ASSERT_TRUE(second.Create(6, 4));
    EXPECT_FALSE(CBitmap().Create(0, 4));

    CDC memory;
    EXPECT_EQ(memory.SelectObject(&first), nullptr);
    EXPECT_EQ(memory.GetDeviceCaps(HORZRES), 6);
    memory.FillSolidRect(CRect{0, 0, 6, 4}, RGB(0, 0, 192));
    // SelectObject returns the bitmap selected before, and later drawing goes to the new one only.
    EXPECT_EQ(memory.SelectObject(&second), &first);
    memory.FillSolidRect(CRect{0, 0, 3, 4}, RGB(255, 255, 0));

    QImage screen = BlankImage(10, 10);
    CDC dc(&screen);
    EXPECT_TRUE(dc.BitBlt(4, 4, 6, 4, memory, 0, 0));
    EXPECT_EQ(screen.pixel(4, 4), qRgb(255, 255, 0));
    // This comes from column 5 of the second bitmap, which was not filled; blue here would mean
    // that the copy still read the first.
    EXPECT_EQ(screen.pixel(9, 7), qRgb(0, 0, 0));
    EXPECT_EQ(memory.SelectObject(static_cast<CBitmap *>(nullptr)), &second);
    EXPECT_FALSE(dc.BitBlt(0, 0, 6, 4, memory, 0, 0)); // nothing selected any more
    // The first bitmap keeps what was drawn into it after it was deselected.
    EXPECT_EQ(first.GetImage().pixel(5, 3), qRgb(0, 0, 192));
}
