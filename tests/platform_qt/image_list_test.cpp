// The check-box image list: cutting, transparency and blending.

#include <gtest/gtest.h>

#include "pixels.h"
#include "platform/dc.h"
#include "platform/image_list.h"

namespace {

// Two 16 x 16 images on a red background: a grey box, and the same box with a black tick.
QImage CheckStrip() {
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(qRgb(255, 0, 0));
    for (int image = 0; image < 2; ++image)
        for (int y = 2; y < 14; ++y)
            for (int x = 2; x < 14; ++x)
                strip.setPixel(image * 16 + x, y, qRgb(128, 128, 128));
    strip.setPixel(16 + 8, 8, qRgb(0, 0, 0));
    return strip;
}

} // namespace

TEST(ImageList, CutsTheStripAndDrawsOnlyNonMaskPixels) {
    CImageList list;
    EXPECT_EQ(list.Add(CheckStrip(), RGB(255, 0, 0)), -1); // not created yet
    ASSERT_TRUE(list.Create(16, 16));
    EXPECT_EQ(list.Add(CheckStrip(), RGB(255, 0, 0)), 0);
    EXPECT_EQ(list.GetImageCount(), 2);
    EXPECT_EQ(list.Add(QImage(8, 16, QImage::Format_RGB32), RGB(255, 0, 0)), -1);

    QImage row = BlankImage(40, 20, 0xFFFFFFFFu);
    CDC dc(&row);
    EXPECT_TRUE(list.Draw(dc, 1, 4, 2, ILD_TRANSPARENT));
    EXPECT_FALSE(list.Draw(dc, 2, 4, 2, ILD_TRANSPARENT));
    EXPECT_EQ(row.pixel(4, 2), 0xFFFFFFFFu); // red mask left the row white
    EXPECT_EQ(row.pixel(4 + 2, 2 + 2), qRgb(128, 128, 128));
    EXPECT_EQ(row.pixel(4 + 8, 2 + 8), qRgb(0, 0, 0)); // the tick
    EXPECT_EQ(Changed(row, 0xFFFFFFFFu).size(), 144u); // the 12 x 12 box only
}

TEST(ImageList, BlendMixesTheImageHalfWithTheHighlight) {
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16));
    list.Add(CheckStrip(), RGB(255, 0, 0));
    QImage row = BlankImage(20, 20, 0xFFFFFFFFu);
    CDC dc(&row);
    list.Draw(dc, 0, 0, 0, ILD_TRANSPARENT | ILD_BLEND50);
    const QRgb highlight = ToPixel(GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(row.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(row.pixel(5, 5), qRgb((128 + qRed(highlight)) / 2, (128 + qGreen(highlight)) / 2,
                                    (128 + qBlue(highlight)) / 2));
}
