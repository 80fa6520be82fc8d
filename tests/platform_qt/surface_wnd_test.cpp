// Windows that keep their picture: invalidation, erasing, drawing through a client context and
// what the widget finally shows.

#include <vector>

#include <QApplication>
#include <gtest/gtest.h>

#include "pixels.h"
#include "platform/surface_wnd.h"

namespace {

// Paints a fixed picture: dark blue with a yellow column at x = 30.
class PictureWnd : public CSurfaceWnd {
public:
    // The grey is the colour erased areas get. OnPaint covers it, so it shows only where erasing
    // is not followed by painting.
    PictureWnd() : CSurfaceWnd(nullptr, RGB(192, 192, 192)) { resize(80, 60); }

    // When false, OnPaint only records its rectangle, which leaves the effect of erasing visible.
    bool paintPicture = true;
    std::vector<CRect> paints;

protected:
    void OnPaint(CDC &dc, const CRect &paintRect) override {
        paints.push_back(paintRect);
        if (!paintPicture)
            return;
        // Paints the whole client area whatever paintRect says, so the tests can tell whether the
        // window itself clips to the invalid part.
        const CRect client = GetClientRect();
        dc.FillSolidRect(client, RGB(0, 0, 192));
        CPen yellow(PS_SOLID, 1, RGB(255, 255, 0));
        const CPen *old = dc.SelectObject(&yellow);
        dc.MoveTo(30, 0);
        dc.LineTo(30, client.bottom);
        // The pen is local, so the previous one goes back before it is destroyed.
        dc.SelectObject(old);
    }
};

// QRgb holds alpha, red, green and blue from the high byte down, so this is RGB(0, 0, 192) as read
// from the surface.
constexpr QRgb kPlot = 0xFF0000C0u;
constexpr QRgb kYellow = 0xFFFFFF00u;
constexpr QRgb kGrey = 0xFFC0C0C0u;

// Each arm starts its dots afresh: the vertical one sets odd y from 3 to 55, the horizontal one
// even x from 2 to 76. A second call at the same place flips the same pixels back.
void DrawCrosshair(CSurfaceWnd &wnd, int x, int y) {
    CClientDC dc(&wnd);
    CPen pen(PS_DOT, 1, RGB(192, 192, 192));
    dc.SelectObject(&pen);
    dc.SetROP2(R2_XORPEN);
    dc.MoveTo(x, 3);
    dc.LineTo(x, 57);
    dc.MoveTo(2, y);
    dc.LineTo(78, y);
}

} // namespace

TEST(SurfaceWnd, PaintsInvalidAreasOnlyAndErasesWhenAsked) {
    PictureWnd wnd;
    wnd.UpdateWindow();
    ASSERT_EQ(wnd.paints.size(), 1u);
    EXPECT_EQ(wnd.paints[0], (CRect{0, 0, 80, 60}));
    EXPECT_EQ(wnd.Surface().pixel(10, 10), kPlot);
    EXPECT_EQ(wnd.Surface().pixel(30, 59), kYellow);

    wnd.UpdateWindow(); // nothing invalid
    EXPECT_EQ(wnd.paints.size(), 1u);

    wnd.paintPicture = false;
    const CRect erased{5, 5, 15, 15}, kept{40, 40, 50, 50};
    wnd.InvalidateRect(&erased, true);
    wnd.InvalidateRect(&kept, false);
    wnd.UpdateWindow();
    ASSERT_EQ(wnd.paints.size(), 2u);
    // The two rectangles arrive as one call with their bounding rectangle.
    EXPECT_EQ(wnd.paints[1], (CRect{5, 5, 50, 50}));
    EXPECT_EQ(wnd.Surface().pixel(5, 5), kGrey);
    EXPECT_EQ(wnd.Surface().pixel(14, 14), kGrey);
    // (15, 15) is inside that bounding rectangle but in neither invalid one, so it must not be
    // erased. (45, 45) was invalidated without erasing and keeps its picture too.
    EXPECT_EQ(wnd.Surface().pixel(15, 15), kPlot);
    EXPECT_EQ(wnd.Surface().pixel(45, 45), kPlot);
}

TEST(SurfaceWnd, PaintingIsClippedToTheInvalidArea) {
    PictureWnd wnd;
    wnd.UpdateWindow();
    {
        // Drawing through a client context changes the surface without invalidating it, so the
        // white remains wherever the band is not repainted.
        CClientDC dc(&wnd);
        dc.FillSolidRect(wnd.GetClientRect(), RGB(255, 255, 255));
    }
    const CRect band{0, 20, 80, 30};
    wnd.InvalidateRect(&band, false);
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.Surface().pixel(10, 19), 0xFFFFFFFFu);
    EXPECT_EQ(wnd.Surface().pixel(10, 20), kPlot);
    EXPECT_EQ(wnd.Surface().pixel(30, 25), kYellow);
    EXPECT_EQ(wnd.Surface().pixel(30, 30), 0xFFFFFFFFu);
}

TEST(SurfaceWnd, XorCrosshairStaysUntilPaintedOverAndSecondDrawRemovesIt) {
    PictureWnd wnd;
    wnd.UpdateWindow();
    const QImage clean = wnd.Surface().copy();
    DrawCrosshair(wnd, 50, 20);
    // The mask's high byte is zero, which leaves alpha alone: 0xFF0000C0 becomes 0xFFC0C000.
    EXPECT_EQ(wnd.Surface().pixel(50, 3), kPlot ^ 0x00C0C0C0u);
    EXPECT_EQ(wnd.Surface().pixel(50, 4), kPlot); // a gap of the dotted pen

    // Painting a band elsewhere leaves the crosshair outside it alone.
    const CRect band{0, 40, 80, 50};
    wnd.InvalidateRect(&band, false);
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.Surface().pixel(50, 3), kPlot ^ 0x00C0C0C0u);
    DrawCrosshair(wnd, 50, 20);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool inBand = y >= 40 && y < 50;
            // Repainting wiped the crosshair from rows 40 to 49, so the second draw puts it back
            // there, on the odd rows 41 to 49 of column 50. Everywhere else the two draws cancel
            // out.
            const QRgb expected = inBand && x == 50 && y % 2 == 1 ? clean.pixel(x, y) ^ 0x00C0C0C0u
                                                                  : clean.pixel(x, y);
            ASSERT_EQ(wnd.Surface().pixel(x, y), expected) << x << "," << y;
        }
}

TEST(SurfaceWnd, TheWidgetShowsItsSurface) {
    PictureWnd wnd;
    wnd.show();
    wnd.UpdateWindow();
    DrawCrosshair(wnd, 60, 10);
    const QImage shown = wnd.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), wnd.Surface().size());
    EXPECT_EQ(shown, wnd.Surface());
    EXPECT_EQ(shown.pixel(60, 3), kPlot ^ 0x00C0C0C0u);

    wnd.resize(100, 70);
    QApplication::processEvents();
    wnd.UpdateWindow();
    EXPECT_EQ(wnd.Surface().size(), QSize(100, 70));
    // The new size is painted in full, which is why the crosshair is gone from (60, 3) below.
    EXPECT_EQ(wnd.paints.back(), (CRect{0, 0, 100, 70}));
    EXPECT_EQ(wnd.Surface().pixel(60, 3), kPlot);
}
