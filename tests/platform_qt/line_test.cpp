// One-pixel lines: which pixels a line covers, in every direction, clipped, dotted and XORed.

#include <cstdlib>
#include <random>
#include <vector>

#include <QPainter>
#include <gtest/gtest.h>

#include "pixels.h"
#include "platform/dc.h"

namespace {

// Checks the lines a device context draws against pixel sets worked out separately. ReferenceLine
// computes from the end points alone which pixels a line covers, DrawLine draws the same line and
// collects what changed, and Inside cuts the expected set down to a clip rectangle, so a test
// comes down to comparing two sets. FloorDiv carries the rounding: C++ division truncates toward
// zero and would round negative offsets the other way. Some tests run many random lines through
// this comparison; others list their pixels by hand, for the current position, dots, XOR and an
// adopted painter.
long long FloorDiv(long long a, long long b) {
    long long q = a / b;
    // Truncation is one too high only when the division leaves a remainder and the signs differ:
    // -7 / 2 gives -3 and becomes -4, while -6 / 2 stays -3.
    if (a % b != 0 && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// The line rule written out per pixel: step i along the major axis, the exact position across
// it rounded half up.
PixelSet ReferenceLine(int x0, int y0, int x1, int y1, bool dotted = false) {
    const long long dx = x1 - x0, dy = y1 - y0;
    // The longer distance is the number of steps, so the end point is left out. Equal points give
    // n = 0 and an empty set, and the divisions by 2 * n are never reached.
    const long long n = std::max(std::llabs(dx), std::llabs(dy));
    PixelSet pixels;
    for (long long i = 0; i < n; ++i) {
        // Dots count from the line's own start, so step 0 is set and odd steps are gaps.
        if (dotted && i % 2)
            continue;
        // On a tie x is the major axis. Adding n before dividing by 2 * n adds one half: from (0,
        // 0) to (4, 2), step 1 gives (4 + 4) / 8 = 1, so 0.5 goes up to 1. To (4, -2) it gives (-4
        // + 4) / 8 = 0, so -0.5 goes up to 0.
        if (std::llabs(dx) >= std::llabs(dy))
            pixels.insert(
                {int(x0 + i * (dx < 0 ? -1 : 1)), int(y0 + FloorDiv(2 * i * dy + n, 2 * n))});
        else
            pixels.insert(
                {int(x0 + FloorDiv(2 * i * dx + n, 2 * n)), int(y0 + i * (dy < 0 ? -1 : 1))});
    }
    return pixels;
}

// PtInRect leaves out the right and bottom edges, so CRect{0, 0, 40, 30} keeps exactly the pixels
// of a 40 x 30 image.
PixelSet Inside(const PixelSet &pixels, const CRect &r) {
    PixelSet kept;
    for (const auto &p : pixels)
        if (r.PtInRect({p.first, p.second}))
            kept.insert(p);
    return kept;
}

PixelSet DrawLine(int width, int height, int x0, int y0, int x1, int y1, int style = PS_SOLID) {
    QImage image = BlankImage(width, height);
    {
        // The context ends with this block, before the pixels are collected.
        CDC dc(&image);
        CPen pen(style, 1, RGB(255, 255, 255));
        dc.SelectObject(&pen);
        dc.MoveTo(x0, y0);
        dc.LineTo(x1, y1);
    }
    return Changed(image);
}

} // namespace

TEST(LineTo, StraightLinesCoverStartToOneBeforeEndInEveryDirection) {
    // From (10, 10), five steps in each of the eight directions.
    const int steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (const auto &s : steps) {
        PixelSet expected;
        for (int i = 0; i < 5; ++i)
            expected.insert({10 + i * s[0], 10 + i * s[1]});
        // Direction (1, -1) must set (10, 10) to (14, 6) and leave its end point (15, 5) alone.
        EXPECT_EQ(DrawLine(20, 20, 10, 10, 10 + 5 * s[0], 10 + 5 * s[1]), expected)
            << "direction " << s[0] << "," << s[1];
    }
}

TEST(LineTo, ZeroLengthLineDrawsNothingButMovesThePosition) {
    QImage image = BlankImage(8, 8);
    CDC dc(&image);
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    dc.SelectObject(&pen);
    dc.MoveTo(3, 3);
    dc.LineTo(3, 3);
    EXPECT_TRUE(Changed(image).empty());
    // With no MoveTo in between, this line starts at (3, 3), where the empty line left the
    // position. Its end (3, 5) stays unset although the position moves there.
    dc.LineTo(3, 5);
    EXPECT_EQ(Changed(image), (PixelSet{{3, 3}, {3, 4}}));
    EXPECT_EQ(dc.GetCurrentPosition(), (CPoint{3, 5}));
}

TEST(LineTo, AnySlopeFollowsThePixelRuleAndIsClippedToTheImage) {
    std::mt19937 random(7);
    // The range reaches past the image on all four sides, so lines can start, end or lie wholly
    // outside it.
    std::uniform_int_distribution<int> coordinate(-25, 65);
    for (int k = 0; k < 400; ++k) {
        const int x0 = coordinate(random), y0 = coordinate(random);
        const int x1 = coordinate(random), y1 = coordinate(random);
        // The reference is computed for the whole line and cut afterwards. A line that was
        // restarted at the image edge with fresh rounding would shift its pixels and fail here.
        ASSERT_EQ(DrawLine(40, 30, x0, y0, x1, y1),
                  Inside(ReferenceLine(x0, y0, x1, y1), CRect{0, 0, 40, 30}))
            << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")";
    }
}

TEST(LineTo, LineAndItsReverseDifferOnlyInTheirEndPoints) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(0, 39);
    for (int k = 0; k < 200; ++k) {
        const int x0 = coordinate(random), y0 = coordinate(random);
        const int x1 = coordinate(random), y1 = coordinate(random);
        if (x0 == x1 && y0 == y1)
            continue;
        PixelSet forward = DrawLine(40, 40, x0, y0, x1, y1);
        PixelSet backward = DrawLine(40, 40, x1, y1, x0, y0);
        // Each run leaves out its own last point, so both get it back before comparing. Equality
        // then demands that exact halves round the same way whichever end the line starts from.
        forward.insert({x1, y1});
        backward.insert({x0, y0});
        ASSERT_EQ(forward, backward) << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")";
    }
}

TEST(LineTo, ViewportOriginShiftsLogicalCoordinates) {
    QImage image = BlankImage(20, 10);
    CDC dc(&image);
    CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
    dc.SelectObject(&pen);
    // Device x is logical x plus the origin, so 102 to 105 lands on 2 to 4, with the end left out.
    dc.SetViewportOrg(-100, 0); // client x of a plot drawn at x 100 and beyond
    dc.MoveTo(102, 4);
    dc.LineTo(105, 4);
    EXPECT_EQ(Changed(image), (PixelSet{{2, 4}, {3, 4}, {4, 4}}));
}

TEST(LineTo, ClipRegionKeepsOnlyItsPixels) {
    // Two separate rectangles form a clip that no single rectangle can stand for: a line may leave
    // the first, cross the gap and enter the second.
    QRegion region(QRect(0, 0, 10, 40));
    region += QRect(20, 5, 10, 20);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> coordinate(-5, 45);
    for (int k = 0; k < 100; ++k) {
        const int x0 = coordinate(random), y0 = coordinate(random);
        const int x1 = coordinate(random), y1 = coordinate(random);
        QImage image = BlankImage(40, 40);
        {
            CDC dc(&image);
            CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
            dc.SelectObject(&pen);
            dc.SelectClipRgn(&region);
            dc.MoveTo(x0, y0);
            dc.LineTo(x1, y1);
        }
        const PixelSet all = ReferenceLine(x0, y0, x1, y1);
        PixelSet expected = Inside(all, CRect{0, 0, 10, 40});
        // QRect takes a width and height, CRect a right and bottom edge, so QRect(20, 5, 10, 20)
        // above is CRect{20, 5, 30, 25} here.
        for (const auto &p : Inside(all, CRect{20, 5, 30, 25}))
            expected.insert(p);
        ASSERT_EQ(Changed(image), expected)
            << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")";
    }
}

TEST(LineTo, DottedPenSetsEveryOtherPixelStartingAgainAtEachLine) {
    QImage image = BlankImage(20, 20);
    CDC dc(&image);
    CPen dots(PS_DOT, 1, RGB(255, 255, 255));
    dc.SelectObject(&dots);
    dc.MoveTo(0, 5);
    dc.LineTo(7, 5);
    // The first line leaves out its end (7, 5), and this one starts its pattern afresh there, so
    // that pixel is set as step 0.
    dc.LineTo(7, 12);
    EXPECT_EQ(Changed(image),
              (PixelSet{{0, 5}, {2, 5}, {4, 5}, {6, 5}, {7, 5}, {7, 7}, {7, 9}, {7, 11}}));
    EXPECT_EQ(DrawLine(30, 30, 2, 3, 27, 11, PS_DOT), ReferenceLine(2, 3, 27, 11, true));
}

TEST(LineTo, XorPenFlipsColoursAndDrawingTwiceRestoresTheImage) {
    QImage image(64, 48, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
    image.setPixel(10, 20, qRgb(0, 0, 192));
    const QImage original = image.copy();

    struct Line {
        int x0, y0, x1, y1, style;
    };
    // (10, 20) lies on both fixed lines. The dotted one reaches it at step 18, an even step, so
    // this pixel flips twice in one pass.
    std::vector<Line> lines = {{10, 20, 30, 20, PS_SOLID}, {10, 2, 10, 45, PS_DOT}};
    std::uniform_int_distribution<int> coordinate(-10, 70);
    for (int k = 0; k < 40; ++k)
        lines.push_back({coordinate(random), coordinate(random), coordinate(random),
                         coordinate(random), k % 2 ? PS_DOT : PS_SOLID});
    CPen solid(PS_SOLID, 1, RGB(192, 192, 192));
    CPen dots(PS_DOT, 1, RGB(192, 192, 192));
    auto drawAll = [&](CDC &dc) {
        for (const Line &l : lines) {
            dc.SelectObject(l.style == PS_DOT ? &dots : &solid);
            dc.MoveTo(l.x0, l.y0);
            dc.LineTo(l.x1, l.y1);
        }
    };
    CDC dc(&image);
    // SetROP2 returns the mode it replaces, which shows that a new context starts in copy mode.
    EXPECT_EQ(dc.SetROP2(R2_XORPEN), R2_COPYPEN);
    {
        // The single-pixel check works on its own copy, so the image still equals the original
        // when the two passes start.
        QImage single = original.copy();
        CDC one(&single);
        one.SetROP2(R2_XORPEN);
        one.SelectObject(&solid);
        one.MoveTo(10, 20);
        one.LineTo(11, 20);
        EXPECT_EQ(single.pixel(10, 20), qRgb(192, 192, 0)); // (0, 0, 192) ^ (192, 192, 192)
    }
    drawAll(dc);
    EXPECT_NE(image, original);
    // XOR undoes itself in whatever order the lines come, so pixels crossed by several lines
    // return too, as long as both passes set the same dots.
    drawAll(dc);
    EXPECT_EQ(image, original);
}

TEST(LineTo, AdoptedPainterLeavesOutTheEndOfStraightLinesInBothDirections) {
    QImage image = BlankImage(20, 20);
    {
        // The painter belongs to the test and is declared before the context, so it outlives it.
        QPainter painter(&image);
        CDC dc(painter);
        CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
        dc.SelectObject(&pen);
        dc.MoveTo(2, 2);
        dc.LineTo(6, 2);
        dc.MoveTo(6, 8);
        dc.LineTo(2, 8);
        dc.MoveTo(12, 12);
        dc.LineTo(9, 9);
        dc.MoveTo(15, 15);
        // A line without length must add nothing here either, so (15, 15) is missing from the
        // expected set.
        dc.LineTo(15, 15);
    }
    EXPECT_EQ(Changed(image), (PixelSet{{2, 2},
                                        {3, 2},
                                        {4, 2},
                                        {5, 2},
                                        {6, 8},
                                        {5, 8},
                                        {4, 8},
                                        {3, 8},
                                        {12, 12},
                                        {11, 11},
                                        {10, 10}}));
}
